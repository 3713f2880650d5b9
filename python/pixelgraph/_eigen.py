"""The eigen stage of segment: the leading eigenvectors of the normalised pixel graph, from a
coarse-to-fine start refined by a block method over the window operator (_core.WindowGraph),
and the choice of sigma from the spectrum when none is given."""
import os
import sys
import time

import numpy as np
import scipy.sparse.linalg as sla

from . import _core
from ._modules import symscale

# Pixels of the coarsest level, whose eigenvectors Lanczos finds from a random start, and of the
# level on which sigma is chosen.
COARSEST = 16384
# The sigmas tried when none is given, largest first: 0.5 down to about 0.0045 in steps of 1.4.
SIGMAS = tuple(0.5 / 1.4**i for i in range(15))
# A clear gap after the k-th eigenvalue of I - A: the next one at least this many times larger.
GAP = 5.0


class Progress:
    """Prints each stage with its time, as pixelsegment's 'Verbose' does, when on."""

    def __init__(self, on):
        self.on = bool(on)
        self.clock = time.perf_counter()

    def __call__(self, name, text):
        if self.on:
            now = time.perf_counter()
            print(f"  {name:<10} {now - self.clock:7.2f} s  {text}", file=sys.stdout, flush=True)
            self.clock = now

    def restart(self):
        self.clock = time.perf_counter()


class Graph:
    """The normalised matrix A = D^-1/2 W D^-1/2 of an edge map's window graph as an operator:
    ``apply(X)`` is A X for a block X (P rows, pixels numbered column by column), ``factors``
    are D^-1/2. The window operator where it can weigh the graph (a row radius up to 21), else
    the sparse matrix of affinity and symscale."""

    def __init__(self, edges, radius, sigma, threads):
        m, n = edges.shape
        a, b = radius
        self.shape = (m, n)
        if a <= _core.WINDOWGRAPH_MAX_ROW_RADIUS:
            self._window = _core.WindowGraph(np.ravel(edges, order="F"), m, n, a, b, float(sigma),
                                             True, threads)
            self._window.normalise()
            self.factors = self._window.factors
            self.nbytes = self._window.nbytes
            self._sparse = None
        else:
            from ._graph import affinity

            self._window = None
            a_matrix, degrees = symscale(affinity(np.zeros((m, n)), radius, sigma, edges=edges),
                                         degrees=True)
            self._sparse = a_matrix.tocsr()
            self.factors = 1.0 / np.sqrt(degrees)
            self.nbytes = self._sparse.data.nbytes * 3 // 2 + self.factors.nbytes
        self.products = 0

    def apply(self, x):
        self.products += 1
        if self._window is not None:
            return self._window.apply(np.ascontiguousarray(x, dtype=np.float64))
        return self._sparse @ x

    def operator(self):
        p = self.shape[0] * self.shape[1]
        return sla.LinearOperator((p, p), matvec=self.apply, matmat=self.apply, dtype=np.float64)


def pooled(edges):
    """The edge map of half the size (rounded up), each pixel the largest of the 2-by-2 pixels it
    covers: an edge met on the way between two pixels is met between their coarse pixels."""
    m, n = edges.shape
    e = np.pad(edges, ((0, m % 2), (0, n % 2)), mode="edge")
    return np.fmax(np.fmax(e[0::2, 0::2], e[1::2, 0::2]), np.fmax(e[0::2, 1::2], e[1::2, 1::2]))


def levels(edges, coarsest=COARSEST):
    """The edge map and its pooled maps, finest first, down to at most `coarsest` pixels."""
    maps = [edges]
    while maps[-1].size > coarsest and min(maps[-1].shape) >= 4:
        maps.append(pooled(maps[-1]))
    return maps


