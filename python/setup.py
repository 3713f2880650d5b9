"""Builds pixelgraph and its extension pixelgraph._core.

The extension is the binding (src/*.cpp) compiled with every kernel of the project
(kernels/*.cpp, host-free: no gateway, no host header) and the project's flags (C++17, no fused
multiply-add, SSE2 arithmetic on 32-bit x86): from ../kernels in a checkout, or from the copy
under _project/ that `sdist` puts into the archive.
PIXELGRAPH_BUILD_JOBS sets how many files compile at once (default 1); PIXELGRAPH_WERROR=1 makes
warnings errors, as the project's own build does.
"""
import os
import platform
import shutil
import sysconfig
from pathlib import Path

import pybind11
from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup
from setuptools.command.sdist import sdist

HERE = Path(__file__).resolve().parent
ROOT = ".." if (HERE.parent / "kernels").is_dir() else "_project"
# The project's files that the extension is built from, relative to the project's root: every
# kernel and its header, found rather than listed.
KERNELS = sorted(
    str(p.relative_to(HERE / ROOT)) for p in (HERE / ROOT / "kernels").glob("*.[ch]*")
)
PROJECT_FILES = ["package/DESCRIPTION"] + KERNELS


def version():
    """The project's version, from the Octave package's DESCRIPTION."""
    for line in (HERE / ROOT / "package" / "DESCRIPTION").read_text().splitlines():
        if line.startswith("Version:"):
            return line.split(":", 1)[1].strip()
    raise RuntimeError("no Version in package/DESCRIPTION")


def compile_flags():
    if os.name == "nt":
        return ["/fp:precise", "/W4"] + (["/WX"] if os.environ.get("PIXELGRAPH_WERROR") else [])
    flags = ["-O2", "-ffp-contract=off", "-Wall", "-Wextra", "-Wshadow", "-Wpedantic"]
    # Our warnings are for our code, not for Python's and pybind11's headers.
    for headers in (pybind11.get_include(), sysconfig.get_paths()["include"]):
        flags += ["-isystem", headers]
    if platform.machine().lower() in ("i386", "i486", "i586", "i686", "x86"):
        flags += ["-msse2", "-mfpmath=sse"]
    if os.environ.get("PIXELGRAPH_WERROR"):
        flags.append("-Werror")
    return flags


class sdist_with_sources(sdist):
    """Puts the project's files the extension needs into the archive, under _project/."""

    def make_release_tree(self, base_dir, files):
        # The kernels of a checkout (../kernels) go under _project/, not beside the package.
        files = [f for f in files if not f.startswith("..")]
        super().make_release_tree(base_dir, files)
        for name in PROJECT_FILES:
            target = Path(base_dir) / "_project" / name
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(HERE / ROOT / name, target)


sources = sorted(str(p.relative_to(HERE)) for p in (HERE / "src").glob("*.cpp")) + [
    f"{ROOT}/{name}" for name in KERNELS if name.endswith(".cpp")]
core = Pybind11Extension(
    "pixelgraph._core",
    sources,
    include_dirs=["src", f"{ROOT}/kernels"],
    depends=[f"{ROOT}/{name}" for name in PROJECT_FILES if not name.endswith(".cpp")],
    extra_compile_args=compile_flags(),
    cxx_std=17,
)

ParallelCompile("PIXELGRAPH_BUILD_JOBS", default=1).install()
setup(
    name="pixelgraph",
    version=version(),
    description="Sparse graphs over the pixels of a 2-D grid: window lists, path-maximum "
    "weights, sparse assembly, diagonal scaling, group sums",
    packages=["pixelgraph"],
    python_requires=">=3.9",
    install_requires=["numpy", "scipy"],
    ext_modules=[core],
    cmdclass={"build_ext": build_ext, "sdist": sdist_with_sources},
    zip_safe=False,
)
