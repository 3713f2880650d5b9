"""pixelgraph.packsym and symscale: the modules' examples, Octave's arithmetic bit for bit,
symmetry bit for bit, the degrees, and every refusal with its text and type."""
import numpy as np
import pytest
import scipy.sparse as sp
from conftest import raises_text, same_bits, same_sparse

import pixelgraph as pg
from pixelgraph import _core

TP = _core.texts["packsym"]
TS = _core.texts["symscale"]
ROWS = np.array([0, 2, 1, 2], np.uint32)
STARTS = np.array([0, 2, 2, 4], np.uint32)


def random_pattern(rng, p, density):
    """A pattern that is not its own transpose, with values of every sign and a few zeros."""
    w = sp.random(p, p, density, format="csc", random_state=rng.integers(1 << 30))
    w.data = rng.normal(size=w.nnz) * 10.0 ** rng.integers(-5, 5, w.nnz)
    w.data[rng.random(w.nnz) < 0.05] = 0.0
    w.sort_indices()
    return w.indices.astype(np.int32), w.indptr.astype(np.int32), w.data


def test_packsym_examples():
    s = pg.packsym(ROWS, STARTS, [0.5, 1.5, 2, 3])
    assert isinstance(s, sp.csc_array) and s.indices.dtype == np.int32
    assert s.toarray().tolist() == [[0.5, 0, 0.75], [0, 0, 1], [0.75, 1, 3]] and s.nnz == 6
    index, start = pg.boxreach(1, (3, 2))
    s = pg.packsym(index, start, index + 1.0)  # a symmetric pattern is kept
    assert np.array_equal(s.indices, index) and np.array_equal(s.indptr, start)
    assert not np.shares_memory(s.indices, index)


def test_packsym_is_octaves_sum_and_symmetric(rng):
    for p, density in [(50, 0.1), (200, 0.02), (1, 1.0)]:
        index, start, values = random_pattern(rng, p, density)
        s = pg.packsym(index, start, values)
        w = pg.packcols(index, start, values, p)
        want = (w + w.T) / 2
        assert same_bits(s.toarray(), want.toarray())
        assert same_sparse(s, sp.csc_array(s.T))  # symmetric bit for bit, storage included
        # every entry of the union of the pattern and its transpose stays stored, zeros too
        ones = sp.csc_array((np.ones(len(index)), index, start), shape=(p, p))
        assert s.nnz == (ones + ones.T).nnz


@pytest.mark.parametrize(
    "args, exc, text",
    [
        ((ROWS.astype(float), STARTS, [1, 2, 3, 4]), TypeError, TP["kRowIndexClass"]),
        ((ROWS, STARTS.astype(np.int64), [1, 2, 3, 4]), TypeError, TP["kColStartClass"]),
        ((ROWS, STARTS, np.ones(4, complex)), TypeError, TP["kValuesClass"]),
        ((ROWS, np.zeros(0, np.int32), [1, 2, 3, 4]), ValueError, TP["kNoColumnStart"]),
        ((ROWS, STARTS, [1, 2, 3]), ValueError, TP["kMismatch"]),
        ((ROWS, np.array([0, 2, 1, 4], np.uint32), [1, 2, 3, 4]), ValueError,
         TP["kColStartBroken"]),
        ((np.array([0, 3, 1, 2], np.uint32), STARTS, [1, 2, 3, 4]), ValueError,
         TP["kRowOutOfRange"]),
        ((np.array([2, 0, 1, 2], np.uint32), STARTS, [1, 2, 3, 4]), ValueError,
         TP["kRowsNotAscending"]),
    ],
)
def test_packsym_refusals(args, exc, text):
    with raises_text(exc, text):
        pg.packsym(*args)


def test_symscale_factors_first_and_degrees(rng):
    index, start, values = random_pattern(rng, 120, 0.05)
    w = pg.packsym(index, start, values)
    s = rng.normal(size=120)
    a, d = pg.symscale(w, s, degrees=True)
    coo = w.tocoo()
    assert same_bits(sp.csc_array(a).tocoo().data, (s[coo.row] * s[coo.col]) * coo.data)
    assert same_sparse(a, sp.csc_array(a.T))
    assert same_bits(d, w @ np.ones(120))
    assert np.array_equal(a.indices, w.indices) and a.nnz == w.nnz
    assert same_sparse(pg.symscale(w, s.reshape(1, -1)), a)


def test_symscale_normalises():
    w = sp.csc_array(np.array([[0, 2.0, 0], [2, 0, 0], [0, 0, 0]]))
    a, d = pg.symscale(w, degrees=True)
    assert d.tolist() == [2, 2, 0]
    f = np.array([1 / np.sqrt(2), 1 / np.sqrt(2), 0.0])  # 0 for a degree of 0
    assert same_bits(a.toarray(), (f[:, None] * f[None, :]) * w.toarray())
    assert same_sparse(pg.symscale(w), a)
    wide = sp.csc_matrix(w)
    wide.indices, wide.indptr = w.indices.astype(np.int64), w.indptr.astype(np.int64)
    got = pg.symscale(wide)
    assert same_bits(got.data, a.data) and np.array_equal(got.indices, a.indices)
    assert same_bits(pg.symscale(w.tocsr()).toarray(), a.toarray())


def broken(shape):
    a = sp.csc_array(shape)
    a.data, a.indices, a.indptr = np.ones(2), np.array([0, 5], np.int32), np.array(
        [0, 1, 2], np.int32)
    return a


@pytest.mark.parametrize(
    "args, kwargs, exc, text",
    [
        ((np.eye(2),), {}, TypeError, TS["kSparse"]),
        ((sp.csc_array(np.eye(2) * 1j),), {}, TypeError, TS["kRealDouble"]),
        ((sp.csc_array(np.ones((2, 3))),), {}, ValueError, TS["kSquare"]),
        ((sp.csc_array(np.eye(2)), np.array([1, 1j])), {}, TypeError, TS["kFactorClass"]),
        ((sp.csc_array(np.eye(2)), sp.csc_array(np.ones((2, 1)))), {}, TypeError,
         TS["kFactorClass"]),
        ((sp.csc_array(np.eye(2)), [1, 2, 3]), {}, ValueError, TS["kFactorLength"]),
        ((broken((2, 2)), [1, 2]), {}, ValueError, TS["kBrokenLayout"]),
        ((broken((2, 2)),), {}, ValueError, TS["kBrokenLayout"]),
        ((sp.csc_array(-np.eye(2)),), {}, ValueError, TS["kBadDegree"]),
        ((sp.csc_array(np.array([[np.inf, 0], [0, 1]])),), {}, ValueError, TS["kBadDegree"]),
    ],
)
def test_symscale_refusals(args, kwargs, exc, text):
    with raises_text(exc, text):
        pg.symscale(*args, **kwargs)


@pytest.mark.parametrize("degrees", ["x", 1, None])
def test_degrees_is_true_or_false(degrees):
    with raises_text(TypeError, "degrees should be True or False"):
        pg.symscale(sp.csc_array(np.eye(2)), degrees=degrees)
