"""Calls whose inputs another thread changes while the kernel runs (the interpreter's lock is
released): run by test_threads.py in a process of its own, as a read or write outside the arrays
ends it with a signal. A changed input may give a refusal or a wrong result, nothing else.

    python changing_inputs.py CASE CALLS SIDE BLOCK

on a SIDE-by-SIDE grid, with blocks of BLOCK entries (pattern) or columns (masks) changed.
"""
import sys
import threading
import time

import numpy as np

import pixelgraph as pg

RADIUS = 3
BIG = 2**31 - 1  # far beyond the grid and the entries


def pattern_changes(side, block):
    """pathpeak and pathpeak_into while blocks of pattern entries, at places drawn at random, are
    set far out of range and back."""
    index, start = pg.boxreach(RADIUS, (side, side))
    values = np.random.default_rng(1).random((side, side))
    weights = np.zeros(len(index))
    places = np.random.default_rng(2).integers(0, len(index) - block, 4096)

    def change(k):
        at = places[k % len(places)]
        saved = index[at:at + block].copy()
        index[at:at + block] = BIG
        index[at:at + block] = saved

    return {
        "pathpeak": lambda: pg.pathpeak(values, index, start),
        "pathpeak_into": lambda: pg.pathpeak_into(values, index, start, weights,
                                                  lines=(0, side)),
    }, change, lambda: None


def mask_changes(side, block):
    """boxreach and boxreach_into while a block of the neighbour mask goes from 0 to 1 and back:
    counted at 0 and listed at 1, the lists would not fit. boxreach_into writes the last lines
    into the front of a larger array, whose rest must stay as it was."""
    mask = np.ones((side, side), order="F")  # read in place, not copied
    mask[:, side - block:] = 0
    start = pg.boxreach_starts(RADIUS, mask.shape, mask)
    entries = int(start[-1])
    storage = np.full(entries + 65536, -7, np.int32)
    sparse = np.zeros((side, side), order="F")  # one pixel admitted: room for one window
    sparse[0, 0] = 1

    def change(k):
        # Each state held for about as long as a call takes, so that a count and the listing
        # after it see different ones.
        mask[:, side - block:] = 1
        sparse[:, :block] = 1
        time.sleep(1e-4)
        mask[:, side - block:] = 0
        sparse[:, :block] = 0
        sparse[0, 0] = 1
        time.sleep(1e-4)

    def untouched():
        if not (storage[entries:] == -7).all():
            raise SystemExit("boxreach_into wrote beyond its output")

    return {
        "boxreach": lambda: pg.boxreach(RADIUS, (side, side), sparse),
        "boxreach_into": lambda: pg.boxreach_into(RADIUS, mask.shape, start, storage[:entries],
                                                  lines=(side // 2, side), neighbour_mask=mask),
    }, change, untouched


def main(case, calls, side, block):
    calls_of, change, check = (pattern_changes if case.startswith("pathpeak") else
                               mask_changes)(side, block)
    call = calls_of[case]
    done = threading.Event()

    def changing():
        k = 0
        while not done.is_set():
            change(k)
            k += 1

    sys.setswitchinterval(1e-5)  # the calls get the lock back at once between two changes
    other = threading.Thread(target=changing)
    other.start()
    refused = 0
    try:
        for _ in range(calls):
            try:
                call()
            except ValueError:
                refused += 1
    finally:
        done.set()
        other.join()
    check()
    print(f"{case}: {calls} calls, {refused} refused")


if __name__ == "__main__":
    main(sys.argv[1], *(int(a) for a in sys.argv[2:]))