def _prolonged(vectors, graph, coarse, fine):
    """Vectors of the coarse graph as a start on the fine one: their generalised form D^-1/2 V,
    constant over the 2-by-2 pixels of each coarse pixel, times the fine D^1/2."""
    (mc, nc), (m, n) = coarse.shape, fine.shape
    general = (vectors * coarse.factors[:, np.newaxis]).reshape(mc, nc, -1, order="F")
    up = general[np.arange(m) // 2][:, np.arange(n) // 2]
    return up.reshape(m * n, -1, order="F") / fine.factors[:, np.newaxis]


def choose_sigma(edges, k, radius, threads, seed, progress):
    """The largest of SIGMAS whose graph, on the map pooled to at most COARSEST pixels, shows a
    clear gap after the k-th eigenvalue of I - A (the next one GAP times larger or more): from
    the sigma nearest 0.04 upwards while the gap holds, or downwards until it does; when none has
    one (noise blurs the gap), the largest sigma whose ratio is at least half the largest. Each sigma's eigenvalues come from the block
    iteration started from the last one's vectors."""
    coarse = levels(edges)[-1]
    if k == 1:
        progress("sigma", f"{SIGMAS[0]:.4g} (one segment: any sigma)")
        return SIGMAS[0]
    wanted = min(k + 1, coarse.size - 1)
    vectors = np.random.default_rng(seed).random((coarse.size, min(wanted + 2, coarse.size)))
    ratios = {}

    def ratio(i):
        nonlocal vectors
        graph = Graph(coarse, radius, SIGMAS[i], threads)
        # Eigenvalues err by about the square of the residuals: 1e-4 resolves gaps of 1e-6.
        values, vectors, _ = block_iteration(graph, vectors, vectors.shape[1], 1e-4, threads,
                                             most=2000)
        mu = np.maximum(1.0 - values, 0.0)
        ratios[i] = mu[k] / mu[k - 1] if mu[k - 1] > 0 else np.inf
        return ratios[i]

    i = int(np.argmin([abs(np.log(s / 0.04)) for s in SIGMAS]))
    if ratio(i) >= GAP:
        while i > 0 and ratio(i - 1) >= GAP:
            i -= 1
    else:
        while i + 1 < len(SIGMAS) and ratio(i + 1) < GAP:
            i += 1
        if i + 1 < len(SIGMAS):
            i += 1
        else:  # no clear gap: the largest sigma with at least half the largest ratio
            top = max(ratios.values())
            i = min(j for j in ratios if ratios[j] >= top / 2)
    progress("sigma", f"{SIGMAS[i]:.4g}: eigenvalue {k + 1} of I - A {ratios[i]:.3g} times "
             f"eigenvalue {k} on {coarse.shape[0]}-by-{coarse.shape[1]} pixels "
             f"(tried: {', '.join(f'{SIGMAS[j]:.3g} {ratios[j]:.3g}' for j in sorted(ratios))})")
    return SIGMAS[i]


def _inner(a, b, threads):
    """a.T @ b for tall blocks of one row per pixel, in the kernel's threads (numpy's reference
    BLAS takes several times longer on such blocks)."""
    return _core.block_inner(a, b, threads)


def _times(a, c, threads):
    """a @ c for a tall block a and a small matrix c."""
    return _core.block_times(a, np.ascontiguousarray(c), threads)


def _projection(g, h, wanted):
    """The `wanted` leading eigenpairs of the pencil (h, g) of a block's Gram matrices g = S^T S
    and h = S^T A S, over the directions of S that g does not find dependent."""
    d = 1.0 / np.sqrt(np.maximum(np.diag(g), np.finfo(float).tiny))
    g, h = g * d * d[:, np.newaxis], h * d * d[:, np.newaxis]
    gv, gu = np.linalg.eigh((g + g.T) / 2)
    kept = gv > 1e-12 * gv[-1]
    t = gu[:, kept] / np.sqrt(gv[kept])
    values, y = np.linalg.eigh(t.T @ ((h + h.T) / 2) @ t)
    order = np.argsort(-values, kind="stable")[:wanted]
    return values[order], (t @ y[:, order]) * d[:, np.newaxis]


def block_iteration(graph, start, k, tol, threads, *, most=1000):
    """The k leading eigenpairs of A, largest first, from a start block of k or more columns
    (more speed the k-th up): LOBPCG without a preconditioner, each step the Rayleigh-Ritz
    projection on the block, its residuals and the step before (their Gram matrices made
    orthonormal in the small space), until the residual norms of the first k unit vectors are
    at most tol or `most` products have been applied. Returns the values, the vectors and their
    residual norms."""
    b = start.shape[1]
    ax = graph.apply(start)
    values, c = _projection(_inner(start, start, threads), _inner(start, ax, threads), b)
    x, ax = _times(start, c, threads), _times(ax, c, threads)
    p = ap = None
    while True:
        r = ax - x * values
        norms = np.sqrt((r * r).sum(axis=0))
        if norms[:k].max() <= tol or graph.products >= most:
            return values[:k], x[:, :k], norms[:k]
        r /= np.maximum(norms, np.finfo(float).tiny)
        ar = graph.apply(r)
        s = np.hstack([x, r] if p is None else [x, r, p])
        a_s = np.hstack([ax, ar] if p is None else [ax, ar, ap])
        del r, ar
        values, c = _projection(_inner(s, s, threads), _inner(s, a_s, threads), b)
        # The new block, and the step to it: its part along the residuals and the last step.
        both = np.hstack([c, np.vstack([np.zeros((b, b)), c[b:]])])
        xp = _times(s, both, threads)
        del s
        x, p = xp[:, :b], xp[:, b:]
        axp = _times(a_s, both, threads)
        del a_s
        ax, ap = axp[:, :b], axp[:, b:]
        # Each step scaled to unit columns, so that its Gram matrix stays well scaled.
        scale = 1.0 / np.maximum(np.sqrt((p * p).sum(axis=0)), np.finfo(float).tiny)
        p, ap = p * scale, ap * scale
        x, ax = np.ascontiguousarray(x), np.ascontiguousarray(ax)


def leading_vectors(edges, k, radius, sigma, *, tol, seed, threads, progress):
    """The k leading eigenvectors of the normalised graph of the edge map (pixels column by
    column) and their eigenvalues, largest first, and the factors D^-1/2."""
    maps = levels(edges)
    block = k + max(2, k // 2)  # columns beyond k speed the k-th up
    coarse = Graph(maps[-1], radius, sigma, threads)
    m, n = maps[-1].shape
    count = min(block, m * n - 1)
    try:  # Lanczos from a random start, and the block iteration from where it stopped
        values, start = sla.eigsh(coarse.operator(), k=count, which="LA",
                                  v0=np.random.default_rng(seed).random(m * n),
                                  ncv=min(m * n, max(4 * count, 40)), tol=tol / 10, maxiter=300)
    except sla.ArpackNoConvergence as stopped:
        start = stopped.eigenvectors
        if start.shape[1] < count:
            start = np.hstack([start, np.random.default_rng(seed).random(
                (m * n, count - start.shape[1]))])
    values, vectors, residual = block_iteration(coarse, start, count,
                                                tol if len(maps) == 1 else tol / 10, threads,
                                                most=coarse.products + 2000)
    progress("coarsest", f"{m}-by-{n} pixels, {coarse.products} products from a random start, "
             f"eigenvalues {values[0]:.4g} to {values[min(k, len(values)) - 1]:.4g}, residuals "
             f"at most {residual.max():.2g}")
    if len(maps) == 1:
        return values[:k], vectors[:, :k], coarse.factors
    for level in range(len(maps) - 2, -1, -1):
        graph = Graph(maps[level], radius, sigma, threads)
        start = _prolonged(vectors, graph, coarse, graph)
        del coarse, vectors
        m, n = maps[level].shape
        progress("graph", f"{m}-by-{n} pixels, {graph.nbytes / 2**20:.0f} MiB")
        # The finest level to the tolerance asked for, the others to ten times it.
        values, vectors, residual = block_iteration(graph, start, block if level else k,
                                                    tol if level == 0 else 10 * tol, threads)
        progress("lobpcg", f"{graph.products} products of {start.shape[1]} vectors, "
                 f"eigenvalues {values[0]:.4g} to {values[min(k, len(values)) - 1]:.4g}, "
                 f"residuals at most {residual.max():.2g}")
        coarse = graph
    return values[:k], vectors[:, :k], coarse.factors


def default_threads():
    return max(1, len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity")
               else (os.cpu_count() or 1))
