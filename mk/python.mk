# The Python package pixelgraph (python/, docs/python.md), built with Debian's own Python 3 and
# its packages (tools/packages/python.txt):
#   make python         installs what is missing of that list, then a venv in build/python-venv
#                       (--system-site-packages) with the package installed offline from python/
#                       (pip --no-build-isolation --no-index)
#   make test-python    its tests (tests/python), with the cross-host test against the modules
#                       of make octave; part of make test
#   make bench-python   side by side with the ways of numpy, scipy, scikit-image and
#                       scikit-learn, written up as docs/python-bench.md and
#                       docs/images/python-bench.png; part of make bench
PY_PYTHON := /usr/bin/python3
PY_VENV := $(BUILD)/python-venv
PY_STAMP := $(PY_VENV)/installed.stamp
PY_SOURCES := $(shell git ls-files python 2>/dev/null) $(wildcard modules/*.cpp) modules/kernels.h \
  common/frame.h hostlayer/include/mex.h package/DESCRIPTION

.PHONY: python deps-python test-python bench-python

deps-python:
	./tools/install-deps.sh python

$(PY_VENV)/bin/python:
	$(PY_PYTHON) -m venv --system-site-packages $(PY_VENV)

$(PY_STAMP): $(PY_VENV)/bin/python $(PY_SOURCES)
	PIXELGRAPH_WERROR=1 PIXELGRAPH_BUILD_JOBS=$(JOBS) $(PY_VENV)/bin/python -m pip install \
	  --quiet --no-build-isolation --no-index ./python
	@touch $@

python: deps-python $(PY_STAMP)

test-python: python octave
	PIXELGRAPH_OCTAVE_MODULES=$(CURDIR)/$(BUILD)/octave $(PY_VENV)/bin/python -m pytest -q \
	  -p no:cacheprovider tests/python

bench-python: python
	$(PY_VENV)/bin/python bench/python/bench_python.py docs

TEST_EXTRA += test-python
bench: bench-python
