"""Calls whose inputs another thread changes while the kernel runs (the interpreter's lock is
released): run by test_threads.py in a process of its own, as a read or write outside the arrays
ends it with a signal. A changed input may give a refusal or a wrong result, nothing else.

    python changing_inputs.py CASE CALLS SIDE BLOCK

on a SIDE-by-SIDE grid, with blocks of BLOCK entries changed at a time.
"""
import sys
import threading

import numpy as np

import pixelgraph as pg

RADIUS = 3
BIG = 2**31 - 1  # far beyond the grid and the entries


def main(case, calls, side, block):
    M = N = side
    index, start = pg.boxreach(RADIUS, (M, N))
    values = np.random.default_rng(1).random((M, N))
    weights = np.zeros(len(index))
    call, changed = {
        "pathpeak": (lambda: pg.pathpeak(values, index, start), index),
        "pathpeak_into": (lambda: pg.pathpeak_into(values, index, start, weights, lines=(0, N)),
                          index),
    }[case]
    done = threading.Event()

    def change():
        # Blocks of entries set far out of range and back, at places drawn at random.
        places = np.random.default_rng(2).integers(0, len(changed) - block, 4096)
        k = 0
        while not done.is_set():
            at = places[k % len(places)]
            k += 1
            saved = changed[at:at + block].copy()
            changed[at:at + block] = BIG
            changed[at:at + block] = saved

    sys.setswitchinterval(1e-5)  # the calls get the lock back at once between two changes
    other = threading.Thread(target=change)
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
    print(f"{case}: {calls} calls, {refused} refused")


if __name__ == "__main__":
    main(sys.argv[1], *(int(a) for a in sys.argv[2:]))
