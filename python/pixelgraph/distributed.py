"""The whole segmentation over MPI, with PETSc and SLEPc: each process (rank) holds a strip of
whole pixel columns and only what belongs to it.

Pixels are numbered column by column (p = row + M * column), so a strip of columns
``[first, stop)`` is the contiguous block of rows ``M * first`` to ``M * stop - 1`` of the
P-by-P affinity matrix W. A rank reads the columns of its strip from the image plus ``radius``
columns on each side and the one more that the Sobel filter reads; the edge map's maximum is
combined across ranks, so that its rows of W equal those of ``pixelgraph.affinity`` bit for bit.
The rows go into a PETSc matrix (MPIAIJ) block of columns by block of columns, PETSc sums the
degrees d and scales the matrix to ``D^-1/2 W D^-1/2``, SLEPc's Krylov-Schur finds its k largest
eigenvalues and their vectors V (distributed as the rows), and k-means runs over the rows of
``D^-1/2 V`` scaled to length 1, the centroid sums combined across ranks.

Importing this module imports mpi4py, petsc4py and slepc4py (Debian: openmpi-bin,
python3-mpi4py, python3-petsc4py, python3-slepc4py; PETSC_DIR and SLEPC_DIR are found in
Debian's /usr/lib/petscdir and /usr/lib/slepcdir when they are not set). docs/distributed.md in
the project has the command, the measurements and the plan for larger machines.

Example, run as ``mpirun -n 4 python3 script.py``::

    from pixelgraph import distributed
    labels, (first, stop) = distributed.segment("scene.npy", 6)
    distributed.write_labels("segments.npy", labels, (first, stop), labels.shape[0])
"""
import glob
import inspect
import os
import sys
import time

import numpy as np

from . import _graph, _images
from ._modules import groupsum


def _debian_path(variable, pattern, arch=None):
    """Puts the Python packages of a PETSc or SLEPc build of Debian on sys.path: that of
    $variable, else the first of the installed ones (the one of arch if given)."""
    root = os.environ.get(variable)
    if not root:
        builds = sorted(glob.glob(pattern), key=lambda d: ("-64-" in d, d))
        if arch is not None:
            builds = [d for d in builds if os.path.basename(d) == arch] or builds
        if not builds:
            return None
        root = builds[0]
    sys.path.append(os.path.join(root, "lib", "python3", "dist-packages"))
    return os.path.basename(root.rstrip("/"))


def _stack():
    """mpi4py's MPI, PETSc and SLEPc, initialised without the command's own arguments."""
    from mpi4py import MPI

    try:
        import petsc4py
    except ImportError:
        arch = _debian_path("PETSC_DIR", "/usr/lib/petscdir/petsc*/*-real")
        import petsc4py
    else:
        arch = None
    try:
        import slepc4py
    except ImportError:
        _debian_path("SLEPC_DIR", "/usr/lib/slepcdir/slepc*/*-real", arch)
        import slepc4py
    petsc4py.init(sys.argv[:1])
    slepc4py.init(sys.argv[:1])
    from petsc4py import PETSc
    from slepc4py import SLEPc

    return MPI, PETSc, SLEPc


MPI, PETSc, SLEPc = _stack()

_PAIR_BUDGET = 1 << 23  # most pairs of W built at once: the block of columns is sized to it


