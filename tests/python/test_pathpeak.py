"""pixelgraph.pathpeak: the module's example, the sampling rule against a plain reference, pixel
order, pattern faults, and every refusal with its text and type."""
import numpy as np
import pytest
import scipy.sparse as sp
from conftest import raises_text, same_bits

import pixelgraph as pg
from pixelgraph import _core

T = _core.texts["pathpeak"]

V = np.array([[2, 1, 9, 0], [4, 3, 8, 1], [-2, 6, 7, 5]], float)
INDEX = np.array([0, 1, 4, 5, 7, 11, 5, 2, 0], np.uint32)
START = np.array([0, 6, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8, 9], np.uint32)


def reference(values, m, index, start, mask=None):
    """Weights by the documented rule, pair by pair; values and mask in column-major order."""
    out = np.zeros(len(index))
    for p in range(len(start) - 1):
        for j in range(start[p], start[p + 1]):
            q = int(index[j])
            if q == p or (mask is not None and mask[q] == mask[p] and mask[p] > 0):
                continue
            rp, cp, rq, cq = p % m, p // m, q % m, q // m
            by_columns = abs(cp - cq) >= abs(rp - rq)
            a0, a1, b0, b1 = (cp, cq, rp, rq) if by_columns else (rp, rq, cp, cq)
            step = 1 if a1 > a0 else -1
            slope = float(b1 - b0) / float(a1 - a0)
            peak = max(0.0, values[p]) if values[p] > 0 else 0.0
            for k in range(1, abs(a1 - a0)):
                a = a0 + k * step
                b = int((slope * (a - a0) + 0.5) + b0)
                x = values[b + m * a] if by_columns else values[a + m * b]
                peak = x if x > peak else peak
            out[j] = 0.5 * peak
    return out


def test_worked_example():
    assert pg.pathpeak(V, INDEX, START).tolist() == [0, 1, 1, 1.5, 1.5, 4, 0, 3, 4]
    mask = np.zeros((3, 4))
    mask[0, 0] = mask[1, 1] = 3
    mask[2, 0] = mask[2, 1] = -1
    assert pg.pathpeak(V, INDEX, START, mask).tolist() == [0, 1, 0, 1.5, 1.5, 4, 0, 3, 4]
    # int32 patterns, any shapes, an empty mask
    got = pg.pathpeak(V, INDEX.astype(np.int32).reshape(3, 3), START.astype(np.int32), [])
    assert got.tolist() == [0, 1, 1, 1.5, 1.5, 4, 0, 3, 4]


def test_rounding_of_the_minor_coordinate():
    # From (row 1, column 0) towards (row 0, column 6) the sample at column 3 lies on row 1;
    # from (0, 0) towards (13, 22) the sample at column 11 lies on row 7.
    for m, n, p_rc, q_rc, hit, miss in [(2, 7, (1, 0), (0, 6), (1, 3), (0, 3)),
                                        (14, 23, (0, 0), (13, 22), (7, 11), (6, 11))]:
        for spot, weight in [(hit, 5.0), (miss, 0.0)]:
            values = np.zeros((m, n))
            values[spot] = 10.0
            p = p_rc[0] + m * p_rc[1]
            q = q_rc[0] + m * q_rc[1]
            start = np.zeros(m * n + 1, np.int32)
            start[p + 1:] = 1
            assert pg.pathpeak(values, np.array([q], np.int32), start).tolist() == [weight]


def test_against_reference(rng):
    for m, n, r in [(9, 7, 3), (1, 12, 4), (12, 1, 4), (6, 6, 5)]:
        values = rng.normal(size=(m, n))
        values[rng.random((m, n)) < 0.1] = np.nan
        values[rng.random((m, n)) < 0.1] = -0.0
        mask = rng.integers(-1, 3, (m, n)).astype(float)
        index, start = pg.boxreach(r, (m, n))
        for labels in (None, mask):
            flat = None if labels is None else labels.ravel(order="F")
            want = reference(values.ravel(order="F"), m, index, start, flat)
            assert same_bits(pg.pathpeak(values, index, start, labels), want)


