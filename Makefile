# The commands people type. What is built and checked is described once, in CMake
# (CMakeLists.txt lists the modules, cmake/pixelgraph.cmake says what each gets); these targets
# configure a build folder, build what a step needs and run its tests, one line per step (the
# whole output in build/logs/, printed in full when a step fails).
#
#   make check        the fast loop: release build in Octave's index width, the unit and gateway
#                     tests, the Octave suite and the help check
#   make test         the full gate of CI: install what is missing, every build folder, every test,
#                     the delivered forms into build/dist
#   make demo         install what the demo needs, build the modules, run the demo
#   make octave       build/release/octave/NAME.mex with each help file beside it
#   make octave-pkg   build/release/package/pixelgraph-VERSION.tar.gz for `pkg install`
#   make dist         every delivered form, checked, into build/dist with MANIFEST.md
#   make bench        the kernel and host benchmarks, written up in bench/results/
#   make fuzz         every fuzz target for FUZZ_SECONDS (fuzz-NAME: one; fuzz-corpus: refresh)
#   make stress       large inputs inside Octave, time and memory per stage
#   make python       the Python package into build/python-venv (test-python, bench-python)
#   make format       clang-format the C++ sources (format-check: only check)
SHELL := /bin/bash
JOBS ?= 2
BUILD := build
STEP := tools/step.sh
OCTAVE := octave-cli --norc --no-history

# The build folders and what makes each of its kind (cmake/pixelgraph.cmake).
CMAKE_release :=
CMAKE_asan := -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF
CMAKE_linux32 := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/linux-i686.cmake -DBUILD_BENCHMARKS=OFF
CMAKE_win32 := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake -DBUILD_BENCHMARKS=OFF
FUZZ_WIDTH ?= int64
FUZZ_FOLDER := fuzz$(if $(filter-out int64,$(FUZZ_WIDTH)),-$(FUZZ_WIDTH))
CMAKE_$(FUZZ_FOLDER) := -DPIXELGRAPH_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DFUZZ_WIDTH=$(FUZZ_WIDTH)

# $(call build,FOLDER[,TARGETS]): configure the folder and build the targets (default: all).
define build
	@$(STEP) "configure $(1)" cmake -S . -B $(BUILD)/$(1) $(CMAKE_$(1))
	@$(STEP) "build $(1)$(if $(2), $(2))" cmake --build $(BUILD)/$(1) -j$(JOBS) $(if $(2),--target $(2))
endef
# $(call ctest,FOLDER[,LABEL]): run the folder's tests (those with the label).
define ctest
	@$(STEP) "test $(1)$(if $(2),-$(2))" ctest --test-dir $(BUILD)/$(1) -j$(JOBS) \
	  --output-on-failure $(if $(2),-L '^$(2)$$')
endef

.PHONY: all deps build check test test-release test-asan test-linux32 test-win32 test-fuzz \
        octave octave-pkg demo dist bench bench-kernels bench-host bench-native bench-symmetric bench-report python test-python bench-python fuzz fuzz-ci \
        fuzz-build fuzz-corpus stress format format-check clean

all: build

deps:
	@$(STEP) deps ./tools/install-deps.sh

build:
	$(call build,release)

check:
	$(call build,release,check_deps)
	$(call ctest,release,check)

# Ends with the count of every ctest test that ran (a failure has stopped make before).
test: deps format-check test-release test-asan test-linux32 test-win32 test-fuzz test-python
	@$(STEP) dist tools/make-dist.sh $(BUILD)/dist $(BUILD)/release $(BUILD)/linux32 $(BUILD)/win32
	@cat $(foreach f,release asan linux32 win32 $(FUZZ_FOLDER),$(BUILD)/logs/test-$(f).log) | \
	  sed -n 's/.* \([0-9]*\) tests failed out of \([0-9]*\)$$/\2 \1/p' | \
	  awk '{ t += $$1; f += $$2 } END { printf "tests: %d passed, %d failed\n", t - f, f }'

test-release test-asan test-linux32 test-win32: test-%:
	$(call build,$*)
	$(call ctest,$*)

test-fuzz: fuzz-build
	$(call ctest,$(FUZZ_FOLDER))

octave:
	$(call build,release,octave)
	@echo "the modules and their help files are in $(BUILD)/release/octave"