def _budget(strip_pairs):
    """Pairs built at once for a strip: at most a sixteenth of its rows of W, so that a block's
    work (some 36 bytes a pair) stays small beside them on every rank count."""
    return max(1, min(_PAIR_BUDGET, strip_pairs // 16))
_INT32_MAX = 2**31 - 1


def defaults():
    """radius and sigma when not given: pixelgraph.segment's radius; its sigma where it has one,
    else (segment chooses sigma from the image, which this route does not) affinity's."""
    parameters = inspect.signature(_graph.segment).parameters
    sigma = parameters["sigma"].default
    if sigma is None:
        sigma = inspect.signature(_graph.affinity).parameters["sigma"].default
    return parameters["radius"].default, sigma


def _basis(k):
    """Krylov-Schur's basis: larger than pixelgraph.segment's (2k + 1, at least 20), which
    halves the products on large images whose leading eigenvalues crowd near 1."""
    return max(2 * k + 1, 40)


def strip(n, size, rank):
    """The columns (first, stop) of rank's strip of an image of n columns among size ranks."""
    return rank * n // size, (rank + 1) * n // size


class Failure(ValueError):
    """A refusal or failure that every rank raises together, with one line for the user."""


def together(comm, step, *args):
    """step(*args) on every rank; when it fails on any, every rank raises Failure with the
    first rank's message (so that no rank waits for the others in a collective call)."""
    try:
        result, message = step(*args), None
    except Failure as error:
        result, message = None, str(error)
    except (ValueError, OSError) as error:
        result, message = None, _images._first_line(error)
    except MemoryError:
        result, message = None, "not enough memory"
    messages = [m for m in comm.allgather(message) if m is not None]
    if messages:
        raise Failure(messages[0])
    return result


def _window_rows(m, radius):
    i = np.arange(m)
    return np.minimum(i + radius, m - 1) - np.maximum(i - radius, 0) + 1


def _counts(m, n, columns, radius):
    """Per pixel of the strip, its pairs in the strip's own columns and in the others."""
    first, stop = columns
    j = np.arange(first, stop)
    low, high = np.maximum(j - radius, 0), np.minimum(j + radius, n - 1)
    own = np.minimum(high, stop - 1) - np.maximum(low, first) + 1
    rows = _window_rows(m, radius)[:, np.newaxis]
    return (rows * own).ravel(order="F"), (rows * (high - low + 1 - own)).ravel(order="F")


def needed_bytes(m, n, columns, radius, k, channels):
    """About the most memory a rank takes for its strip: its rows of W (12 bytes a pair, and
    PETSc's row arrays), one block of columns being built (some 40 bytes a pair), the image and
    edge map of the strip and its halo, the eigensolver's basis and the vectors of k-means."""
    first, stop = columns
    pixels = m * (stop - first)
    pairs = int(_window_rows(m, radius).sum()) * (stop - first) * (2 * radius + 1)
    block = min(pairs, _budget(pairs) + 3 * m * (2 * radius + 1) ** 2 * radius)
    halo = m * (stop - first + 2 * radius + 2)
    basis = _basis(k) + 2 * k + 6
    return 12 * pairs + 16 * pixels + 40 * block + 8 * halo * (channels + 2) + 8 * basis * pixels


def _gb(x):
    return f"{x / 2**30:.1f} GB"


def _check_memory(comm, m, n, columns, radius, k, channels):
    """Refuses an image that the ranks of some machine cannot hold, on every rank."""
    node = comm.Split_type(MPI.COMM_TYPE_SHARED)
    need = node.allreduce(needed_bytes(m, n, columns, radius, k, channels))
    have = _images.available_bytes()
    ranks = node.Get_size()
    node.Free()
    machines = comm.allgather((have is not None and need > have, need, have, ranks))
    short = [machine for machine in machines if machine[0]]
    if short:
        _, need, have, ranks = short[0]
        raise Failure(f"a {m}-by-{n} image at radius {radius} needs about {_gb(need)} on a "
                      f"machine of {ranks} ranks, more than its {_gb(have)} available: run on "
                      f"more machines or segment a smaller image")


def _check_indices(m, n, columns, radius):
    pixels = m * n
    pairs = int(_window_rows(m, radius).sum()) * (columns[1] - columns[0]) * (2 * radius + 1)
    if np.dtype(PETSc.IntType).itemsize == 4 and max(pixels, pairs) > _INT32_MAX:
        raise Failure(f"a {m}-by-{n} image needs 64-bit indices: install PETSc and SLEPc of "
                      f"64-bit indices (python3-petsc4py-64-real, python3-slepc4py-64-real) and "
                      f"set PETSC_DIR and SLEPC_DIR to their x86_64-linux-gnu-64-real folders")


def _finite(image, first, stop):
    pixels = image.columns(first, stop)
    if not np.all(np.isfinite(pixels)):
        raise Failure(f"{getattr(image, 'path', 'the image')}: some pixels are NaN or infinite")
    return pixels


def edge_strip(image, columns, radius, comm):
    """The edge map of the columns of a strip and radius columns on each side, divided by the
    maximum of the whole map (combined across ranks): (first column, M-by-W Fortran array)."""
    m, n = image.shape
    first, stop = max(columns[0] - radius, 0), min(columns[1] + radius, n)
    read0, read1 = max(first - 1, 0), min(stop + 1, n)
    pixels = together(comm, _finite, image, read0, read1)
    # Replicated rows and columns extend the image at its own borders only.
    ends = ((1, 1), (int(read0 == first), int(read1 == stop)))
    padded = np.pad(pixels, ends + ((0, 0),) * (pixels.ndim - 2), mode="edge")
    edges = np.asfortranarray(_graph._strength(padded))
    own = edges[:, columns[0] - first: columns[1] - first]
    top = comm.allreduce(float(np.fmax.reduce(own, axis=None)), op=MPI.MAX)
    if top > 0:
        edges /= top
    return first, edges


def _blocks(edges, first_edge, n, columns, radius, sigma, budget):
    """The rows of W of the strip, block of columns by block of columns: (c0, c1, s0, s1,
    indptr, indices, values) for columns c0 to c1 - 1, indices numbered from pixel M * s0 on
    (the block's window of columns s0 to s1 - 1)."""
    m = edges.shape[0]
    per_column = m * (2 * radius + 1) ** 2
    width = max(1, budget // per_column)
    for c0 in range(columns[0], columns[1], width):
        c1 = min(c0 + width, columns[1])
        s0, s1 = max(c0 - radius, 0), min(c1 + radius, n)
        window = edges[:, s0 - first_edge: s1 - first_edge]
        w = _graph.affinity(np.broadcast_to(0.0, window.shape), radius, sigma, edges=window)
        lo, hi = m * (c0 - s0), m * (c1 - s0)
        indptr = w.indptr[lo: hi + 1]
        yield (c0, c1, s0, s1, indptr - indptr[0], w.indices[indptr[0]: indptr[-1]],
               w.data[indptr[0]: indptr[-1]])


def affinity_rows(image, columns, radius=None, sigma=None, comm=None, *, budget=_PAIR_BUDGET):
    """This rank's rows of the affinity matrix of ``pixelgraph.affinity(image, radius, sigma)``
    (pixels numbered column by column), equal to them bit for bit, as a scipy csr_array of
    shape (M * (stop - first), M * N), built from the image's columns first - radius - 1 to
    stop + radius alone. image: an ``_images.Image`` or an array (M, N) or (M, N, C); collective
    over comm (the edge map's maximum). budget: pairs built at once."""
    import scipy.sparse as sp

    comm = MPI.COMM_WORLD if comm is None else comm
    radius = defaults()[0] if radius is None else radius
    sigma = defaults()[1] if sigma is None else sigma
    image = image if isinstance(image, _images.Image) else _ArrayImage(image)
    m, n = image.shape
    first_edge, edges = edge_strip(image, columns, radius, comm)
    parts = list(_blocks(edges, first_edge, n, columns, radius, sigma, budget))
    ends = np.cumsum([0] + [len(p[5]) for p in parts])
    indptr = np.concatenate([[0]] + [p[4][1:] + ends[i] for i, p in enumerate(parts)])
    indices = np.concatenate([p[5] + m * p[2] for p in parts])
    data = np.concatenate([p[6] for p in parts])
    return sp.csr_array((data, indices, indptr), shape=(m * (columns[1] - columns[0]), m * n))


class _ArrayImage:
    """An array (M, N) or (M, N, C) read by columns, as _images.Image."""

    def __init__(self, pixels):
        self.pixels = pixels
        self.shape = pixels.shape[:2]
        self.channels = pixels.shape[2] if len(pixels.shape) == 3 else 1

    def columns(self, first, stop):
        return np.array(self.pixels[:, first:stop], dtype=np.float64)


def _matrix(edges, first_edge, m, n, columns, radius, sigma, pcomm):
    """The strips' rows of W as one PETSc matrix (MPIAIJ, preallocated exactly)."""
    own, other = _counts(m, n, columns, radius)
    budget = _budget(int(own.sum()) + int(other.sum()))
    rows = m * (columns[1] - columns[0])
    a = PETSc.Mat().createAIJ(((rows, m * n), (rows, m * n)), nnz=(
        own.astype(PETSc.IntType), other.astype(PETSc.IntType)), comm=pcomm)
    del own, other
    index = PETSc.IntType
    for c0, c1, s0, s1, indptr, indices, values in _blocks(edges, first_edge, n, columns,
                                                           radius, sigma, budget):
        local_rows = PETSc.LGMap().create(np.arange(m * c0, m * c1, dtype=index),
                                          comm=PETSc.COMM_SELF)
        local_cols = PETSc.LGMap().create(np.arange(m * s0, m * s1, dtype=index),
                                          comm=PETSc.COMM_SELF)
        a.setLGMap(local_rows, local_cols)
        a.setValuesLocalCSR(indptr.astype(index), indices.astype(index, copy=False), values)
        local_rows.destroy()
        local_cols.destroy()
    a.assemble()
    a.setOption(PETSc.Mat.Option.SYMMETRIC, True)
    return a


def _start(first_pixel, count):
    """The eigensolver's start: the same vector whatever the ranks, from the pixel numbers."""
    p = np.arange(first_pixel, first_pixel + count, dtype=np.float64)
    return 0.5 + np.modf(p * 0.6180339887498949)[0]


def _eigen(a, k, tol, pcomm, first_pixel):
    """The k largest eigenvalues of the symmetric a and this rank's rows of their vectors."""
    solver = SLEPc.EPS().create(pcomm)
    solver.setOperators(a)
    solver.setProblemType(SLEPc.EPS.ProblemType.HEP)
    solver.setType(SLEPc.EPS.Type.KRYLOVSCHUR)
    solver.setWhichEigenpairs(SLEPc.EPS.Which.LARGEST_REAL)
    solver.setDimensions(nev=k, ncv=_basis(k))
    solver.setTolerances(tol=tol, max_it=5000)
    start = a.createVecRight()
    start.array[:] = _start(first_pixel, start.getLocalSize())
    solver.setInitialSpace([start])
    solver.setFromOptions()
    solver.solve()
    found = solver.getConverged()
    if found < k:
        raise Failure(f"the eigensolver found {found} of the {k} leading eigenvectors in "
                      f"{solver.getIterationNumber()} restarts")
    values = np.empty(k)
    vectors = np.empty((start.getLocalSize(), k))
    for i in range(k):
        values[i] = solver.getEigenpair(i, start).real
        vectors[:, i] = start.array
    restarts = solver.getIterationNumber()
    solver.destroy()
    start.destroy()
    return values, vectors, restarts


def _owner(offsets, pixel):
    return int(np.searchsorted(offsets, pixel, side="right") - 1)


def _kmeans(x, k, iterations, comm, offsets):
    """Segment numbers 0 to k-1 of the rows of x over all ranks, as pixelgraph's k-means:
    farthest-point starts from pixel 0, ties going to the lowest pixel number, so that the
    starts do not depend on the number of ranks."""
    rank = comm.Get_rank()
    first = offsets[rank]
    centres = np.empty((k, x.shape[1]))
    centres[0] = comm.bcast(x[0] if rank == 0 else None, root=0)
    far = ((x - centres[0]) ** 2).sum(axis=1)
    for c in range(1, k):
        i = int(np.argmax(far))
        _, pixel = comm.allreduce((float(far[i]), first + i), op=MPI.MAXLOC)
        owner = _owner(offsets, pixel)
        centres[c] = comm.bcast(x[pixel - first] if rank == owner else None, root=owner)
        np.minimum(far, ((x - centres[c]) ** 2).sum(axis=1), out=far)
    labels = np.full(len(x), -1)
    ones = np.ones(len(x))
    rounds = 0
    for rounds in range(1, iterations + 1):
        d2 = (x**2).sum(axis=1)[:, np.newaxis] + (centres**2).sum(axis=1) - 2 * x @ centres.T
        new = np.argmin(d2, axis=1)
        if not comm.allreduce(not np.array_equal(new, labels), op=MPI.LOR):
            break
        labels = new
        counts = groupsum(ones, labels + 1, k)
        sums = groupsum(x, labels + 1, k)
        comm.Allreduce(MPI.IN_PLACE, counts, op=MPI.SUM)
        comm.Allreduce(MPI.IN_PLACE, sums, op=MPI.SUM)
        kept = counts > 0
        centres[kept] = sums[kept] / counts[kept, np.newaxis]
    # Numbered by their first pixel, as _images.canonical numbers the plain route's.
    firsts = np.full(k, offsets[-1], np.int64)
    numbers, where = np.unique(labels, return_index=True)
    firsts[numbers] = first + where
    comm.Allreduce(MPI.IN_PLACE, firsts, op=MPI.MIN)
    return _images.renumbering(firsts)[labels].astype(np.int32), rounds


def segment(image, k, *, radius=None, sigma=None, comm=None, tol=1e-6, iterations=100,
            log=None):
    """Segments an image into k segments over the ranks of comm; collective.

    Parameters
    ----------
    image : path of a .npy, .png, .jpg or .tif file, or an array (M, N) or (M, N, C)
        Each rank reads the columns of its strip and radius + 1 columns on each side (a .npy
        or uncompressed .tif file is memory-mapped; an array may be a numpy memmap or anything
        with .shape that numpy can slice by columns).
    k : int, 1 <= k < M * N
    radius, sigma : as pixelgraph.segment, whose defaults apply when None.
    comm : mpi4py communicator, by default MPI.COMM_WORLD; every rank holds a strip of
        N // size or N // size + 1 columns, in rank order.
    tol, iterations : the eigensolver's relative tolerance and k-means' most rounds.
    log : callable taking a line of progress, called on rank 0 (None: silent).

    Returns
    -------
    (labels, (first, stop)): this rank's segment numbers, an int32 array (M, stop - first) of
    0 to k-1 for the columns first to stop - 1, and its columns. Segments are numbered in the
    order of their first pixel, column by column.

    Raises Failure (a ValueError) on every rank together, with one line: an image that
    cannot be read, k out of range, fewer columns than ranks, NaN or infinite pixels, an image
    that the ranks of a machine cannot hold, an eigensolver that does not converge.
    """
    comm = MPI.COMM_WORLD if comm is None else comm
    size, rank = comm.Get_size(), comm.Get_rank()
    radius = defaults()[0] if radius is None else radius
    sigma = defaults()[1] if sigma is None else sigma
    say = log if (log is not None and rank == 0) else (lambda line: None)
    if log is not None:
        PETSc.Log.begin()  # to count the products
    clock = time.perf_counter()

    def opened():
        if isinstance(image, _images.Image):
            return image
        if isinstance(image, (str, bytes, os.PathLike)):
            return _images.Image(image)
        return _ArrayImage(image)

    img = together(comm, opened)
    m, n = img.shape
    together(comm, _check_arguments, m, n, k, radius, sigma, size)
    columns = strip(n, size, rank)
    together(comm, _check_memory, comm, m, n, columns, radius, k, img.channels)
    together(comm, _check_indices, m, n, columns, radius)
    first_edge, edges = edge_strip(img, columns, radius, comm)
    say(f"edge map of {m}-by-{n} pixels in {size} strips ({time.perf_counter() - clock:.2f} s)")

    clock = time.perf_counter()
    pcomm = PETSc.Comm(comm)
    a = together(comm, _matrix, edges, first_edge, m, n, columns, radius, sigma, pcomm)
    del edges
    info = a.getInfo(PETSc.Mat.InfoType.GLOBAL_SUM)
    say(f"graph: {int(info['nz_used']):,} pairs ({time.perf_counter() - clock:.2f} s)")

    clock = time.perf_counter()
    degrees = a.createVecLeft()
    a.getRowSum(degrees)
    scale = degrees.duplicate()
    d = degrees.array
    scale.array[:] = np.where(d > 0, 1 / np.sqrt(np.where(d > 0, d, 1)), 0)
    a.diagonalScale(scale, scale)
    first_pixel = a.getOwnershipRange()[0]
    values, vectors, restarts = together(comm, _eigen, a, k, tol, pcomm, first_pixel)
    a.destroy()
    products = PETSc.Log.Event("MatMult").getPerfInfo()["count"] if log is not None else 0
    say(f"eigenvectors: {k}, eigenvalues {values[0]:.6f} to {values[-1]:.6f}, "
        f"{restarts} restarts, {products} products ({time.perf_counter() - clock:.2f} s)")

    clock = time.perf_counter()
    x = vectors * scale.array[:, np.newaxis]
    del vectors
    x /= np.maximum(np.sqrt((x * x).sum(axis=1)), np.finfo(float).eps)[:, np.newaxis]
    degrees.destroy()
    scale.destroy()
    offsets = np.array(comm.allgather(first_pixel) + [m * n], np.int64)
    labels, rounds = _kmeans(x, k, int(iterations), comm, offsets)
    say(f"k-means: {rounds} rounds ({time.perf_counter() - clock:.2f} s)")
    return labels.reshape(m, columns[1] - columns[0], order="F"), columns


def _check_arguments(m, n, k, radius, sigma, size):
    if not (isinstance(k, (int, np.integer)) and 1 <= k < m * n):
        raise Failure(f"K should be a whole number from 1 to {m * n - 1} (the pixels less one)")
    if not (isinstance(radius, (int, np.integer)) and radius >= 1):
        raise Failure("the radius should be a whole number of at least 1")
    if not (isinstance(sigma, (int, float, np.integer, np.floating)) and 0 < sigma < np.inf):
        raise Failure("sigma should be a positive finite number")
    if n < size:
        raise Failure(f"the image has {n} columns, fewer than the {size} ranks")


def write_labels(path, labels, columns, m, n=None, comm=None, image=None):
    """Writes the segment numbers of all ranks to one file; collective.

    .npy: rank 0 creates an int32 M-by-N array in Fortran order (so that a strip of columns is
    one contiguous block of the file) and every rank writes its own columns into it through a
    memory map. .png: the strips are gathered to rank 0, which draws them over the image
    (an ``_images.Image``, read whole there) as pixelgraph_demo draws them.
    """
    comm = MPI.COMM_WORLD if comm is None else comm
    n = comm.allreduce(columns[1] - columns[0]) if n is None else n
    rank = comm.Get_rank()
    if os.path.splitext(os.fspath(path))[1].lower() == ".png":
        strips = comm.gather(labels, root=0)

        def drawn():
            if rank == 0:
                _images.draw(path, _images.unit_rgb(image), np.concatenate(strips, axis=1))

        together(comm, drawn)
        return

    def create():
        if rank == 0:
            np.lib.format.open_memmap(path, mode="w+", dtype="<i4", shape=(m, n),
                                      fortran_order=True).flush()

    def fill():
        out = np.load(path, mmap_mode="r+")
        out[:, columns[0]: columns[1]] = labels
        out.flush()
        del out

    together(comm, create)
    together(comm, fill)
