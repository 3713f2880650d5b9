"""From an image to its pixel graph and its segments, over the modules' kernels."""
import numpy as np
import scipy.ndimage as ndi
import scipy.sparse.linalg as sla

from ._modules import _INT32_MAX, boxreach, groupsum, packsym, pathpeak, symscale

_IMAGE = "image should be M-by-N or M-by-N-by-C, of real numbers, with at least one pixel"
_EDGES = "edges should be an M-by-N array of real numbers, the image's rows and columns"
_SIGMA = "sigma should be a positive number"
_SEGMENTS = "k should be a whole number from 1 to the number of pixels less one"


def _image(image):
    a = np.asarray(image)
    if a.ndim not in (2, 3) or a.dtype.kind not in "biuf" or a.size == 0:
        raise ValueError(_IMAGE)
    return a.astype(np.float64, copy=False)


def edge_map(image):
    """The edge strength of an image, from 0 to 1.

    Every channel is smoothed with the kernel [1 2 1]' [1 2 1] / 16, then its Sobel gradient
    magnitude is taken (borders replicated, so that the image's border is no edge); the map
    is the largest magnitude over the channels, divided by its maximum.
    """
    a = _image(image)
    channels = a[:, :, np.newaxis] if a.ndim == 2 else a
    smooth = np.outer([1.0, 2.0, 1.0], [1.0, 2.0, 1.0]) / 16
    sobel = np.outer([1.0, 2.0, 1.0], [1.0, 0.0, -1.0]) / 4
    edges = np.zeros(a.shape[:2])
    for c in range(channels.shape[2]):
        ch = ndi.correlate(channels[:, :, c], smooth, mode="nearest")
        gx = ndi.correlate(ch, sobel, mode="nearest")
        gy = ndi.correlate(ch, sobel.T, mode="nearest")
        np.maximum(edges, np.hypot(gx, gy), out=edges)
    # What rounding leaves of a flat patch is no edge.
    edges[edges <= 1e-12 * np.abs(a).max()] = 0
    top = edges.max()
    return edges / top if top > 0 else edges


def affinity(image, radius=5, sigma=0.03, *, edges=None, order="F"):
    """The symmetric affinity matrix of an image's pixels within a window.

    Pixels p and q within ``radius`` rows and columns of each other are joined by
    ``exp(-w / sigma)``, where w is pathpeak's weight on the edge map (half the strongest edge
    met on the straight path from one to the other), averaged over the two directions by
    packsym: ``W = (A + A.T) / 2``, symmetric bit for bit. A pixel is joined to itself by 1.

    Parameters
    ----------
    image : array (M, N) or (M, N, C)
        Grey or colour, any real type.
    radius : int or (row_radius, col_radius)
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
    shape = np.shape(image)
    if len(shape) not in (2, 3):
        raise ValueError(_IMAGE)
    m, n = shape[:2]
    if not (isinstance(sigma, (int, float, np.number)) and sigma > 0):
        raise ValueError(_SIGMA)
    rows, cols = (radius, radius) if np.ndim(radius) == 0 else tuple(radius)[:2]
    window = min(2 * int(rows) + 1, m) * min(2 * int(cols) + 1, n)
    if window * m * n > _INT32_MAX:
        raise ValueError(
            f"a graph of about {window * m * n:,} pairs ({m}-by-{n} pixels, windows of "
            f"{window}) is beyond 2^31 - 1: take a smaller radius or a smaller image")
    a = _image(image)
    e = edge_map(a) if edges is None else np.asarray(edges)
    if e.shape != (m, n) or e.dtype.kind not in "biuf":
        raise ValueError(_EDGES)
    index, start = boxreach(radius, (m, n), order=order)
    weight = pathpeak(e, index, start, order=order)
    np.divide(weight, -sigma, out=weight)
    np.exp(weight, out=weight)
    return packsym(index, start, weight)


def segment(image, k, radius=5, sigma=0.03, *, edges=None, iterations=100, seed=0):
    """Spectral segmentation of an image into k segments.

    The affinity matrix W (``affinity``) is normalised to ``D^-1/2 W D^-1/2`` by symscale (D
    the degrees), its k leading eigenvectors V come from ``scipy.sparse.linalg.eigsh``, and the
    rows of V scaled to length 1 (those of ``D^-1/2 V`` give the same) are clustered by k-means
    (centroids from farthest-point starts, updated with groupsum) for at most ``iterations``
    rounds. A smaller
    sigma separates weaker edges; eigsh takes longer as more near-isolated patches appear.

    Returns an int array (M, N) of segment numbers 0 to k-1.
    """
    a = _image(image)
    m, n = a.shape[:2]
    if not (isinstance(k, (int, np.integer)) and 1 <= k < m * n):
        raise ValueError(_SEGMENTS)
    normalised = symscale(affinity(a, radius, sigma, edges=edges, order="C"))
    start = np.random.default_rng(seed).random(m * n)
    _, vectors = sla.eigsh(normalised, k=k, which="LA", v0=start, ncv=max(4 * k, 32), tol=1e-6,
                           maxiter=5000)
    x = vectors[:, ::-1]
    x /= np.maximum(np.linalg.norm(x, axis=1), np.finfo(float).eps)[:, np.newaxis]
    return _kmeans(x, k, iterations).reshape(m, n)


def _kmeans(x, k, iterations):
    """Segment numbers 0 to k-1 of the rows of x."""
    centres = np.empty((k, x.shape[1]))
    centres[0] = x[0]
    dist = ((x - centres[0]) ** 2).sum(axis=1)
    for c in range(1, k):  # farthest-point starts: the same segments on every run
        centres[c] = x[np.argmax(dist)]
        np.minimum(dist, ((x - centres[c]) ** 2).sum(axis=1), out=dist)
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
        filled = counts > 0
        centres[filled] = sums[filled] / counts[filled, np.newaxis]
    return labels
