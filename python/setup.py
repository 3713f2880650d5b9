"""Builds pixelgraph and its extension pixelgraph._core.

The extension is compiled from the modules' own sources with the project's flags (C++17, no
fused multiply-add, SSE2 arithmetic on 32-bit x86): from ../modules, ../common and the host
layer's mex.h in a checkout, or from the copy under _project/ that `sdist` puts into the archive.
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
# The project's files that the extension is built from, relative to the project's root.
PROJECT_FILES = [
    "package/DESCRIPTION",
    "common/frame.h",
    "hostlayer/include/mex.h",
    "modules/kernels.h",
    "modules/boxreach.cpp",
    "modules/pathpeak.cpp",
    "modules/packcols.cpp",
    "modules/sidescale.cpp",
    "modules/groupsum.cpp",
    "modules/packsym.cpp",
    "modules/symscale.cpp",
    "kernels/windowgraph.h",
    "kernels/windowgraph.cpp",
]
ROOT = ".." if (HERE.parent / "modules" / "kernels.h").is_file() else "_project"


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
        super().make_release_tree(base_dir, files)
        for name in PROJECT_FILES:
            target = Path(base_dir) / "_project" / name
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(HERE / ROOT / name, target)


sources = ["src/binding.cpp", "src/nohost.cpp", "src/windowgraph.cpp", f"{ROOT}/kernels/windowgraph.cpp"] + [
    f"src/module_{m}.cpp"
    for m in (
        "boxreach",
        "pathpeak",
        "packcols",
        "sidescale32",
        "sidescale64",
        "groupsum",
        "packsym",
        "symscale",
    )
]
core = Pybind11Extension(
    "pixelgraph._core",
    sources,
    include_dirs=["src", f"{ROOT}/kernels", f"{ROOT}/modules", f"{ROOT}/common", f"{ROOT}/hostlayer/include"],
    depends=[f"{ROOT}/{name}" for name in PROJECT_FILES]
    + [str(p.relative_to(HERE)) for p in sorted((HERE / "src").glob("*.[hi]*"))],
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
