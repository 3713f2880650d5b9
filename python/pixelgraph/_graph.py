"""From an image to its pixel graph and its segments, over the modules' kernels: the
counterparts of the toolbox's pixelaffinity and pixelsegment."""
import numpy as np
from . import _core
from ._modules import _INT32_MAX, boxreach, groupsum, packsym, pathpeak

_IMAGE = ("image should be the image itself: an M-by-N or M-by-N-by-C array of real numbers, "
          "at least 2-by-2 pixels (not its size or a vector)")
_RADIUS = "radius should be a positive integer or two of them"
_EDGES = "edges should be an M-by-N array of real numbers, the image's rows and columns"
_SIGMA = "sigma should be a positive finite number"
_SEGMENTS = "k should be a positive integer below the number of pixels"
_ITERATIONS = "iterations should be a positive number"
_TOL = "tol should be a positive finite number"
_SEED = "seed should be a nonnegative integer or None"
_IMAGE_FINITE = ("image holds NaN or Inf values: replace them with finite values (such as "
                 "np.nan_to_num(image)), or give an edge map with edges=")
_EDGES_FINITE = "edges holds NaN or Inf values: give finite edge strengths"


def _real(x):
    """x as a float when it is a real number (not a bool), else None; a Python int too large for
    a float is None as well."""
    if isinstance(x, (bool, np.bool_)) or not isinstance(x, (int, float, np.integer, np.floating)):
        return None
    try:
        return float(x)
    except OverflowError:
        return None


def _shape(image):
    shape = np.shape(image)
    if len(shape) not in (2, 3) or shape[0] < 2 or shape[1] < 2:
        raise ValueError(_IMAGE)
    return shape


def _image(image):
    _shape(image)
    a = np.asarray(image)
    if a.dtype.kind not in "biuf":
        raise ValueError(_IMAGE)
    return a.astype(np.float64, copy=False)


def edge_map(image):
    """The Sobel edge strength of an image, from 0 to 1, as pixelaffinity computes it.

    Every channel is extended by one replicated row and column on each side (so that the
    image's border is no edge), its Sobel gradients gx and gy give ``sqrt(gx**2 + gy**2)``,
    the map is the largest of these over the channels (NaN ignored), divided by its maximum
    when that is above 0. For images of integer values every step is exact, and the map equals
    Octave's bit for bit.
    """
    a = _image(image)
    edges = _strength(np.pad(a, ((1, 1), (1, 1)) + ((0, 0),) * (a.ndim - 2), mode="edge"))
    top = np.fmax.reduce(edges, axis=None)
    if top > 0:
        edges /= top
    return edges


def _strength(padded):
    """The Sobel strength, before its division by the maximum, of the pixels of an image
    extended by one row and column on each side (M + 2 by N + 2, or by C): the largest over the
    channels, NaN ignored. The distributed route applies it to strips of columns."""
    channels = padded[:, :, np.newaxis] if padded.ndim == 2 else padded
    edges = np.zeros((padded.shape[0] - 2, padded.shape[1] - 2))
    for c in range(channels.shape[2]):
        x = channels[:, :, c]
        # conv2 with [1 0 -1; 2 0 -2; 1 0 -1] and its transpose, 'valid'
        gx = (x[2:, 2:] + 2 * x[1:-1, 2:] + x[:-2, 2:]) - (
            x[2:, :-2] + 2 * x[1:-1, :-2] + x[:-2, :-2])
        gy = (x[2:, 2:] + 2 * x[2:, 1:-1] + x[2:, :-2]) - (
            x[:-2, 2:] + 2 * x[:-2, 1:-1] + x[:-2, :-2])
        np.fmax(edges, np.sqrt(gx * gx + gy * gy), out=edges)
    return edges


def _edges(image, edges, m, n):
    """The edge map to weigh with: the given one, or the image's; either must be finite."""
    if edges is None:
        # The edge map is all that is read of the image's values.
        if not np.isfinite(_image(image)).all():
            raise ValueError(_IMAGE_FINITE)
        return edge_map(image)
    e = np.asarray(edges)
    if e.shape != (m, n) or e.dtype.kind not in "biuf":
        raise ValueError(_EDGES)
    if not np.isfinite(e).all():
        raise ValueError(_EDGES_FINITE)
    return e.astype(np.float64, copy=False)


