"""From an image to its pixel graph and its segments, over the modules' kernels: the
counterparts of the toolbox's pixelaffinity and pixelsegment."""
import numpy as np
import scipy.sparse.linalg as sla

from . import _core
from ._modules import _INT32_MAX, boxreach, groupsum, packsym, pathpeak, symscale

_IMAGE = ("image should be the image itself: an M-by-N or M-by-N-by-C array of real numbers, "
          "at least 2-by-2 pixels (not its size or a vector)")
_RADIUS = "radius should be a positive integer or two of them"
_EDGES = "edges should be an M-by-N array of real numbers, the image's rows and columns"
_SIGMA = "sigma should be a positive finite number"
_SEGMENTS = "k should be a positive integer below the number of pixels"
_ITERATIONS = "iterations should be a positive number"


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
        Grey or colour, any real type.
    radius : int or (row_radius, col_radius), positive integers
    sigma : float
        The edge strength (of the map's 0 to 1) at which an affinity falls to 1/e.
    edges : array (M, N), optional
        The edge map to weigh with; by default ``edge_map(image)``.
    order : 'F' or 'C'
        Pixel numbering of W (see ``boxreach``): p = row + M * column, or row * N + column.

    Returns
    -------
    csc_array (M * N, M * N), symmetric.
    """
    shape = _shape(image)
    m, n = shape[:2]
    a, b = _radii(radius)
    if not (isinstance(sigma, (int, float, np.integer, np.floating)) and 0 < sigma < np.inf):
        raise ValueError(_SIGMA)
    rows = np.minimum(np.arange(m) + a, m - 1) - np.maximum(np.arange(m) - a, 0) + 1
    cols = np.minimum(np.arange(n) + b, n - 1) - np.maximum(np.arange(n) - b, 0) + 1
    pairs = int(rows.sum()) * int(cols.sum())
    if pairs > _INT32_MAX:
        raise ValueError(
            f"a {m}-by-{n} image at radius ({a}, {b}) has {pairs:,} pairs, more than 2^31 - 1: "
            f"use a smaller radius or a smaller image")
    if edges is None:
        e = edge_map(image)
    else:
        e = np.asarray(edges)
        if e.shape != (m, n) or e.dtype.kind not in "biuf":
            raise ValueError(_EDGES)
    index, start = boxreach((a, b), (m, n), order=order)
    weight = pathpeak(e, index, start, order=order)
    _core.exp_of_quotient(weight, -float(sigma))
    return packsym(index, start, weight)


def segment(image, k, radius=5, sigma=0.04, *, edges=None, iterations=100, tol=1e-6, seed=0):
    """Spectral segmentation of an image into k segments (pixelsegment).

    The affinity matrix W (``affinity``) is normalised to ``D^-1/2 W D^-1/2`` by symscale (D
    the degrees), its k leading eigenvectors V come from ``scipy.sparse.linalg.eigsh`` (to
    ``tol``, from a start drawn with ``seed``), and the rows of ``D^-1/2 V``, scaled to length
    1, are clustered by k-means (centroids from farthest-point starts, updated with groupsum)
    for at most ``iterations`` rounds. A smaller sigma separates weaker edges; eigsh takes
    longer as more near-isolated patches appear.

    Returns an int array (M, N) of segment numbers 0 to k-1.
    """
    shape = _shape(image)
    m, n = shape[:2]
    if not (isinstance(k, (int, np.integer)) and 1 <= k < m * n):
        raise ValueError(_SEGMENTS)
    if not (isinstance(iterations, (int, float, np.integer, np.floating)) and iterations >= 1):
        raise ValueError(_ITERATIONS)
    normalised, degrees = symscale(affinity(image, radius, sigma, edges=edges, order="C"),
                                   degrees=True)
    start = np.random.default_rng(seed).random(m * n)
    values, vectors = sla.eigsh(normalised, k=k, which="LA", v0=start, ncv=max(2 * k + 1, 20),
                                tol=tol, maxiter=5000)
    x = vectors[:, np.argsort(-values, kind="stable")] / np.sqrt(degrees)[:, np.newaxis]
    x /= np.maximum(np.sqrt((x * x).sum(axis=1)), np.finfo(float).eps)[:, np.newaxis]
    return _kmeans(x, k, int(iterations)).reshape(m, n)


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
