"""Calls from several threads at once, and one result filled line by line from several threads
(boxreach_into, pathpeak_into), also as dask tasks."""
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np
import pytest
import scipy.sparse as sp
from conftest import raises_text, same_bits, same_sparse

import pixelgraph as pg

THREADS = 4


def chain(seed):
    """Every function once, on inputs of its own."""
    rng = np.random.default_rng(seed)
    m, n = 96 + seed, 80
    values = rng.random((m, n))
    index, start = pg.boxreach(3, (m, n))
    weights = pg.pathpeak(values, index, start)
    w = pg.packcols(index, start, np.exp(-weights), m * n)
    d = np.asarray(w.sum(axis=0)).ravel()
    a = pg.sidescale(w, 1 / np.sqrt(d), 1 / np.sqrt(d))
    sums = pg.groupsum(values.reshape(-1, 16), rng.integers(1, 9, m * n // 16), 8)
    return index, start, weights, a, sums


def test_calls_from_several_threads_agree_with_serial_calls():
    seeds = list(range(8))
    serial = [chain(s) for s in seeds]
    with ThreadPoolExecutor(THREADS) as pool:
        threaded = list(pool.map(chain, seeds))
    for one, other in zip(serial, threaded):
        assert np.array_equal(one[0], other[0]) and np.array_equal(one[1], other[1])
        assert same_bits(one[2], other[2]) and same_sparse(one[3], other[3])
        assert same_bits(one[4], other[4])


def tiles(count, parts):
    bounds = np.linspace(0, count, parts + 1).astype(int)
    return list(zip(bounds[:-1], bounds[1:]))


@pytest.mark.parametrize("order", ["F", "C"])
@pytest.mark.parametrize("masked", [False, True])
def test_lines_filled_from_threads_make_one_result(order, masked):
    rng = np.random.default_rng(7)
    m, n, radius = 61, 47, (3, 2)
    values = rng.normal(size=(m, n))
    grid = (m, n)
    admit = labels = None
    if masked:
        grid = (rng.random((m, n)) > 0.2).astype(float)
        admit = (rng.random((m, n)) > 0.3).astype(float)
        labels = rng.integers(0, 4, (m, n)).astype(float)
    lines = n if order == "F" else m
    start = pg.boxreach_starts(radius, grid, admit, order=order)
    index = np.empty(start[-1], np.int32)
    weights = np.zeros(start[-1])
    parts = tiles(lines, 7)
    with ThreadPoolExecutor(THREADS) as pool:
        list(pool.map(lambda t: pg.boxreach_into(radius, grid, start, index, lines=t,
                                                 neighbour_mask=admit, order=order), parts))
        list(pool.map(lambda t: pg.pathpeak_into(values, index, start, weights, lines=t,
                                                 mask=labels, order=order), parts))
    want_index, want_start = pg.boxreach(radius, grid, admit, order=order)
    assert np.array_equal(start, want_start) and np.array_equal(index, want_index)
    assert same_bits(weights, pg.pathpeak(values, want_index, want_start, labels, order=order))


def test_into_writes_only_its_lines():
    start = pg.boxreach_starts(1, (4, 5))
    index = np.full(start[-1], -7, np.int32)
    pg.boxreach_into(1, (4, 5), start, index, lines=(2, 3))
    inside = np.zeros(len(index), bool)
    inside[start[8]:start[12]] = True
    assert (index[~inside] == -7).all() and (index[inside] != -7).all()
    weights = np.full(start[-1], 9.0)
    pg.pathpeak_into(np.ones((4, 5)), pg.boxreach(1, (4, 5))[0], start, weights, lines=(2, 3))
    assert (weights[~inside] == 9).all() and (weights[inside] != 9).all()


def test_into_refusals():
    start = pg.boxreach_starts(2, (6, 5))
    index = np.empty(start[-1], np.int32)
    text = "pair_start does not hold the list lengths of these arguments for these lines"
    with raises_text(ValueError, text):
        pg.boxreach_into(1, (6, 5), start, index, lines=(1, 3))  # another radius
    with raises_text(ValueError, text):
        pg.boxreach_into(2, (6, 5), start[:-1], index, lines=(1, 3))
    with raises_text(ValueError, "the output is shorter than the entries it must hold"):
        pg.boxreach_into(2, (6, 5), start, index[:-1], lines=(4, 5))
    for bad in [index.astype(np.int64), index[::2], np.empty((2, len(index)), np.int32)]:
        with pytest.raises(TypeError, match="output should be"):
            pg.boxreach_into(2, (6, 5), start, bad, lines=(0, 1))
    for lines in [(3, 6), (-1, 2), (0, float("inf")), (0.5, 1.9), ("0", "1"), (0, 1.0),
                  (True, 1), (0, 1, 2), 1, None]:
        with pytest.raises(ValueError, match="lines should be"):
            pg.boxreach_into(2, (6, 5), start, index, lines=lines)
        with pytest.raises(ValueError, match="lines should be"):
            pg.pathpeak_into(np.ones((6, 5)), index, start, np.zeros(len(index)), lines=lines)
    with pytest.raises(TypeError, match="output should be"):
        pg.pathpeak_into(np.ones((6, 5)), index, start, np.zeros(len(index), np.float32),
                         lines=(0, 1))
    with raises_text(ValueError, "out_weight should hold one weight per entry of pair_index"):
        pg.pathpeak_into(np.ones((6, 5)), index, start, np.zeros(len(index) + 1), lines=(0, 1))


def test_overlapping_lines_from_threads_get_the_grids_numbers():
    # Calls whose lines overlap write the same entries; each writes the final pixel numbers at
    # once, so whichever comes last leaves them right.
    m, n, radius = 160, 120, 2
    start = pg.boxreach_starts(radius, (m, n))
    want = pg.boxreach(radius, (m, n))[0]
    index = np.zeros(start[-1], np.int32)
    overlapping = [(first, n) for first in range(8)] * 3
    for _ in range(4):
        index[:] = 0
        with ThreadPoolExecutor(THREADS) as pool:
            list(pool.map(lambda t: pg.boxreach_into(radius, (m, n), start, index, lines=t),
                          overlapping))
        assert np.array_equal(index, want)


@pytest.mark.parametrize(
    "case, calls, side, block",
    [("pathpeak", 3000, 48, 256), ("pathpeak_into", 600, 96, 1), ("boxreach", 300, 96, 8),
     ("boxreach_into", 300, 96, 8)],
)
def test_inputs_changed_during_a_call_are_never_read_or_written_beyond(case, calls, side, block):
    # Each call's pattern is read once, as it is checked, and a list is never written beyond the
    # room counted for it: a change seen halfway gives a refusal or another result, never a read
    # or write beyond the arrays.
    # (The change falls between a check and a use in about one call in 300 to 1500: these counts
    # ended the process with a signal nine times in ten while the checked walk read an entry
    # again after its check, and pathpeak_into checked the whole pattern before weighing it.)
    script = Path(__file__).with_name("changing_inputs.py")
    run = subprocess.run([sys.executable, str(script), case, *map(str, (calls, side, block))],
                         capture_output=True, text=True)
    assert run.returncode == 0, f"{case}: exit {run.returncode}\n{run.stderr}"


def test_dask_tiles_fill_one_result():
    dask = pytest.importorskip("dask")
    m, n, radius = 120, 90, 2
    values = np.random.default_rng(3).random((m, n))
    start = pg.boxreach_starts(radius, (m, n))
    index = np.empty(start[-1], np.int32)
    weights = np.zeros(start[-1])

    @dask.delayed
    def lists(t):
        pg.boxreach_into(radius, (m, n), start, index, lines=t)

    @dask.delayed
    def weigh(done, t):
        pg.pathpeak_into(values, index, start, weights, lines=t)

    # The weights of some lines need only those lines' lists: one chain of two tasks a tile.
    tasks = [weigh(lists(t), t) for t in tiles(n, 6)]
    dask.compute(tasks, scheduler="threads", num_workers=THREADS)
    w = pg.packcols(index, start, weights, m * n)
    want_index, want_start = pg.boxreach(radius, (m, n))
    want = pg.packcols(want_index, want_start, pg.pathpeak(values, want_index, want_start), m * n)
    assert same_sparse(w, want)