octave-pkg:
	$(call build,release,octave_pkg)
	@ls $(BUILD)/release/package/*.tar.gz

# The demo needs only Octave, its headers, a compiler and ImageMagick (tools/packages/octave.txt
# and demo.txt): it builds the modules with the build script users run, toolbox/build_modules.m,
# into build/demo/modules, and runs pixelgraph_demo. The default image is ImageMagick's built-in
# logo (640 by 480), which the demo reduces to its pixel cap. DEMO_OPTIONS adds options of
# pixelgraph_demo, such as DEMO_OPTIONS="'Segments', 8".
DEMO_IMAGE ?= $(BUILD)/demo/logo.png
DEMO_OPTIONS ?=
comma := ,

$(BUILD)/demo/logo.png:
	@mkdir -p $(BUILD)/demo
	convert logo: PNG24:$@

demo:
	@$(STEP) "deps octave demo" ./tools/install-deps.sh octave demo
	@$(MAKE) --no-print-directory $(DEMO_IMAGE)
	@$(STEP) "build_modules into $(BUILD)/demo/modules" $(OCTAVE) --eval \
	  "cd toolbox; build_modules('$(CURDIR)/$(BUILD)/demo/modules');"
	$(OCTAVE) --eval "addpath('$(CURDIR)/toolbox'); addpath('$(CURDIR)/$(BUILD)/demo/modules'); \
	  pixelgraph_demo('$(DEMO_IMAGE)', 'Output', '$(BUILD)/demo'$(if $(DEMO_OPTIONS),$(comma) $(DEMO_OPTIONS)))"

dist: deps test-release test-linux32 test-win32
	@$(STEP) dist tools/make-dist.sh $(BUILD)/dist $(BUILD)/release $(BUILD)/linux32 $(BUILD)/win32

# Benchmarks: the kernels (Google Benchmark, plain arrays already in memory) and every module
# inside Octave against the built-in way and the host floor, written up as bench/results/results.md
# and results.png (docs/performance.md). Not part of `make test`.
BENCH_OUT := bench/results
BENCH_REPS ?= 3
BENCH_MIN_TIME ?= 0.2
BENCH_FILTER ?= .

bench: deps
	$(MAKE) bench-python bench-kernels bench-host bench-native bench-symmetric bench-report

bench-kernels:
	$(call build,release,kernel_bench)
	@mkdir -p $(BENCH_OUT)
	$(BUILD)/release/kernel_bench --benchmark_filter='$(BENCH_FILTER)' \
	  --benchmark_repetitions=$(BENCH_REPS) --benchmark_report_aggregates_only=true \
	  --benchmark_min_time=$(BENCH_MIN_TIME) \
	  --benchmark_out=$(BENCH_OUT)/kernels.json --benchmark_out_format=json

# Once with the default allocation and once with huge pages for the whole Octave process.
bench-host:
	$(call build,release,octave hostfloor)
	@mkdir -p $(BENCH_OUT)
	$(OCTAVE) bench/octave/bench_modules.m $(BUILD)/release/octave \
	  $(BENCH_OUT)/host-default.jsonl default
	GLIBC_TUNABLES=glibc.malloc.hugetlb=1 $(OCTAVE) bench/octave/bench_modules.m \
	  $(BUILD)/release/octave $(BENCH_OUT)/host-hugepages.jsonl hugepages

# The whole job from an image to its normalised symmetric graph (512 x 512, radius 5): the new
# path against the chain of the five modules with Octave's (W + W') / 2 and (A + A') / 2, time
# and peak memory, once with the default allocation and once with huge pages.
BENCH_SYMMETRIC_REPS ?= 5

bench-symmetric:
	$(call build,release,octave)
	@mkdir -p $(BENCH_OUT)
	$(OCTAVE) bench/octave/bench_symmetric.m $(BUILD)/release/octave \
	  $(BENCH_OUT)/symmetric-default.jsonl default $(BENCH_SYMMETRIC_REPS)
	GLIBC_TUNABLES=glibc.malloc.hugetlb=1 $(OCTAVE) bench/octave/bench_symmetric.m \
	  $(BUILD)/release/octave $(BENCH_OUT)/symmetric-hugepages.jsonl hugepages $(BENCH_SYMMETRIC_REPS)

# The Python package pixelgraph (python/, docs/python.md), built with Debian's own Python 3 and
# its packages (tools/packages/python.txt), into a venv with --system-site-packages, installed
# offline (pip --no-build-isolation --no-index). test-python runs tests/python, the cross-host
# test against the modules of make octave included; bench-python writes docs/python-bench.md.
PY_PYTHON := /usr/bin/python3
PY_VENV := $(BUILD)/python-venv
PY_STAMP := $(PY_VENV)/installed.stamp
PY_SOURCES := $(shell git ls-files python 2>/dev/null) $(wildcard modules/*.cpp kernels/*) modules/kernels.h \
  common/frame.h hostlayer/include/mex.h package/DESCRIPTION

$(PY_VENV)/bin/python:
	$(PY_PYTHON) -m venv --system-site-packages $(PY_VENV)

$(PY_STAMP): $(PY_VENV)/bin/python $(PY_SOURCES)
	@$(STEP) "python package into $(PY_VENV)" env PIXELGRAPH_WERROR=1 \
	  PIXELGRAPH_BUILD_JOBS=$(JOBS) $(PY_VENV)/bin/python -m pip install \
	  --quiet --no-build-isolation --no-index ./python
	@touch $@

python:
	@$(STEP) "deps python" ./tools/install-deps.sh python
	@$(MAKE) --no-print-directory $(PY_STAMP)

test-python: python octave
	@$(STEP) "test python" env PIXELGRAPH_OCTAVE_MODULES=$(CURDIR)/$(BUILD)/release/octave \
	  $(PY_VENV)/bin/python -m pytest -q -p no:cacheprovider tests/python

bench-python: python
	$(PY_VENV)/bin/python bench/python/bench_python.py docs

# The native form against the MEX form, the kernel alone and the built-in way, in one Octave
# process (bench/octave/bench_native.m), once with each allocation setting of
# docs/performance.md: glibc's defaults; transparent huge pages; freed blocks kept resident (no
# block from mmap, no trimming); both.
NATIVE_BENCH_SIDE ?= 1024
NATIVE_BENCH_RUNS ?= 7
NATIVE_RESIDENT := glibc.malloc.mmap_max=0:glibc.malloc.trim_threshold=68719476736
NATIVE_ALLOCATIONS := default: hugepages:glibc.malloc.hugetlb=1 resident:$(NATIVE_RESIDENT) \
  hugepages-resident:glibc.malloc.hugetlb=1:$(NATIVE_RESIDENT)

bench-native:
	$(call build,release,octave bench_native)
	@mkdir -p $(BENCH_OUT)
	@set -e; for a in $(NATIVE_ALLOCATIONS); do label=$${a%%:*}; tunables=$${a#*:}; \
	  echo "GLIBC_TUNABLES=$$tunables bench/octave/bench_native.m ($$label)"; \
	  GLIBC_TUNABLES=$$tunables $(OCTAVE) bench/octave/bench_native.m \
	    $(BUILD)/release/octave-native $(BUILD)/release/bench-native \
	    $(BENCH_OUT)/native-$$label.jsonl $$label $(NATIVE_BENCH_SIDE) $(NATIVE_BENCH_RUNS); done

# Debian's interpreter, which sees Debian's matplotlib whatever python3 comes first on PATH.
bench-report:
	/usr/bin/python3 bench/report.py $(BENCH_OUT)

# Fuzzing (docs/reliability.md): FUZZ_WIDTH picks the host layer's index width (int64, as
# Octave, by default; int32 or uint64). Long runs take turns on the machine (fuzz/run.sh).
FUZZ_SECONDS ?= 60
FUZZ_MODULES = $$(awk -F '\t' '$$1 == "module" { print $$2 }' $(BUILD)/$(FUZZ_FOLDER)/manifest.txt)

fuzz-build:
	$(call build,$(FUZZ_FOLDER))

fuzz: deps fuzz-build
	FUZZ_LOCK=1 fuzz/run.sh $(BUILD)/$(FUZZ_FOLDER) $(FUZZ_SECONDS) $(FUZZ_MODULES)

fuzz-ci: test-fuzz

# Fuzz each target for FUZZ_SECONDS, then write fuzz/corpus/NAME anew, minimised (commit it).
fuzz-corpus: deps fuzz-build
	fuzz/refresh-corpus.sh $(BUILD)/$(FUZZ_FOLDER) $(FUZZ_SECONDS) $(FUZZ_MODULES)

fuzz-%: fuzz-build
	FUZZ_LOCK=1 fuzz/run.sh $(BUILD)/$(FUZZ_FOLDER) $(FUZZ_SECONDS) $*

# Large inputs: boxreach through the host layer (storage from calloc, so the untouched part of
# pairCapacity shows), then the four-module chain inside Octave.
# The chain runs the native form, which the package installs; STRESS_DIR=build/release/octave
# runs the MEX form.
STRESS_DIR ?= $(BUILD)/release/octave-native

stress: deps
	$(call build,release,octave stress_resident)
	$(BUILD)/release/stress_resident
	set -o pipefail; /usr/bin/time -v $(OCTAVE) tests/stress/stress_pipeline.m \
	  $(STRESS_DIR) 2>&1 | grep -v -E \
	  '^\s+(Average|Socket|Signals|Swaps|File system|Page size|Voluntary|Involuntary|Exit status|Percent|Minor|Major)'

FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)

format:
	clang-format -i $(FORMAT_FILES)

format-check:
	@$(STEP) format-check clang-format --dry-run -Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD)
