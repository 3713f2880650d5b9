"""pixelgraph.sidescale: the module's example (real and complex), the kept pattern, index
widths and formats, broken layouts, and every refusal with its text and type."""
import numpy as np
import pytest
import scipy.sparse as sp
from conftest import raises_text, same_bits

import pixelgraph as pg
from pixelgraph import _core

T = _core.texts["sidescale"]
S = sp.csc_array(np.array([[1.0, 0], [2, 3]]))


@pytest.mark.parametrize(
    "rows, cols, real, imag",
    [
        ([10, 100], [2, 5], [20, 400, 1500], [20, 0, -500]),
        ([10, 100], None, [10, 200, 300], [10, 0, -100]),
        (None, [2, 5], [2, 4, 15], [2, 0, -5]),
        (None, None, [1, 2, 3], [1, 0, -1]),
        (np.array([[10], [100]]), np.array([[2, 5]]), [20, 400, 1500], [20, 0, -500]),
        (np.zeros((0, 2)), [], [1, 2, 3], [1, 0, -1]),  # empty factors leave sides unscaled
    ],
)
def test_worked_example(rows, cols, real, imag):
    r = pg.sidescale(S, rows, cols)
    assert isinstance(r, sp.csc_array) and r.shape == (2, 2)
    assert r.indptr.tolist() == [0, 2, 3] and r.indices.tolist() == [0, 1, 1]
    assert r.data.tolist() == real
    c = pg.sidescale(sp.csc_array((np.array([1 + 1j, 2, 3 - 1j]), S.indices, S.indptr)), rows,
                     cols)
    assert c.dtype == np.complex128
    assert c.data.real.tolist() == real and c.data.imag.tolist() == imag


def test_rounding_order_and_stored_zeros(rng):
    m, n = 40, 30
    s = sp.random(m, n, 0.2, format="csc", random_state=1) * 1e10
    r, c = rng.normal(size=m), rng.normal(size=n)
    r[3] = 0
    got = pg.sidescale(s, r, c)
    coo = s.tocoo()
    want = (r[coo.row] * coo.data) * c[coo.col]  # row factor first
    assert same_bits(got.data, want)
    assert got.nnz == s.nnz  # entries scaled to zero stay stored
    assert not np.shares_memory(got.indices, s.indices)


def test_index_widths_formats_and_types(rng):
    s = sp.random(20, 15, 0.3, format="csc", random_state=2)
    r, c = rng.normal(size=20), rng.normal(size=15)
    want = pg.sidescale(s, r, c)
    wide = sp.csc_matrix(s)  # with int64 indices, which scipy makes only for large matrices
    wide.indices, wide.indptr = s.indices.astype(np.int64), s.indptr.astype(np.int64)
    for variant in [wide, s.tocsr(), s.tocoo(), sp.csc_matrix(s)]:
        got = pg.sidescale(variant, r, c)
        assert np.array_equal(got.toarray(), want.toarray()) and same_bits(got.data, want.data)
    got = pg.sidescale(s.astype(np.float32), r, c)
    assert same_bits(got.data, pg.sidescale(s.astype(np.float32).astype(float), r, c).data)
    assert same_bits(pg.sidescale(s, r.astype(np.float32), c).data,
                     pg.sidescale(s, r.astype(np.float32).astype(float), c).data)


def stored_as(s, data, indices, indptr):
    """A csc_array holding the given arrays as they are (scipy keeps views, strided ones too)."""
    a = sp.csc_array(s.shape)
    a.data, a.indices, a.indptr = data, indices, indptr
    return a


def layouts(s):
    """The matrix s (int32 indices) stored in ways scipy accepts: strided views of data and
    indices, and index arrays of two widths."""
    spread = np.zeros((2, s.nnz), s.data.dtype)
    spread[0] = s.data
    wide_rows = np.zeros((s.nnz, 2), np.int32)
    wide_rows[:, 0] = s.indices
    return [
        stored_as(s, spread[0, :], wide_rows[:, 0], s.indptr),
        stored_as(s, np.repeat(s.data, 2)[::2], s.indices, s.indptr),
        stored_as(s, s.data, s.indices.astype(np.int64), s.indptr),
        stored_as(s, s.data, s.indices, s.indptr.astype(np.int64)),
        stored_as(s, s.data, np.repeat(s.indices.astype(np.int64), 2)[::2], s.indptr),
    ]


