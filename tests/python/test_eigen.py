"""The eigen stage of pixelgraph.segment: the window operator against the sparse matrix it stands
for, the block iteration against Lanczos, the choice of sigma, and the regions of scenes of known
regions at the defaults."""
import numpy as np
import pytest
import scipy.sparse.linalg as sla
from conftest import same_bits
from scenes import NAMES, in_region, scene

import pixelgraph as pg
from pixelgraph import _core, _eigen


def window_pairs(m, n, a, b):
    """(p, o, q) of every forward offset o of pixel p whose partner q lies in the grid."""
    side = 2 * a + 1
    for p in range(m * n):
        for o in range(a + b * side):
            dr, dc = (o + 1, 0) if o < a else ((o - a) % side - a, 1 + (o - a) // side)
            r, c = p % m + dr, p // m + dc
            if 0 <= r < m and c < n:
                yield p, o, r + m * c


@pytest.mark.parametrize("m, n, radius, threads", [(23, 31, (5, 5), 2), (9, 40, (2, 4), 1),
                                                   (40, 3, (3, 1), 2)])
def test_window_graph_is_the_sparse_graph(m, n, radius, threads):
    rng = np.random.default_rng(m)
    image = rng.random((m, n, 3))
    edges = pg.edge_map(image)
    w = pg.affinity(image, radius, 0.05, edges=edges).toarray()
    a_matrix, degrees = pg.symscale(pg.affinity(image, radius, 0.05, edges=edges), degrees=True)
    g = _core.WindowGraph(np.ravel(edges, order="F"), m, n, *radius, 0.05, False, threads)
    weights = g.weights
    pairs = list(window_pairs(m, n, *radius))
    p, o, q = np.array(pairs).T
    assert same_bits(weights[p, o], w[q, p])  # pixelaffinity's stored entries, bit for bit
    assert 2 * len(pairs) + m * n == np.count_nonzero(w)
    others = np.ones(weights.shape, bool)
    others[p, o] = False
    assert np.all(weights[others] == 0)
    assert same_bits(g.degrees, degrees) and same_bits(g.factors, 1 / np.sqrt(degrees))
    x = rng.standard_normal((m * n, 5))
    y = g.apply(x)
    assert np.abs(y - a_matrix @ x).max() < 1e-13
    # single-precision weights: the same matrix to their rounding
    single = _core.WindowGraph(np.ravel(edges, order="F"), m, n, *radius, 0.05, True, 1)
    assert single.weights.dtype == np.float32
    assert np.abs(single.apply(x) - y).max() < 1e-6
    assert np.abs(single.apply(x[:, 0]) - y[:, 0]).max() < 1e-6


def test_block_products_are_numpys():
    rng = np.random.default_rng(1)
    a, b, c = rng.random((5000, 7)), rng.random((5000, 11)), rng.random((7, 3))
    for threads in (1, 2):
        assert np.allclose(_core.block_inner(a, b, threads), a.T @ b, rtol=1e-13)
        assert np.allclose(_core.block_times(a, c, threads), a @ c, rtol=1e-13)


def test_block_iteration_finds_lanczos_eigenpairs():
    image, _, k = scene("five", 48, 56)
    graph = _eigen.Graph(pg.edge_map(image), (4, 4), 0.02, 2)
    start = np.random.default_rng(0).random((48 * 56, k + 2))
    values, vectors, residual = _eigen.block_iteration(graph, start, k, 1e-6, 2)
    want = np.sort(sla.eigsh(graph.operator(), k=k, which="LA", tol=1e-10)[0])[::-1]
    assert residual.max() <= 1e-6 and np.allclose(values, want, atol=1e-10)
    assert np.allclose(vectors.T @ vectors, np.eye(k), atol=1e-10)
    assert np.abs(graph.apply(vectors) - vectors * values).max() <= 1e-6


def test_pooled_edges_keep_the_strongest_of_each_square():
    e = np.arange(35.0).reshape(5, 7)
    e[1, 1] = np.nan
    p = _eigen.pooled(e)
    assert p.shape == (3, 4)
    assert p[0, 0] == 7 and p[2, 3] == 34 and p[1, 0] == 22
    assert [x.shape for x in _eigen.levels(np.zeros((300, 200)))] == [(300, 200), (150, 100)]


@pytest.mark.parametrize("name", NAMES)
def test_scenes_at_the_defaults(name):
    image, truth, k = scene(name, 96, 128)
    labels, sigma = pg.segment(image, k, return_sigma=True)
    assert labels.shape == truth.shape and labels.dtype.kind == "i"
    assert in_region(labels, truth, k) >= 0.98, sigma


def test_larger_images_go_coarse_to_fine(capsys):
    # 40,000 pixels: the edge map pooled to 100-by-100 pixels for Lanczos, then refined.
    image, truth, k = scene("colour", 160, 250)
    labels = pg.segment(image, k, sigma=0.02, verbose=True)
    assert in_region(labels, truth, k) >= 0.98
    text = capsys.readouterr().out
    for stage in ("segment: 160-by-250 pixels, 3 channel(s)", "edges", "coarsest  ", "80-by-125",
                  "graph", "160-by-250 pixels", "lobpcg", "k-means"):
        assert stage in text, stage


def test_sigma_given_is_used_and_a_chosen_one_reported(capsys):
    image, truth, k = scene("shapes", 60, 80)
    labels, sigma = pg.segment(image, k, sigma=0.02, return_sigma=True)
    assert sigma == 0.02 and np.array_equal(labels, pg.segment(image, k, sigma=0.02))
    labels, sigma = pg.segment(image, k, return_sigma=True, verbose=True)
    assert sigma in _eigen.SIGMAS
    assert f"\n  sigma {' ' * 6}" in capsys.readouterr().out
    assert pg.segment(image, 1, return_sigma=True)[1] == _eigen.SIGMAS[0]


def test_quiet_by_default(capsys):
    pg.segment(scene("shapes", 30, 40)[0], 3, sigma=0.03)
    assert capsys.readouterr().out == ""


def test_row_radius_beyond_the_window_operator_uses_the_sparse_matrix():
    image, truth, k = scene("background", 30, 36)
    labels = pg.segment(image, k, radius=(22, 2), sigma=0.05)
    assert in_region(labels, truth, k) >= 0.98


@pytest.mark.parametrize("call, text", [
    (lambda: pg.segment(np.ones((4, 4)), 2, sigma=-1), "sigma should be"),
    (lambda: pg.segment(np.ones((4, 4)), 2, tol=0), "tol should be"),
    (lambda: pg.segment(np.ones((4, 4)), 2, edges=np.ones((4, 5))), "edges should be"),
])
def test_refusals(call, text):
    with pytest.raises(ValueError, match=text):
        call()
