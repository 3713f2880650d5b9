"""python3 -m pixelgraph segment: an image file to its segments, in one process or, under
mpirun, on many (docs/distributed.md)."""
import argparse
import math
import os
import sys
import time

import numpy as np

from . import _images

_ME = "pixelgraph segment"

_DESCRIPTION = """\
Segments an image into K segments over its pixel graph: every pixel joined to those within
RADIUS rows and columns by exp(-w / SIGMA), w half the strongest Sobel edge on the way between
(the edge map scaled to a maximum of 1), the graph normalised by its degrees, its K leading
eigenvectors clustered by k-means.

Run plainly it is one process (pixelgraph.segment). Run under mpirun (or any launcher that sets
OMPI_COMM_WORLD_SIZE or PMI_SIZE) with more than one rank, or with --mpi, it runs on every rank
with PETSc and SLEPc: each rank reads, builds and solves for a strip of whole columns of the
image, and writes its own columns of a .npy output.

IMAGE   .npy (M-by-N or M-by-N-by-C, any real type; memory-mapped, each rank reads its strip),
        .png or .jpg, .tif (uncompressed ones memory-mapped).
K       the number of segments, 1 to M*N - 1.
FILE    .npy: int32 M-by-N segment numbers 0 to K-1, numbered in the order of each segment's
        first pixel column by column, so equal partitions give equal files; .png: the segments
        in colour over the image, their borders black (as pixelgraph_demo draws them).

Exit status: 0 done, 1 refused or failed (one line on standard error, from rank 0), 2 bad
arguments."""

_EPILOG = """\
examples:
  python3 -m pixelgraph segment scene.png 6 --output segments.png
  mpirun -n 4 python3 -m pixelgraph segment slide.npy 12 --output segments.npy --verbose"""


class _Usage(Exception):
    pass


def _launched():
    """The number of ranks and this process's rank that an MPI launcher announces in the
    environment (Open MPI, and MPICH's and Slurm's process managers), or (1, 0)."""
    for size, rank in (("OMPI_COMM_WORLD_SIZE", "OMPI_COMM_WORLD_RANK"),
                       ("PMI_SIZE", "PMI_RANK")):
        try:
            return int(os.environ[size]), int(os.environ.get(rank, "0"))
        except (KeyError, ValueError):
            continue
    return 1, 0


class _Parser(argparse.ArgumentParser):
    """argparse that raises instead of exiting and prints help on the first rank only."""

    rank = 0

    def error(self, message):
        raise _Usage(message)

    def print_help(self, file=None):
        if _Parser.rank == 0:
            super().print_help(file)


def _number(kind, test, text):
    def parse(value):
        try:
            x = kind(value)
        except ValueError:
            raise argparse.ArgumentTypeError(text) from None
        if not test(x):
            raise argparse.ArgumentTypeError(text)
        return x

    return parse