def test_strided_views_and_mixed_index_widths(rng):
    s = sp.random(20, 15, 0.3, format="csc", random_state=4)
    r, c = rng.normal(size=20), rng.normal(size=15)
    want = pg.sidescale(s, r, c)
    for variant in layouts(s):
        got = pg.sidescale(variant, r, c)
        assert np.array_equal(got.indptr, want.indptr)
        assert np.array_equal(got.indices, want.indices) and same_bits(got.data, want.data)
    z = (s * (1 + 2j)).tocsc()
    for variant in layouts(z):
        assert same_bits(pg.sidescale(variant, r, c).data, pg.sidescale(z, r, c).data)
    sym = sp.random(15, 15, 0.3, format="csc", random_state=5)
    sym = (sym + sym.T).tocsc()
    want_a, want_d = pg.symscale(sym, degrees=True)
    for variant in layouts(sym):
        a, d = pg.symscale(variant, degrees=True)
        assert np.array_equal(a.indices, want_a.indices) and same_bits(a.data, want_a.data)
        assert same_bits(d, want_d)


def test_empty_and_edge_shapes():
    assert pg.sidescale(sp.csc_array((3, 4)), np.ones(3), np.ones(4)).indptr.tolist() == [0] * 5
    assert pg.sidescale(sp.csc_array((3, 0)), [1, 2, 3], None).shape == (3, 0)
    assert pg.sidescale(sp.csc_array((0, 2)), None, [1, 2]).nnz == 0


def broken(data, indices, indptr, shape):
    """A csc_array whose arrays are set as they are, unchecked."""
    a = sp.csc_array(shape)
    a.data, a.indices, a.indptr = np.asarray(data, float), np.asarray(indices, np.int32), \
        np.asarray(indptr, np.int32)
    return a


@pytest.mark.parametrize(
    "args, exc, text",
    [
        ((np.eye(2), None, None), TypeError, T["kSparse"]),
        ((S, sp.csc_array(np.ones((2, 1))), None), TypeError, T["kFull"]),
        ((S, None, sp.csc_array(np.ones((2, 1)))), TypeError, T["kFull"]),
        ((S, [1], None), ValueError, T["kRowMismatch"]),  # a scalar is not spread over rows
        ((S, [1, 2, 3], [1]), ValueError, T["kRowMismatch"]),  # rows reported first
        ((S, None, np.ones((3, 1))), ValueError, T["kColMismatch"]),
        ((S.astype(object), None, None), TypeError, T["kSDouble"]),
        ((S, np.array([1, 2j]), None), TypeError, T["kFactorDouble"]),
        ((S, None, ["a", "b"]), TypeError, T["kFactorDouble"]),
        ((broken([1, 2, 3], [0, 1, 1], [0, 2, 1], (2, 2)), None, None), ValueError,
         T["kBrokenLayout"]),
        ((broken([1, 2, 3], [0, 1, 1], [0, 2, 4], (2, 2)), None, None), ValueError,
         T["kBrokenLayout"]),
        ((broken([1, 2, 3], [0, 2, 1], [0, 2, 3], (2, 2)), [1, 2], None), ValueError,
         T["kBrokenLayout"]),
        ((broken([1, 2, 3], [0, -1, 1], [0, 2, 3], (2, 2)), [1, 2], None), ValueError,
         T["kBrokenLayout"]),
    ],
)
def test_refusals(args, exc, text):
    with raises_text(exc, text):
        pg.sidescale(*args)


def test_rows_are_only_checked_where_a_row_factor_reads_them():
    s = broken([1, 2, 3], [0, 2, 1], [0, 2, 3], (2, 2))
    assert pg.sidescale(s, None, [2, 5]).indices.tolist() == [0, 2, 1]


def test_binding_refusals():
    with pytest.raises(ValueError, match="factor should be a vector"):
        pg.sidescale(sp.csc_array(np.ones((2, 3))), None, np.ones((2, 3)))