def _radii(radius):
    r = np.ravel(radius)
    if (r.size not in (1, 2) or r.dtype.kind not in "iuf" or not np.all(np.isfinite(r))
            or np.any(r != np.trunc(r)) or np.any(r < 1)):
        raise ValueError(_RADIUS)
    return int(r[0]), int(r[-1])


def affinity(image, radius=5, sigma=0.04, *, edges=None, order="F"):
    """The symmetric affinity matrix of an image's pixels within a window (pixelaffinity).

    Pixels p and q within ``radius`` rows and columns of each other are joined by
    ``exp(-w / sigma)``, where w is pathpeak's weight on the edge map (half the strongest edge
    met on the straight path from one to the other), averaged over the two directions by
    packsym: ``W = (A + A.T) / 2``, symmetric bit for bit. A pixel is joined to itself by 1.
    The exponential is the C library's, as Octave's, so that W equals pixelaffinity's bit for
    bit wherever the edge maps are equal.

    Parameters
    ----------
    image : array (M, N) or (M, N, C), at least 2-by-2
        Grey or colour, any real type. Without ``edges`` its values must be finite: NaN or Inf
        is refused (ValueError), as it has no edge strength; replace it (``np.nan_to_num``) or
        give ``edges``. With ``edges`` only its shape is read.
    radius : int or (row_radius, col_radius), positive integers
    sigma : float
        The edge strength (of the map's 0 to 1) at which an affinity falls to 1/e: a positive
        finite number (not a bool).
    edges : array (M, N), optional
        The edge map to weigh with, of finite values; by default ``edge_map(image)``.
    order : 'F' or 'C'
        Pixel numbering of W (see ``boxreach``): p = row + M * column, or row * N + column.

    Returns
    -------
    csc_array (M * N, M * N), symmetric.
    """
    shape = _shape(image)
    m, n = shape[:2]
    a, b = _radii(radius)
    s = _real(sigma)
    if s is None or not 0 < s < np.inf:
        raise ValueError(_SIGMA)
    rows = np.minimum(np.arange(m) + a, m - 1) - np.maximum(np.arange(m) - a, 0) + 1
    cols = np.minimum(np.arange(n) + b, n - 1) - np.maximum(np.arange(n) - b, 0) + 1
    pairs = int(rows.sum()) * int(cols.sum())
    if pairs > _INT32_MAX:
        raise ValueError(
            f"a {m}-by-{n} image at radius ({a}, {b}) has {pairs:,} pairs, more than 2^31 - 1: "
            f"use a smaller radius or a smaller image")
    e = _edges(image, edges, m, n)
    index, start = boxreach((a, b), (m, n), order=order)
    weight = pathpeak(e, index, start, order=order)
    _core.exp_of_quotient(weight, -s)
    return packsym(index, start, weight)


