"""pixelgraph.segment's eigen stage against the way it was done before (the sparse matrix of
affinity and symscale, and scipy's eigsh on it to 1e-6 from a random start, as segment did up to
commit 75eb113), side by side in one process, and the whole job on large images, each in a
process of its own for its peak memory.

    python bench_eigen.py compare [SIDE ...]   512 by default: a scene of five regions and the
                                               photographs of python3-skimage, both ways at the
                                               same sigma; times, agreement of the labels
    python bench_eigen.py job M N [K]          the whole job at the defaults on the scene "five"
                                               of M-by-N pixels (K segments, 5): wall time, CPU
                                               time, peak resident memory, in-region share

Run from the project's root with the package installed (make python), e.g.
    build/python-venv/bin/python bench/python/bench_eigen.py compare 384 512
"""
import os
import resource
import subprocess
import sys
import time
from pathlib import Path

import numpy as np
import scipy.sparse.linalg as sla

import pixelgraph as pg
from pixelgraph._graph import _kmeans

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "python"))
import scenes  # noqa: E402

PHOTOS = Path("/usr/lib/python3/dist-packages/skimage/data")


def segment_before(image, k, radius=5, sigma=0.04, tol=1e-6, seed=0):
    """segment as it was up to commit 75eb113: the sparse graph and eigsh."""
    m, n = image.shape[:2]
    normalised, degrees = pg.symscale(pg.affinity(image, radius, sigma, order="C"), degrees=True)
    start = np.random.default_rng(seed).random(m * n)
    values, vectors = sla.eigsh(normalised, k=k, which="LA", v0=start, ncv=max(2 * k + 1, 20),
                                tol=tol, maxiter=5000)
    x = vectors[:, np.argsort(-values, kind="stable")] / np.sqrt(degrees)[:, np.newaxis]
    x /= np.maximum(np.sqrt((x * x).sum(axis=1)), np.finfo(float).eps)[:, np.newaxis]
    return _kmeans(x, k, 100).reshape(m, n)


def photo(name):
    from skimage import io

    image = io.imread(PHOTOS / name)
    image = image[:, :, :3] if image.ndim == 3 else image
    return image.astype(np.float64) / 255.0


def timed(f):
    wall, cpu = time.perf_counter(), time.process_time()
    result = f()
    return result, time.perf_counter() - wall, time.process_time() - cpu


def compare(sides):
    cases = []
    for side in sides:
        image, truth, k = scenes.scene("five", side, side)
        cases.append((f"scene five {side}x{side}", image, truth, k, 0.02))
    for name, k in (("astronaut.png", 6), ("coffee.png", 6), ("chelsea.png", 5),
                    ("camera.png", 6)):
        if (PHOTOS / name).exists():
            cases.append((name, photo(name), None, k, 0.04))
    print("| image | pixels | k | sigma | before: eigsh | now | before / now | labels the same "
          "| in region, before / now |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name, image, truth, k, sigma in cases:
        m, n = image.shape[:2]
        # alternate the order so that drift hits both alike
        now, t_now, _ = timed(lambda: pg.segment(image, k, sigma=sigma))
        before, t_before, _ = timed(lambda: segment_before(image, k, sigma=sigma))
        same = scenes.in_region(now, before, k)
        region = "" if truth is None else (f"{scenes.in_region(before, truth, k):.4f} / "
                                           f"{scenes.in_region(now, truth, k):.4f}")
        print(f"| {name} | {m}x{n} | {k} | {sigma} | {t_before:.1f} s | {t_now:.1f} s | "
              f"{t_before / t_now:.1f}x | {100 * same:.2f} % | {region} |", flush=True)


def job(m, n, k):
    image, truth, _ = scenes.scene("five", m, n)
    (labels, sigma), wall, cpu = timed(
        lambda: pg.segment(image, k, return_sigma=True, verbose=True))
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 2**20
    print(f"| {m}x{n} | {m * n / 1e6:.2f} M | {k} | {sigma:.4g} | {wall:.1f} s | {cpu:.1f} s | "
          f"{peak:.2f} GiB | {scenes.in_region(labels, truth, k):.4f} |", flush=True)


if __name__ == "__main__":
    if sys.argv[1] == "compare":
        compare([int(s) for s in sys.argv[2:]] or [512])
    elif sys.argv[1] == "job":
        job(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) > 4 else 5)
    elif sys.argv[1] == "jobs":  # each size in a process of its own
        for size in sys.argv[2:]:
            m, n = size.split("x")
            subprocess.run([sys.executable, __file__, "job", m, n], check=True,
                           env=dict(os.environ))
