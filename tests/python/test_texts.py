"""The package has every module of the build: a function named after it and the texts of its
kernel (kernels/NAME.h, in their order), which the binding raises."""
import re
import subprocess

import pytest
from conftest import ROOT

import pixelgraph
from pixelgraph import _core

# The modules, as CMakeLists.txt lists them for every host, but those delivered in Octave's forms
# only (mex, oct), which serve Octave's own functions (windowop, pixelsegment's eigen stage) and
# have no Python function: the binding has its own form of their work.
MODULES = [
    name
    for name, forms in re.findall(
        r"^pixelgraph_add_module\((\w+) FORMS ([\w ]+)\)",
        (ROOT / "CMakeLists.txt").read_text(),
        re.MULTILINE,
    )
    if not set(forms.split()) <= {"mex", "oct"}
]


def test_every_module_has_its_texts_and_a_function():
    assert MODULES
    assert sorted(_core.texts) == sorted(MODULES)
    for module in MODULES:
        assert module in pixelgraph.__all__ and callable(getattr(pixelgraph, module))


@pytest.mark.parametrize("module", MODULES)
def test_every_text_of_the_module(module):
    listed = subprocess.run(
        ["sh", str(ROOT / "tools" / "error-texts.sh"), str(ROOT / "kernels" / f"{module}.h")],
        check=True, capture_output=True, text=True,
    ).stdout.splitlines()
    assert listed and listed == list(_core.texts[module].values())
