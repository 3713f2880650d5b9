"""The source archive of the package carries every file its extension is compiled from, and
builds from them alone (setup.py finds them under _project/ where no checkout is around)."""
import re
import subprocess
import sys
import tarfile

from conftest import ROOT

PYTHON = ROOT / "python"


def test_source_archive_carries_the_modules(tmp_path):
    subprocess.run([sys.executable, "setup.py", "-q", "sdist", "-d", str(tmp_path)], cwd=PYTHON,
                   check=True, capture_output=True)
    (archive,) = tmp_path.glob("pixelgraph-*.tar.gz")
    # the kernels of the checkout are copied under _project/ only, never beside the package
    assert not (PYTHON / "kernels").exists()
    with tarfile.open(archive) as tar:
        tar.extractall(tmp_path / "x")
    (tree,) = (tmp_path / "x").iterdir()
    # every kernel is in the archive, and every include of the binding and of the kernels
    kernels = tree / "_project" / "kernels"
    assert sorted(p.name for p in kernels.glob("*.cpp")) == sorted(
        p.name for p in (ROOT / "kernels").glob("*.cpp"))
    sources = list((tree / "src").glob("*.cpp")) + list(kernels.glob("*.[ch]*"))
    for source in sources:
        for name in re.findall(r'^#include "([^"]+)"', source.read_text(), re.M):
            assert any((place / name).is_file() for place in (tree / "src", kernels)), (
                source.name, name)
    # setup.py reads the version from the archive's own copy of the package description
    version = subprocess.run([sys.executable, "setup.py", "--version"], cwd=tree, check=True,
                             capture_output=True, text=True).stdout.split()[-1]
    assert f"Version: {version}" in (ROOT / "package" / "DESCRIPTION").read_text()
