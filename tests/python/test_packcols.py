"""pixelgraph.packcols: the module's example, assembly without a copy, the copy the module
makes, the calls that return nothing, and every refusal with its text and type."""
import numpy as np
import pytest
import scipy.sparse as sp
from conftest import raises_text, same_bits

import pixelgraph as pg
from pixelgraph import _core

T = _core.texts["packcols"]
ROWS = np.array([0, 2, 1, 2], np.uint32)
STARTS = np.array([0, 2, 2, 4], np.uint32)
VALUES = np.array([0.5, 1.5, 2, 3])


def test_worked_example():
    for copy in (False, True):
        w = pg.packcols(ROWS, STARTS, VALUES, 3, copy=copy)
        assert isinstance(w, sp.csc_array) and w.shape == (3, 3)
        assert w.toarray().tolist() == [[0.5, 0, 0], [0, 0, 2], [1.5, 0, 3]]
        assert w.indices.dtype == np.int32 and w.indptr.dtype == np.int32
    assert pg.packcols(ROWS, STARTS, VALUES, 5).shape == (5, 3)
    assert pg.packcols(ROWS, STARTS, VALUES, 3.7).shape == (3, 3)
    # a full 2-by-3 matrix passes the fit test
    assert pg.packcols(np.array([0, 1] * 3, np.int32), np.array([0, 2, 4, 6], np.int32),
                       np.arange(6.0), 2).nnz == 6


def test_no_copy_unless_asked():
    index, start = pg.boxreach(2, (40, 30))
    weights = np.linspace(0, 1, len(index))
    w = pg.packcols(index, start, weights, 1200)
    assert np.shares_memory(w.indices, index)
    assert np.shares_memory(w.indptr, start)
    assert np.shares_memory(w.data, weights)
    # uint32 lists are viewed as int32, still without a copy
    rows = ROWS.copy()
    assert np.shares_memory(pg.packcols(rows, STARTS, VALUES, 3).indices, rows)
    c = pg.packcols(index, start, weights, 1200, copy=True)
    assert not any(np.shares_memory(a, b) for a, b in
                   [(c.indices, index), (c.indptr, start), (c.data, weights)])
    assert same_bits(c.data, w.data) and np.array_equal(c.indices, w.indices)
    # other value types are converted
    assert same_bits(pg.packcols(ROWS, STARTS, [1, 2, 3, 4], 3).data, [1.0, 2, 3, 4])


@pytest.mark.parametrize(
    "args",
    [
        (np.zeros(0, np.uint32), STARTS, VALUES, np.nan),  # empty rows: nothing else examined
        (ROWS, np.zeros(1, np.uint32), VALUES[:3], 3),  # one column start
        (ROWS, np.zeros(0, np.uint32), VALUES, 3),
    ],
)
def test_nothing_returned(args):
    assert pg.packcols(*args) is None


@pytest.mark.parametrize(
    "args, exc, text",
    [
        ((ROWS, STARTS, VALUES[:3], 3), ValueError, T["kMismatch"]),
        ((ROWS, STARTS, VALUES, []), ValueError, T["kRowCountEmpty"]),
        ((ROWS, STARTS, VALUES, 0.9), ValueError, T["kCannotFit"]),
        ((ROWS, STARTS, VALUES, -1), ValueError, T["kCannotFit"]),
        ((ROWS, STARTS, VALUES, np.nan), ValueError, T["kCannotFit"]),
        ((ROWS.astype(np.int64), STARTS, VALUES, 3), TypeError, T["kRowIndexClass"]),
        ((ROWS.astype(float), STARTS, VALUES, 3), TypeError, T["kRowIndexClass"]),
        ((ROWS, STARTS.astype(np.int16), VALUES, 3), TypeError, T["kColStartClass"]),
        ((ROWS, STARTS, VALUES.astype(complex), 3), TypeError, T["kValuesClass"]),
        ((ROWS, np.array([1, 2, 2, 4], np.uint32), VALUES, 3), ValueError, T["kColStartBroken"]),
        ((ROWS, np.array([0, 3, 2, 4], np.uint32), VALUES, 3), ValueError, T["kColStartBroken"]),
        ((ROWS, np.array([0, 2, 2, -4], np.int32), VALUES, 3), ValueError, T["kColStartBroken"]),
        ((np.array([0, 3, 1, 2], np.uint32), STARTS, VALUES, 3), ValueError, T["kRowOutOfRange"]),
        ((np.array([0, -1, 1, 2], np.int32), STARTS, VALUES, 3), ValueError, T["kRowOutOfRange"]),
        ((np.array([2, 0, 1, 2], np.uint32), STARTS, VALUES, 3), ValueError,
         T["kRowsNotAscending"]),
        ((np.array([0, 2, 2, 2], np.uint32), STARTS, VALUES, 3), ValueError,
         T["kRowsNotAscending"]),
    ],
)
def test_refusals(args, exc, text):
    with raises_text(exc, text):
        pg.packcols(*args)


def test_refusals_in_the_modules_order():
    with raises_text(ValueError, T["kMismatch"]):
        pg.packcols(ROWS.astype(float), STARTS, VALUES[:3], np.nan)
    with raises_text(ValueError, T["kCannotFit"]):
        pg.packcols(ROWS.astype(float), STARTS, VALUES, 0)
    with pytest.raises(TypeError, match="count should be a real number"):
        pg.packcols(ROWS, STARTS, VALUES, ["3"])


@pytest.mark.parametrize("copy", ["yes", 1, None, np.array([True])])
def test_copy_is_true_or_false(copy):
    with raises_text(TypeError, "copy should be True or False"):
        pg.packcols(ROWS, STARTS, VALUES, 3, copy=copy)
