"""pixelgraph: sparse graphs over the pixels of a 2-D grid, for NumPy and SciPy.

The modules of the Octave toolkit, from the same C++ kernels and with the same results bit for
bit: ``boxreach`` (window neighbour lists), ``pathpeak`` (path-maximum pair weights),
``packcols`` (sparse assembly), ``sidescale`` (diagonal scaling of a sparse matrix),
``groupsum`` (group row sums), ``packsym`` ((W + W.T) / 2 of a weighted pattern) and
``symscale`` (symmetric scaling, normalisation). ``boxreach_into`` and ``pathpeak_into`` fill
lines of pixels into shared outputs from several threads. ``affinity`` and ``segment`` take an
image to its symmetric pixel graph and to segments (``edge_map`` is their edge strength).
Pixels are numbered column by column unless a function is given ``order='C'``. Every kernel
runs with the interpreter's lock released. docs/python.md in the project has the rules on
types, copies and pixel order.
"""
from . import _modules
from ._graph import affinity, edge_map, segment
from ._modules import *  # noqa: F401,F403 (the functions of _modules.__all__)

__all__ = ["affinity", "edge_map", "segment", *_modules.__all__]
