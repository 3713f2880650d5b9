"""pixelgraph.affinity and segment: a symmetric graph of the documented affinities, and the
regions of a synthetic image recovered."""
import itertools
import math

import numpy as np
import pytest
import scipy.sparse as sp
from conftest import same_bits

import pixelgraph as pg


def shapes(m=60, n=80, noise=0.05, seed=5):
    """Three flat regions (background, a disc, a bar) with noise, and their true labels."""
    rows, cols = np.mgrid[0:m, 0:n]
    truth = np.zeros((m, n), int)
    truth[(rows - 22) ** 2 + (cols - 24) ** 2 < 12**2] = 1
    truth[36:48, 40:68] = 2
    image = np.array([0.2, 0.8, 0.5])[truth]
    image = image + np.random.default_rng(seed).normal(0, noise, (m, n))
    return image, truth


def test_affinity_is_symmetric_and_documented():
    image, _ = shapes(20, 24)
    w = pg.affinity(image, radius=3, sigma=0.1)
    assert isinstance(w, sp.csc_array) and w.shape == (480, 480)
    assert (w != w.T).nnz == 0
    assert np.all(w.diagonal() == 1)
    index, start = pg.boxreach(3, image.shape)
    weights = pg.pathpeak(pg.edge_map(image), index, start)
    a = pg.packcols(index, start, np.array([math.exp(x / -0.1) for x in weights]), 480)
    assert same_bits(w.toarray(), ((a + a.T) / 2).toarray())
    # the same graph with pixels numbered row by row
    c = pg.affinity(image, radius=3, sigma=0.1, order="C")
    perm = np.arange(480).reshape(20, 24).ravel(order="F")  # F number -> C number
    assert same_bits(c.toarray()[np.ix_(perm, perm)], w.toarray())


def test_edge_map_has_no_border_edge():
    flat = np.full((10, 12, 3), 0.7)
    assert np.all(pg.edge_map(flat) == 0)
    step = np.zeros((10, 12))
    step[:, 6:] = 1
    e = pg.edge_map(step)
    assert e.max() == 1 and np.all(e[:, :4] == 0) and np.all(e[:, 8:] == 0)


def agreement(labels, truth):
    """The share of pixels whose segment is their region, under the best matching of the two."""
    k = truth.max() + 1
    return max(np.mean(np.array(p)[labels] == truth) for p in itertools.permutations(range(k)))


def test_segment_recovers_the_regions():
    # Sobel's gradient of noise 0.05 reaches some 0.1 of the disc's edge: sigma 0.02 keeps the
    # regions whole (for every noise drawn; 0.03 does for few).
    image, truth = shapes()
    labels = pg.segment(image, 3, radius=4, sigma=0.02)
    assert labels.shape == truth.shape and agreement(labels, truth) >= 0.98
    assert np.array_equal(pg.segment(image, 3, radius=4, sigma=0.02), labels)  # every run alike
    colour = np.stack([image, 1 - image, image**2], axis=2)
    assert agreement(pg.segment(colour, 3, radius=4, sigma=0.02), truth) >= 0.98


def test_segment_finds_a_faint_square_away_from_the_border():
    image = np.full((64, 64), 0.5)
    image[24:40, 24:40] = 0.6
    labels = pg.segment(image, 2, radius=3)
    square = np.zeros((64, 64), bool)
    square[24:40, 24:40] = True
    assert len(np.unique(labels[square])) == 1
    assert not np.any(labels[~square] == labels[30, 30])


@pytest.mark.parametrize(
    "call, text",
    [
        (lambda: pg.affinity(np.ones(5)), "image should be"),
        (lambda: pg.affinity(np.array([300, 200])), "image should be"),
        (lambda: pg.affinity(np.ones((1, 5))), "image should be"),
        (lambda: pg.affinity(np.ones((4, 4)), radius=1.5), "radius should be"),
        (lambda: pg.affinity(np.ones((4, 4)), radius=(1, 2, 3)), "radius should be"),
        (lambda: pg.affinity(np.ones((4, 4), complex)), "image should be"),
        (lambda: pg.affinity(np.ones((4, 4)), sigma=0), "sigma should be"),
        (lambda: pg.affinity(np.ones((4, 4)), edges=np.ones((4, 5))), "edges should be"),
        (lambda: pg.affinity(np.broadcast_to(np.uint8(1), (20000, 20000)), radius=10),
         "more than 2\\^31 - 1"),
        (lambda: pg.segment(np.ones((4, 4)), 16), "k should be"),
        (lambda: pg.segment(np.ones((4, 4)), 0), "k should be"),
        (lambda: pg.segment(np.ones((4, 4)), 2, iterations=0), "iterations should be"),
        # numbers no float holds, and what is no number
        (lambda: pg.affinity(np.ones((4, 4)), sigma=2**1024), "sigma should be"),
        (lambda: pg.affinity(np.ones((4, 4)), sigma=True), "sigma should be"),
        (lambda: pg.affinity(np.ones((4, 4)), sigma="1"), "sigma should be"),
        (lambda: pg.segment(np.ones((4, 4)), True), "k should be"),
        (lambda: pg.segment(np.ones((4, 4)), 2, iterations=float("inf")), "iterations should be"),
        (lambda: pg.segment(np.ones((4, 4)), 2, iterations=float("nan")), "iterations should be"),
        (lambda: pg.segment(np.ones((4, 4)), 2, iterations=True), "iterations should be"),
        (lambda: pg.segment(np.ones((4, 4)), 2, tol=float("nan")), "tol should be"),
        (lambda: pg.segment(np.ones((4, 4)), 2, tol=-1e-6), "tol should be"),
        (lambda: pg.segment(np.ones((4, 4)), 2, tol="small"), "tol should be"),
        (lambda: pg.segment(np.ones((4, 4)), 2, seed=-1), "seed should be"),
        (lambda: pg.segment(np.ones((4, 4)), 2, seed=1.5), "seed should be"),
        (lambda: pg.segment(np.ones((4, 4)), 2, seed="x"), "seed should be"),
        # values without an edge strength
        (lambda: pg.segment(np.full((20, 20), np.nan), 2), "image holds NaN or Inf values"),
        (lambda: pg.affinity(np.array([[1, 2], [np.inf, 4]])), "image holds NaN or Inf values"),
        (lambda: pg.affinity(np.dstack([np.ones((3, 3)), np.full((3, 3), -np.inf)])),
         "image holds NaN or Inf values"),
        (lambda: pg.affinity(np.ones((2, 2)), edges=np.array([[0, np.nan], [0, 0]])),
         "edges holds NaN or Inf values"),
    ],
)
def test_refusals(call, text):
    with pytest.raises(ValueError, match=text):
        call()


def test_an_image_with_nan_is_weighed_by_the_edges_given():
    w = pg.affinity(np.full((3, 3), np.nan), radius=1, edges=np.zeros((3, 3)))
    assert w[0, 1] == 1
