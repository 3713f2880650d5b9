"""pixelgraph.boxreach and boxreach_starts: the module's examples, pixel order, masks against
a plain reference, and every refusal with its text and type."""
import subprocess
import sys

import numpy as np
import pytest
import scipy.sparse as sp
from conftest import raises_text

import pixelgraph as pg
from pixelgraph import _core

T = _core.texts["boxreach"]


def reference(a, b, m, n, mask1=None, mask2=None):
    """Lists by the documented rule, pixel by pixel (masks indexed in column-major order)."""
    index, start = [], [0]
    for j in range(n):
        for i in range(m):
            p = i + m * j
            if mask1 is None or mask1[p] != 0:
                for jj in range(max(0, j - b), min(n, j + b + 1)):
                    for ii in range(max(0, i - a), min(m, i + a + 1)):
                        q = ii + m * jj
                        if mask2 is None or mask2[q] != 0:
                            index.append(q)
            start.append(len(index))
    return np.array(index, np.int32), np.array(start, np.int32)


def test_worked_examples():
    index, start = pg.boxreach(1, (3, 2))
    assert index.dtype == np.int32 and start.dtype == np.int32
    assert index.tolist() == [0, 1, 3, 4, 0, 1, 2, 3, 4, 5, 1, 2, 4, 5,
                              0, 1, 3, 4, 0, 1, 2, 3, 4, 5, 1, 2, 4, 5]
    assert start.tolist() == [0, 4, 10, 14, 18, 24, 28]
    # samp2 zero at pixel 1 (row 1, column 0)
    samp2 = np.ones((3, 2))
    samp2[1, 0] = 0
    index, start = pg.boxreach(1, (3, 2), samp2)
    assert index.tolist() == [0, 3, 4, 0, 2, 3, 4, 5, 2, 4, 5, 0, 3, 4, 0, 2, 3, 4, 5, 2, 4, 5]
    assert start.tolist() == [0, 3, 8, 11, 14, 19, 22]
    # a pixel mask zero at pixel 4 (row 1, column 1)
    samp1 = np.ones((3, 2))
    samp1[1, 1] = 0
    assert pg.boxreach(1, samp1)[1].tolist() == [0, 4, 10, 14, 18, 18, 22]
    index, start = pg.boxreach([2, 1], [4, 3])
    assert len(index) == 98
    assert start.tolist() == [0, 6, 14, 22, 28, 37, 49, 61, 70, 76, 84, 92, 98]


@pytest.mark.parametrize(
    "radius, grid, entries, starts",
    [
        (1.9, (3, 2), 28, 7),  # radii truncate
        ([1, 2, 3], (2, 5), 76, 11),  # [1 2 3] acts as [1 2]: windows 3, 4, 5, 4, 3 columns wide
        (1, 3, 49, 10),  # s alone: s-by-s
        (1, [1, 0], 0, 1),  # a size, not a mask: no pixels
        (1, np.zeros((0, 0)), 0, 1),
        (1, np.zeros((0, 4)), 0, 1),  # no pixels, however many columns
        (5, (3, 4), 144, 13),  # windows over the whole grid: P * P entries
    ],
)
def test_sizes(radius, grid, entries, starts):
    index, start = pg.boxreach(radius, grid)
    assert (len(index), len(start)) == (entries, starts)
    assert start[-1] == entries and start[0] == 0


def test_masks_against_reference(rng):
    for m, n, a, b in [(7, 5, 1, 1), (6, 9, 2, 1), (1, 8, 3, 2), (9, 1, 1, 4)]:
        mask1 = (rng.random((m, n)) > 0.3) * rng.choice([1.0, -2.5, np.nan], (m, n))
        mask2 = (rng.random((m, n)) > 0.4).astype(float)
        for masks in [(None, None), (mask1, None), (None, mask2), (mask1, mask2)]:
            grid = (m, n) if masks[0] is None else masks[0]
            got = pg.boxreach((a, b), grid, masks[1])
            flat = [None if x is None else x.ravel(order="F") for x in masks]
            want = reference(a, b, m, n, *flat)
            assert all(np.array_equal(g, w) for g, w in zip(got, want))
            assert np.array_equal(pg.boxreach_starts((a, b), grid, masks[1]), want[1])


def test_order_c_numbers_row_by_row(rng):
    m, n = 5, 7
    mask1 = (rng.random((m, n)) > 0.2).astype(float)
    mask2 = (rng.random((m, n)) > 0.3).astype(float)
    index_c, start_c = pg.boxreach((2, 1), mask1, mask2, order="C")
    # Row-major numbering of an (M, N) grid is the column-major numbering of its transpose.
    index_t, start_t = pg.boxreach((1, 2), mask1.T, mask2.T)
    assert np.array_equal(index_c, index_t) and np.array_equal(start_c, start_t)
    # Pixel p of 'C' is the pixel at (p // N, p % N): the same pairs as 'F' after renumbering.
    index_f, start_f = pg.boxreach((2, 1), mask1, mask2)
    to_f = np.arange(m * n).reshape(m, n).ravel(order="F")  # F-position -> C number
    pairs_f = {(to_f[p], to_f[q]) for p in range(m * n)
               for q in index_f[start_f[p]:start_f[p + 1]]}
    pairs_c = {(p, q) for p in range(m * n) for q in index_c[start_c[p]:start_c[p + 1]]}
    assert pairs_f == pairs_c
    assert np.array_equal(pg.boxreach_starts((2, 1), mask1, mask2, order="C"), start_c)


