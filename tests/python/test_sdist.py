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
    with tarfile.open(archive) as tar:
        tar.extractall(tmp_path / "x")
    (tree,) = (tmp_path / "x").iterdir()
    # every include of the binding's files and of the modules' sources is in the archive
    sources = list((tree / "src").glob("*.cpp")) + list((tree / "src").glob("*.inc"))
    sources += list((tree / "_project" / "modules").glob("*.cpp"))
    sources += list((tree / "_project" / "kernels").glob("*.cpp"))
    assert len(sources) > 10
    places = [tree / "src", tree / "_project" / "kernels", tree / "_project" / "modules",
              tree / "_project" / "common", tree / "_project" / "hostlayer" / "include"]
    for source in sources:
        for name in re.findall(r'^#include "([^"]+)"', source.read_text(), re.M):
            assert any((place / name).is_file() for place in places), (source.name, name)
    # setup.py reads the version from the archive's own copy of the package description
    version = subprocess.run([sys.executable, "setup.py", "--version"], cwd=tree, check=True,
                             capture_output=True, text=True).stdout.split()[-1]
    assert f"Version: {version}" in (ROOT / "package" / "DESCRIPTION").read_text()