def segment(image, k, radius=5, sigma=None, *, edges=None, iterations=100, tol=1e-4, seed=0,
            verbose=False, return_sigma=False, threads=None):
    """Spectral segmentation of an image into k segments (pixelsegment).

    The image's pixel graph W (the affinities of ``affinity``), normalised to
    ``A = D^-1/2 W D^-1/2`` (D the degrees, as symscale does), its k leading eigenvectors V, and
    k-means on the rows of ``D^-1/2 V``, each scaled to length 1 (centroids from farthest-point
    starts, updated with groupsum), for at most ``iterations`` rounds.

    The graph is never built as a sparse matrix: it is applied as an operator from one weight
    per pixel and window offset (the entries ``affinity`` would store, held in single
    precision). The eigenvectors come from the image's edge map pooled to at most 16,384 pixels
    (Lanczos), then at each finer level from the coarser level's vectors, interpolated, by LOBPCG
    to the residual ``tol``; the cost grows about linearly with the pixels.

    Parameters
    ----------
    image : array (M, N) or (M, N, C), at least 2-by-2
        As ``affinity`` takes it: an image with NaN or Inf values is refused unless ``edges`` is
        given.
    k : int, 1 to M * N - 1
    radius : int or (row_radius, col_radius)
    sigma : float, optional
        The edge strength (of the map's 0 to 1) at which an affinity falls to 1/e. When not
        given it is chosen from the image: the largest of 0.5, 0.5 / 1.4, 0.5 / 1.4**2, ...
        (down to about 0.004) whose graph, on the edge map pooled to at most 16,384 pixels, has a
        clear gap after its k-th eigenvalue: the (k+1)-th smallest eigenvalue of I - A at least
        5 times the k-th (where none has, the one whose ratio is largest). ``verbose`` reports
        it, ``return_sigma=True`` returns it.
    edges : array (M, N), optional
        The edge map to weigh with, of finite values; by default ``edge_map(image)``.
    iterations : number, at least 1
        An integer, or a finite float (truncated).
    tol : float
        LOBPCG's tolerance on the residual norm of each unit eigenvector of A: positive, finite.
    seed : int or None
        The seed of the coarsest level's random start, a nonnegative integer; None draws a start
        afresh, so runs may differ.
    verbose : bool
        Print every stage with its time and what it found, as pixelsegment's 'Verbose'.
    return_sigma : bool
        Return ``(labels, sigma)`` instead of the labels alone.
    threads : int, optional
        Threads that weigh the graph and apply it (default: the CPUs this process may use).

    Any other argument raises ValueError.

    Returns
    -------
    int array (M, N) of segment numbers 0 to k-1; with return_sigma, also the sigma used.
    """
    from . import _eigen

    shape = _shape(image)
    m, n = shape[:2]
    if not (isinstance(k, (int, np.integer)) and not isinstance(k, (bool, np.bool_))
            and 1 <= k < m * n):
        raise ValueError(_SEGMENTS)
    if isinstance(iterations, (int, np.integer)) and not isinstance(iterations, (bool, np.bool_)):
        rounds = int(iterations)
    else:
        rounds = _real(iterations)
        if rounds is not None and not rounds < np.inf:
            rounds = None
    if rounds is None or not rounds >= 1:
        raise ValueError(_ITERATIONS)
    a, b = _radii(radius)
    if sigma is not None:
        sigma = _real(sigma)
        if sigma is None or not 0 < sigma < np.inf:
            raise ValueError(_SIGMA)
    precision = _real(tol)
    if precision is None or not 0 < precision < np.inf:
        raise ValueError(_TOL)
    if seed is not None and (isinstance(seed, (bool, np.bool_))
                             or not isinstance(seed, (int, np.integer)) or seed < 0):
        raise ValueError(_SEED)
    threads = _eigen.default_threads() if threads is None else int(threads)
    progress = _eigen.Progress(verbose)
    if verbose:
        print(f"segment: {m}-by-{n} pixels, {1 if len(shape) == 2 else shape[2]} channel(s), "
              f"radius ({a}, {b}), sigma {'chosen' if sigma is None else f'{sigma:g}'}, "
              f"{k} segments, {threads} thread(s)", flush=True)
    e = _edges(image, edges, m, n)
    if edges is None:
        progress("edges", "Sobel, replicated borders")
    if sigma is None:
        sigma = _eigen.choose_sigma(e, k, (a, b), threads, seed, progress)
    values, vectors, factors = _eigen.leading_vectors(e, k, (a, b), float(sigma), tol=precision,
                                                      seed=seed, threads=threads,
                                                      progress=progress)
    x = vectors * factors[:, np.newaxis]
    del vectors
    x /= np.maximum(np.sqrt((x * x).sum(axis=1)), np.finfo(float).eps)[:, np.newaxis]
    labels = _kmeans(x, k, int(rounds))
    sizes = np.sort(np.bincount(labels, minlength=k))[::-1]
    progress("k-means", f"segment sizes {sizes.tolist()}")
    labels = labels.reshape(m, n, order="F")
    return (labels, float(sigma)) if return_sigma else labels


def _kmeans(x, k, iterations):
    """Segment numbers 0 to k-1 of the rows of x."""
    centres = np.empty((k, x.shape[1]))
    centres[0] = x[0]
    far = ((x - centres[0]) ** 2).sum(axis=1)
    for c in range(1, k):  # farthest-point starts: the same segments on every run
        centres[c] = x[np.argmax(far)]
        np.minimum(far, ((x - centres[c]) ** 2).sum(axis=1), out=far)
    labels = np.full(len(x), -1)
    ones = np.ones(len(x))
    for _ in range(iterations):
        d2 = (x**2).sum(axis=1)[:, np.newaxis] + (centres**2).sum(axis=1) - 2 * x @ centres.T
        new = np.argmin(d2, axis=1)
        if np.array_equal(new, labels):
            break
        labels = new
        counts = groupsum(ones, labels + 1, k)
        sums = groupsum(x, labels + 1, k)
        kept = counts > 0
        centres[kept] = sums[kept] / counts[kept, np.newaxis]
    return labels