def test_mask_types_and_layouts():
    mask = np.array([[1, 0, 1], [1, 1, 0]])
    want = pg.boxreach(1, mask.astype(float))
    for variant in [mask.astype(bool), mask.astype(np.int8), np.asfortranarray(mask),
                    mask.astype(np.float32), mask.tolist()]:
        got = pg.boxreach(1, variant)
        assert all(np.array_equal(g, w) for g, w in zip(got, want))
    with pytest.raises(ValueError):
        pg.boxreach(1, (3, 2), order="K")


def test_a_grid_without_pixels_is_counted_at_once():
    # No list to count, however many empty lines: not one pass over each of them.
    empty_view = np.broadcast_to(np.float64(1), (0, 2**40))
    for grid in [(0, 2**31 - 1), empty_view]:
        assert pg.boxreach_starts(1, grid).tolist() == [0]
        assert pg.boxreach_starts(1, grid, order="C").tolist() == [0]
        assert [a.tolist() for a in pg.boxreach(1, grid)] == [[], [0]]
    pg.boxreach_into(1, empty_view, np.zeros(1, np.int32), np.empty(0, np.int32),
                     lines=(0, 2**40))


def test_a_mask_too_large_is_refused_before_it_is_converted(tmp_path):
    # A 50000-by-50000 bool view takes no memory; as float64 it would take 18.6 GiB. With the
    # address space bounded to 1 GiB more than the interpreter has, converting it first would
    # end in MemoryError.
    script = tmp_path / "probe.py"
    script.write_text("""
import resource
import numpy as np
import pixelgraph as pg
size = next(int(line.split()[1]) for line in open("/proc/self/status")
            if line.startswith("VmSize:")) * 1024
resource.setrlimit(resource.RLIMIT_AS, (size + 2**30, resource.getrlimit(resource.RLIMIT_AS)[1]))
for mask in [np.broadcast_to(True, (50000, 50000)), np.broadcast_to(np.uint8(1), (50000, 50000))]:
    try:
        pg.boxreach(1, mask)
    except ValueError as e:
        print(e)
""")
    out = subprocess.run([sys.executable, str(script)], capture_output=True, text=True)
    assert out.stdout.splitlines() == [T["kGridTooLarge"]] * 2, out.stderr


def test_pattern_adopted_by_scipy_without_copy():
    index, start = pg.boxreach(2, (30, 20))
    data = np.ones(len(index))
    w = sp.csc_array((data, index, start), shape=(600, 600))
    assert np.shares_memory(w.indices, index) and np.shares_memory(w.indptr, start)


@pytest.mark.parametrize(
    "args, kwargs, exc, text",
    [
        ((np.array([]), (3, 2)), {}, ValueError, T["kRadiusArray"]),
        (("a", (3, 2)), {}, TypeError, T["kRadiusArray"]),
        ((1j, (3, 2)), {}, TypeError, T["kRadiusArray"]),
        ((sp.csc_array(np.ones((1, 1))), (3, 2)), {}, TypeError, T["kRadiusArray"]),
        ((0.9, (3, 2)), {}, ValueError, T["kRadiusPositive"]),
        (([1, 0], (3, 2)), {}, ValueError, T["kRadiusPositive"]),
        ((np.nan, (3, 2)), {}, ValueError, T["kRadiusPositive"]),
        ((np.inf, (3, 2)), {}, ValueError, T["kRadiusPositive"]),
        ((2.0**31, (3, 2)), {}, ValueError, T["kRadiusPositive"]),
        ((1, np.ones((2, 2), complex)), {}, TypeError, T["kDouble"]),
        ((1, "ab"), {}, TypeError, T["kDouble"]),
        ((1, sp.csc_array(np.ones((3, 3)))), {}, TypeError, T["kSamp1Full"]),
        ((1, (-1, 2)), {}, ValueError, T["kGridNegative"]),
        ((1, (50000, 50000)), {}, ValueError, T["kGridTooLarge"]),
        ((1, (3, 2), np.ones((2, 3))), {}, ValueError, T["kSamp2Match"]),
        ((1, (3, 2), np.ones(6)), {}, ValueError, T["kSamp2Match"]),
        ((1, (3, 2), np.ones((3, 2), complex)), {}, TypeError, T["kSamp2Match"]),
        ((1, (3, 2), sp.csc_array(np.ones((3, 2)))), {}, TypeError, T["kSamp2Full"]),
        ((1000, (46340, 46340)), {}, ValueError, T["kNoSpace"]),
    ],
)
def test_refusals(args, kwargs, exc, text):
    with raises_text(exc, text):
        pg.boxreach(*args, **kwargs)


def test_refusals_in_the_modules_order():
    # r before samp1, samp1's class before its size, samp2's match before its storage
    with raises_text(ValueError, T["kRadiusPositive"]):
        pg.boxreach(0, np.ones((2, 2), complex))
    with raises_text(TypeError, T["kDouble"]):
        pg.boxreach(1, np.ones((2, 2), complex), np.ones((5, 5)))
    with raises_text(ValueError, T["kSamp2Match"]):
        pg.boxreach(1, (3, 2), sp.csc_array(np.ones((2, 2))))


def test_binding_refusals():
    # A 1-D array of three or more elements is neither a size nor a mask (the Octave module
    # takes a 1-by-3 size vector as a mask).
    with pytest.raises(ValueError, match="grid should be"):
        pg.boxreach(1, (3, 4, 3))
    with pytest.raises(ValueError, match="grid should be"):
        pg.boxreach(1, np.ones((3, 4, 3)))