def parser():
    top = _Parser(prog="python3 -m pixelgraph",
                  description="pixelgraph: sparse graphs over the pixels of an image.")
    commands = top.add_subparsers(dest="command", metavar="COMMAND", parser_class=_Parser)
    commands.required = True
    p = commands.add_parser("segment", help="segment an image file into K segments",
                            description=_DESCRIPTION, epilog=_EPILOG,
                            formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("image", metavar="IMAGE", help="the image file")
    p.add_argument("k", metavar="K", help="the number of segments")
    p.add_argument("--output", "-o", metavar="FILE", required=True,
                   help="where to write the segments (.npy or .png)")
    p.add_argument("--radius", type=_number(int, lambda r: r >= 1,
                                            "should be a whole number of at least 1"),
                   help="window radius of the graph, in pixels (default: pixelgraph.segment's, 5)")
    p.add_argument("--sigma", type=_number(float, lambda s: 0 < s < math.inf,
                                           "should be a positive finite number"),
                   help="edge strength (of the map's 0 to 1) at which an affinity falls to 1/e "
                        "(default: chosen from the image by pixelgraph.segment in one process; "
                        "0.04 on several ranks)")
    p.add_argument("--verbose", "-v", action="store_true",
                   help="print each stage and its time (rank 0)")
    p.add_argument("--mpi", action="store_true",
                   help="use the distributed route even on one rank")
    return top


def _segments(text, m, n):
    try:
        k = int(text)
    except ValueError:
        k = 0
    if not 1 <= k < m * n:
        raise _images.Unusable(f"K should be a whole number from 1 to {m * n - 1} (the pixels "
                               f"less one), not {text}")
    return k


def main(argv=None):
    size, rank = _launched()
    _Parser.rank = rank
    try:
        args = parser().parse_args(argv)
    except _Usage as error:
        if rank == 0:
            print(f"{_ME}: error: {error} (see --help)", file=sys.stderr)
        return 2
    options = {name: getattr(args, name) for name in ("radius", "sigma")
               if getattr(args, name) is not None}
    if args.mpi or size > 1:
        return _distributed(args, options, rank)
    return _plain(args, options)


def _say(verbose):
    def say(line):
        if verbose:
            print(f"{_ME}: {line}", flush=True)

    return say


def _fail(message):
    print(f"{_ME}: error: {message}", file=sys.stderr)
    return 1


def _plain(args, options):
    say = _say(args.verbose)
    try:
        kind = _images.output_kind(args.output)
        image = _images.Image(args.image)
        m, n = image.shape
        k = _segments(args.k, m, n)
        _check_plain_memory(m, n, k, options.get("radius", _default("radius")), image)
        clock = time.perf_counter()
        pixels = image.columns(0, n)
        if not np.all(np.isfinite(pixels)):
            raise _images.Unusable(f"{args.image}: some pixels are NaN or infinite")
        say(f"{args.image}: {m}-by-{n} pixels, {image.channels} channel(s), one process "
            f"({time.perf_counter() - clock:.2f} s)")
        clock = time.perf_counter()
        from . import _graph

        labels = _images.canonical(_graph.segment(pixels, k, **options), k)
        say(f"segmented into {k} ({time.perf_counter() - clock:.2f} s)")
        clock = time.perf_counter()
        if kind == ".npy":
            np.save(args.output, np.asfortranarray(labels))
        else:
            _images.draw(args.output, _images.unit_rgb(image), labels)
        say(f"wrote {args.output} ({time.perf_counter() - clock:.2f} s)")
    except MemoryError:
        return _fail("not enough memory")
    except (ValueError, OSError) as error:  # refusals, and the eigensolver's ArpackError
        return _fail(_images._first_line(error))
    except RuntimeError as error:
        return _fail(_images._first_line(error))
    return 0


def _default(name):
    import inspect

    from . import _graph

    return inspect.signature(_graph.segment).parameters[name].default


def _check_plain_memory(m, n, k, radius, image):
    """Refuses an image that one process cannot segment in this machine's available memory:
    some 25 bytes a pair while the graph is built (24 measured at 1024 by 1024), the
    eigensolver's vectors, the image."""
    rows = np.minimum(np.arange(m) + radius, m - 1) - np.maximum(np.arange(m) - radius, 0) + 1
    cols = np.minimum(np.arange(n) + radius, n - 1) - np.maximum(np.arange(n) - radius, 0) + 1
    pairs = int(rows.sum()) * int(cols.sum())
    pixels = m * n
    need = 25 * pairs + 8 * pixels * (max(2 * k + 1, 20) + 2 * k + 8 + 2 * image.channels)
    have = _images.available_bytes()
    if have is not None and need > have:
        raise _images.Unusable(
            f"a {m}-by-{n} image at radius {radius} needs about {need / 2**30:.1f} GB in one "
            f"process, more than the {have / 2**30:.1f} GB available: run it under mpirun on "
            f"more machines (docs/distributed.md) or segment a smaller image")


def _distributed(args, options, rank):
    try:
        from . import distributed
    except ImportError as error:
        if rank == 0:
            _fail(f"the distributed route needs mpi4py, petsc4py and slepc4py (Debian: "
                  f"tools/install-deps.sh mpi): {error}")
        return 1
    comm = distributed.MPI.COMM_WORLD
    say = _say(args.verbose and rank == 0)
    try:
        clock = time.perf_counter()
        kind = distributed.together(comm, _images.output_kind, args.output)
        image = distributed.together(comm, _images.Image, args.image)
        m, n = image.shape
        k = distributed.together(comm, _segments, args.k, m, n)
        say(f"{args.image}: {m}-by-{n} pixels, {image.channels} channel(s), "
            f"{comm.Get_size()} ranks ({time.perf_counter() - clock:.2f} s)")
        labels, columns = distributed.segment(image, k, comm=comm, log=say, **options)
        clock = time.perf_counter()
        distributed.write_labels(args.output, labels, columns, m, n, comm, image=image)
        say(f"wrote {args.output}{' by strips' if kind == '.npy' else ''} "
            f"({time.perf_counter() - clock:.2f} s)")
    except distributed.Failure as error:
        if rank == 0:
            _fail(str(error))
        return 1
    return 0
