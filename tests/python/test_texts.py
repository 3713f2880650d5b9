"""The binding raises the modules' own texts: every string of a module's source is one of the
texts the extension takes from it."""
import subprocess

import pytest
from conftest import ROOT

from pixelgraph import _core


@pytest.mark.parametrize(
    "module", ["boxreach", "pathpeak", "packcols", "sidescale", "groupsum", "packsym", "symscale"]
)
def test_every_text_of_the_module(module):
    listed = subprocess.run(
        ["sh", str(ROOT / "tools" / "error-texts.sh"), str(ROOT / "modules" / f"{module}.cpp")],
        check=True, capture_output=True, text=True,
    ).stdout.splitlines()
    texts = sorted(listed)
    assert texts and texts == sorted(_core.texts[module].values())