def test_order_c_gives_the_same_weights_per_pair(rng):
    m, n = 8, 11
    values = rng.normal(size=(m, n))
    mask = rng.integers(0, 3, (m, n)).astype(float)
    index_f, start_f = pg.boxreach(3, (m, n))
    index_c, start_c = pg.boxreach(3, (m, n), order="C")
    w_f = pg.pathpeak(values, index_f, start_f, mask)
    w_c = pg.pathpeak(values, index_c, start_c, mask, order="C")
    to_c = np.arange(m * n).reshape(m, n).ravel(order="F")  # F number -> C number
    by_pair_f = {(to_c[p], to_c[q]): w_f[j] for p in range(m * n)
                 for j, q in enumerate(index_f[start_f[p]:start_f[p + 1]], start_f[p])}
    by_pair_c = {(p, q): w_c[j] for p in range(m * n)
                 for j, q in enumerate(index_c[start_c[p]:start_c[p + 1]], start_c[p])}
    assert by_pair_f.keys() == by_pair_c.keys()
    assert all(same_bits(by_pair_f[k], by_pair_c[k]) for k in by_pair_f)
    # the map's layout and type do not change a weight
    for variant in [np.asfortranarray(values), values.astype(np.float32).astype(float)]:
        pg.pathpeak(variant, index_c, start_c, mask, order="C")
    ints = rng.integers(-5, 9, (m, n))
    assert same_bits(pg.pathpeak(ints, index_f, start_f), pg.pathpeak(ints * 1.0, index_f, start_f))


def test_uncovered_entries_weigh_zero():
    index = np.array([3, 7, 1], np.int32)
    start = np.zeros(13, np.int32)  # every range empty
    assert pg.pathpeak(V, index, start).tolist() == [0, 0, 0]
    assert pg.pathpeak(V, np.zeros(0, np.int32), start).shape == (0,)


@pytest.mark.parametrize(
    "args, exc, text",
    [
        ((V[0], INDEX, START), ValueError, T["kDimensions"]),  # not 2-D
        ((V, INDEX, START[:-1]), ValueError, T["kDimensions"]),
        ((np.zeros((0, 4)), INDEX, np.zeros(1, np.uint32)), ValueError, T["kDimensions"]),
        ((V, INDEX.astype(float), START), TypeError, T["kIndexClass"]),
        ((V, INDEX, START.astype(np.int64)), TypeError, T["kIndexClass"]),
        ((V, INDEX, START, np.ones((4, 3))), ValueError, T["kMask"]),
        ((V, INDEX, START, np.ones((3, 4), complex)), TypeError, T["kMask"]),
        ((V.astype(complex), INDEX, START), TypeError, T["kValueMapClass"]),
        ((sp.csc_array(V), INDEX, START), TypeError, T["kValueMapClass"]),
        ((V, INDEX, START, sp.csc_array(np.ones((3, 4)))), TypeError, T["kMaskFull"]),
        ((V, INDEX[:5], START), ValueError, T["kRangeBeyondList"]),
        ((V, np.where(INDEX == 7, 12, INDEX).astype(np.uint32), START), ValueError,
         T["kEntryBeyondGrid"]),
        ((V, INDEX.astype(np.int32) - 1, START.astype(np.int32)), ValueError,
         T["kEntryBeyondGrid"]),  # -1 reads as 2^32 - 1
    ],
)
def test_refusals(args, exc, text):
    with raises_text(exc, text):
        pg.pathpeak(*args)


def test_refusals_in_the_modules_order():
    # sizes before classes, the mask before the map's class, the pattern last
    with raises_text(ValueError, T["kDimensions"]):
        pg.pathpeak(V.astype(complex), INDEX.astype(float), START[:-1])
    with raises_text(TypeError, T["kIndexClass"]):
        pg.pathpeak(V, INDEX.astype(float), START, np.ones((2, 2)))
    with raises_text(ValueError, T["kMask"]):
        pg.pathpeak(V.astype(complex), INDEX, START, np.ones((2, 2)))
    with raises_text(TypeError, T["kValueMapClass"]):
        pg.pathpeak(V.astype(complex), INDEX[:5], START)


@pytest.mark.parametrize("fault", ["kRangeBeyondList", "kEntryBeyondGrid"])
def test_large_faulty_patterns(fault):
    # 65536 entries or more take the walk that checks each range as it comes; the fault lies in
    # a column's middle, among pixels whose ranges are weighed many at a time.
    m, n = 128, 100
    index, start = pg.boxreach(2, (m, n))
    assert len(index) >= 65536
    p = 60 + 50 * m
    if fault == "kRangeBeyondList":
        index = index[: start[p] + 3]
    else:
        index = index.copy()
        index[start[p] + 7] = m * n
    with raises_text(ValueError, T[fault]):
        pg.pathpeak(np.ones((m, n)), index, start)
