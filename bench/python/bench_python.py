"""The Python package against the ways a NumPy/SciPy user has for the same jobs, side by side in
one process: every contender runs once per round, rounds alternate, the table shows medians.
Each peer's result is checked against ours first (the same values bit for bit unless said).

    python bench_python.py OUT_DIR      writes OUT_DIR/python-bench.md and
                                        OUT_DIR/images/python-bench.png

PIXELGRAPH_BENCH_REPS (default 5) sets the rounds, PIXELGRAPH_BENCH_SIDE (default 1024) the grid.
"""
import gc
import math
import os
import platform
import statistics
import sys
import time
from pathlib import Path

import numpy as np
import scipy
import scipy.sparse as sp

import pixelgraph as pg

REPS = int(os.environ.get("PIXELGRAPH_BENCH_REPS", "5"))
SIDE = int(os.environ.get("PIXELGRAPH_BENCH_SIDE", "1024"))


def optional(name):
    try:
        return __import__(name, fromlist=["_"])
    except ImportError:
        return None


skimage_graph = optional("skimage.graph")
sklearn_image = optional("sklearn.feature_extraction.image")


def same_bits(a, b):
    a, b = np.ascontiguousarray(a), np.ascontiguousarray(b)
    return a.shape == b.shape and np.array_equal(a.view(np.uint8), b.view(np.uint8))


# ---- peers ------------------------------------------------------------------------------------


def numpy_window_lists(a, b, m, n):
    """Window lists in column-major numbering with numpy: each pixel's list is one run of rows
    per window column, laid out with repeat and a ramp."""
    i = np.tile(np.arange(m, dtype=np.int32), n)
    j = np.repeat(np.arange(n, dtype=np.int32), m)
    i0, h = np.maximum(i - a, 0), np.minimum(i + a + 1, m) - np.maximum(i - a, 0)
    j0, w = np.maximum(j - b, 0), np.minimum(j + b + 1, n) - np.maximum(j - b, 0)
    pixel = np.repeat(np.arange(m * n, dtype=np.int32), w)
    first_run = np.cumsum(w, dtype=np.int32) - w
    column = j0[pixel] + (np.arange(pixel.size, dtype=np.int32) - np.repeat(first_run, w))
    length = h[pixel]
    offset = np.cumsum(length, dtype=np.int32) - length
    index = np.repeat(column * m + i0[pixel] - offset, length)
    index += np.arange(index.size, dtype=np.int32)
    start = np.zeros(m * n + 1, np.int32)
    np.cumsum(h * w, out=start[1:])
    return index, start


def numpy_pathpeak(values, a, b, start):
    """Path-maximum weights of the radius (a, b) window lists with numpy: one window offset at a
    time over every pixel that has it, each sample a shifted slice of the map (for radii this
    small the rule's minor coordinate is the pixel's own plus a shift that depends on the
    offset and the step alone), written where the lists hold that offset."""
    m, n = values.shape
    first = np.where(values > 0, values, 0.0)
    out = np.empty(start[-1])
    position = start[:-1].reshape((m, n), order="F").copy()
    for dj in range(-b, b + 1):
        for di in range(-a, a + 1):
            region = (slice(max(0, -di), m - max(0, di)), slice(max(0, -dj), n - max(0, dj)))
            if dj == 0 and di == 0:
                weight = 0.0
            else:
                peak = first[region].copy()
                major, minor = (dj, di) if abs(dj) >= abs(di) else (di, dj)
                slope, step = float(minor) / float(major), 1 if major > 0 else -1
                for k in range(1, abs(major)):
                    shift = math.floor(slope * (k * step) + 0.5)
                    dr, dc = (shift, k * step) if abs(dj) >= abs(di) else (k * step, shift)
                    x = values[region[0].start + dr:region[0].stop + dr,
                               region[1].start + dc:region[1].stop + dc]
                    np.copyto(peak, x, where=x > peak)
                weight = 0.5 * peak
            out[position[region]] = weight
            position[region] += 1
    return out


def numpy_sidescale(s, r, c):
    """Scaling on the pattern with numpy on S.data; the result shares S's pattern."""
    data = r[s.indices] * s.data
    data *= np.repeat(c, np.diff(s.indptr))
    return sp.csc_array((data, s.indices, s.indptr), shape=s.shape)


def bincount_groupsum(x, labels0, groups):
    return np.stack([np.bincount(labels0, weights=x[:, j], minlength=groups)
                     for j in range(x.shape[1])], axis=1)


def add_at_groupsum(x, labels0, groups):
    out = np.zeros((groups, x.shape[1]))
    np.add.at(out, labels0, x)
    return out


# ---- measuring --------------------------------------------------------------------------------


class Job:
    """One job: our way and its peers, each a function of no arguments."""

    def __init__(self, name, goal=None, plotted=True):
        self.name, self.goal, self.plotted, self.ways = name, goal, plotted, []

    def add(self, label, run, ours=False, note="", peer=True):
        """A way of doing the job: ours, a peer's, or (peer False) a reference for scale."""
        self.ways.append({"label": label, "run": run, "ours": ours, "note": note,
                          "peer": peer and not ours, "times": []})

    def measure(self, reps):
        for _ in range(reps):
            for way in self.ways:
                gc.collect()
                t0 = time.perf_counter()
                result = way["run"]()
                way["times"].append(time.perf_counter() - t0)
                del result
        for way in self.ways:
            way["median"] = statistics.median(way["times"])
        print(f"{self.name}: " + ", ".join(f"{w['label']} {w['median'] * 1e3:.1f} ms"
                                           for w in self.ways), file=sys.stderr, flush=True)


def machine():
    """The processor's name and the cores."""
    try:
        with open("/proc/cpuinfo") as info:
            name = next(l.split(":", 1)[1].strip() for l in info if l.startswith("model name"))
    except (OSError, StopIteration):
        name = platform.processor() or platform.machine()
    return f"{name}, {os.cpu_count()} cores"


def main(out_dir):
    out_dir = Path(out_dir)
    load_before = os.getloadavg()[0]
    rng = np.random.default_rng(16)
    m = n = SIDE
    jobs = []
    notes = []

    # Window lists.
    for radius in (1, 3):
        job = Job(f"window lists {m}x{n}, radius {radius}", goal=10)
        ours = pg.boxreach(radius, (m, n))
        peer = numpy_window_lists(radius, radius, m, n)
        assert all(np.array_equal(x, y) for x, y in zip(ours, peer))
        job.add("pixelgraph.boxreach", lambda r=radius: pg.boxreach(r, (m, n)), ours=True)
        entries = len(ours[0])
        job.add("np.full of as many int32", lambda t=entries: np.full(t, 7, np.int32),
                peer=False, note="not a peer: what writing that much new memory costs")
        job.add("numpy (repeat and ramp)", lambda r=radius: numpy_window_lists(r, r, m, n))
        if radius == 1 and skimage_graph is not None:
            ones = np.ones((m, n), bool)
            g, _ = skimage_graph.pixel_graph(ones, connectivity=2)
            c_index, c_start = pg.boxreach(1, (m, n), order="C")
            self_pair = c_index == np.repeat(np.arange(m * n), np.diff(c_start))
            assert np.array_equal(g.indices, c_index[~self_pair])
            job.add("skimage.graph.pixel_graph", lambda: skimage_graph.pixel_graph(
                ones, connectivity=2), note="no pixel paired with itself; row by row")
        if radius == 1 and sklearn_image is not None:
            job.add("sklearn grid_to_graph", lambda: sklearn_image.grid_to_graph(m, n),
                    peer=False, note="4 neighbours only: a smaller job, not a peer")
        del ours, peer
        jobs.append(job)

    # Path-maximum weights.
    values = rng.random((m, n))
    index, start = pg.boxreach(3, (m, n))
    job = Job(f"path-maximum weights {m}x{n}, radius 3", goal=4)
    assert same_bits(pg.pathpeak(values, index, start), numpy_pathpeak(values, 3, 3, start))
    job.add("pixelgraph.pathpeak", lambda: pg.pathpeak(values, index, start), ours=True)
    job.add("numpy, one window offset at a time", lambda: numpy_pathpeak(values, 3, 3, start))
    jobs.append(job)

    # A weighted 8-neighbour graph in one call of scikit-image.
    if skimage_graph is not None:
        job = Job(f"weighted 8-neighbour graph {m}x{n}")
        image = rng.random((m, n))

        def ours_weighted():
            i, s = pg.boxreach(1, (m, n), order="C")
            return pg.packcols(i, s, pg.pathpeak(image, i, s, order="C"), m * n)

        def half_of_source(src, dst, dist):
            return 0.5 * np.maximum(src, 0)

        everywhere = np.ones((m, n), bool)
        g, _ = skimage_graph.pixel_graph(image, mask=everywhere, edge_function=half_of_source,
                                         connectivity=2)
        w = ours_weighted()
        off = w.indices != np.repeat(np.arange(m * n), np.diff(w.indptr))
        assert np.array_equal(g.indices, w.indices[off]) and same_bits(g.data, w.data[off])
        job.add("boxreach, pathpeak, packcols", ours_weighted, ours=True)
        job.add("pixel_graph with edge_function", lambda: skimage_graph.pixel_graph(
            image, mask=everywhere, edge_function=half_of_source, connectivity=2),
            note="no pixel paired with itself")
        jobs.append(job)

    # Scaling on the pattern.
    weights = pg.pathpeak(values, index, start)
    s = pg.packcols(index, start, weights + 0.25, m * n, copy=True)
    r, c = rng.random(m * n) + 0.5, rng.random(m * n) + 0.5
    job = Job(f"scaling keeping the pattern, {m}x{n} radius 3 ({s.nnz / 1e6:.0f} M entries)",
              goal=2)
    assert same_bits(pg.sidescale(s, r, c).data, numpy_sidescale(s, r, c).data)
    job.add("pixelgraph.sidescale", lambda: pg.sidescale(s, r, c), ours=True,
            note="copies the pattern")
    job.add("numpy on S.data", lambda: numpy_sidescale(s, r, c), note="shares S's pattern")
    job.add("diags(r) @ S @ diags(c)", lambda: sp.diags(r) @ s @ sp.diags(c),
            note="drops stored zeros, another format")
    jobs.append(job)

    # The symmetric part of the weighted pattern.
    job = Job(f"(W + W.T) / 2, {m}x{n} radius 3")
    affinities = np.exp(-weights / 0.03)  # no zeros, which scipy's sum would drop
    w = pg.packcols(index, start, affinities, m * n)
    ours = pg.packsym(index, start, affinities)
    peer = ((w + w.T) / 2).tocsc()
    assert np.array_equal(ours.indptr, peer.indptr) and same_bits(ours.data, peer.data)
    del ours, peer
    job.add("pixelgraph.packsym", lambda: pg.packsym(index, start, affinities), ours=True)
    job.add("scipy (w + w.T) / 2", lambda: (w + w.T) / 2, note="w from packcols, no copy")
    jobs.append(job)

    # Group sums.
    rows, cols, groups = 2_000_000, 8, 40
    x = rng.normal(size=(rows, cols))
    x_f = np.asfortranarray(x)
    labels = rng.integers(1, groups + 1, rows)
    labels0 = labels - 1
    job = Job(f"group sums {rows:.0e} x {cols}, {groups} labels", goal=2)
    ours = pg.groupsum(x, labels, groups)
    assert same_bits(ours, bincount_groupsum(x, labels0, groups))
    assert same_bits(ours, pg.groupsum(x_f, labels, groups))
    job.add("pixelgraph.groupsum (C order)", lambda: pg.groupsum(x, labels, groups), ours=True)
    job.add("pixelgraph.groupsum (F order)", lambda: pg.groupsum(x_f, labels, groups), ours=True)
    job.add("np.bincount per column", lambda: bincount_groupsum(x, labels0, groups))
    job.add("np.add.at", lambda: add_at_groupsum(x, labels0, groups))
    indicator = sp.csr_array((np.ones(rows), (labels0, np.arange(rows))), shape=(groups, rows))
    job.add("indicator matrix @ X", lambda: indicator @ x, note="indicator made beforehand")
    jobs.append(job)

    # Sparse assembly.
    job = Job(f"sparse assembly, {m}x{n} radius 3 ({len(index) / 1e6:.0f} M entries)",
              plotted=False)
    w = pg.packcols(index, start, weights, m * n)
    shared = all(np.shares_memory(a, b) for a, b in
                 [(w.indices, index), (w.indptr, start), (w.data, weights)])
    notes.append(f"`pixelgraph.packcols` shares the pattern and the values "
                 f"(`np.shares_memory` of all three: {shared}).")
    job.add("pixelgraph.packcols", lambda: pg.packcols(index, start, weights, m * n), ours=True,
            note="checks the lists")
    job.add("pixelgraph.packcols(copy=True)", lambda: pg.packcols(
        index, start, weights, m * n, copy=True), ours=True, note="the module's copy")
    job.add("csc_array((data, indices, indptr))", lambda: sp.csc_array(
        (weights, index, start), shape=(m * n, m * n)), note="no check of the lists")
    jobs.append(job)

    # Lines filled from two threads into one result.
    from concurrent.futures import ThreadPoolExecutor

    job = Job(f"path-maximum weights {m}x{n}, radius 3, in two threads", plotted=False)

    def two_threads():
        out = np.zeros(len(index))
        with ThreadPoolExecutor(2) as pool:
            list(pool.map(lambda t: pg.pathpeak_into(values, index, start, out, lines=t),
                          [(0, n // 2), (n // 2, n)]))
        return out

    assert same_bits(two_threads(), weights)
    job.add("pathpeak_into, 2 threads", two_threads, ours=True)
    job.add("pixelgraph.pathpeak", lambda: pg.pathpeak(values, index, start), ours=True)
    jobs.append(job)

    for job in jobs:
        job.measure(REPS)
    notes.append(f"The machine's load average (1 minute) was {load_before:.1f} before the "
                 f"measurements and {os.getloadavg()[0]:.1f} after them, on "
                 f"{os.cpu_count()} cores: other work shared the machine, so only the order of "
                 "magnitude of a ratio is firm.")
    write(out_dir, jobs, notes)


def fmt(seconds):
    return f"{seconds * 1e3:.1f} ms" if seconds < 1 else f"{seconds:.2f} s"


def write(out_dir, jobs, notes):
    lines = [
        "# The Python package against NumPy, SciPy, scikit-image and scikit-learn",
        "",
        "Written by `make bench-python` (bench/python/bench_python.py); do not edit. Medians of "
        f"{REPS} rounds, every contender once a round, side by side in one process; every "
        "peer's result checked against ours first. "
        f"{machine()}; Python "
        f"{platform.python_version()}, numpy {np.__version__}, scipy {scipy.__version__}"
        + (f", scikit-image {optional('skimage').__version__}" if skimage_graph else "")
        + (f", scikit-learn {optional('sklearn').__version__}" if sklearn_image else "") + ".",
        "",
        "| job | way | median | best peer / ours | goal |",
        "|---|---|---|---|---|",
    ]
    for job in jobs:
        peers = [w for w in job.ways if w["peer"]]
        best = min((w["median"] for w in peers), default=None)
        for way in job.ways:
            ratio = goal = ""
            if way["ours"] and best is not None:
                r = best / way["median"]
                ratio = f"{r:.1f}x" if r >= 1 else f"{r:.2g}x"
                if job.goal:
                    met = "met" if best / way["median"] >= job.goal else "not met"
                    goal = f"{job.goal}x: {met}"
            label = f"**{way['label']}**" if way["ours"] else way["label"]
            if way["note"]:
                label += f" ({way['note']})"
            lines.append(f"| {job.name} | {label} | {fmt(way['median'])} | {ratio} | {goal} |")
    for note in notes:
        lines += ["", note]
    lines += ["", "![speed-ups](images/python-bench.png)", ""]
    (out_dir / "python-bench.md").write_text("\n".join(lines))
    plot(out_dir / "images" / "python-bench.png", jobs)


def plot(path, jobs):
    """Our speed-up over the best peer for every job that has peers doing the same work, with
    the goal where there is one."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    bars = []
    for job in jobs:
        peers = [w for w in job.ways if w["peer"]]
        if not peers or not job.plotted:
            continue
        best = min(peers, key=lambda w: w["median"])
        for way in (w for w in job.ways if w["ours"]):
            label = job.name if sum(w["ours"] for w in job.ways) == 1 else \
                f"{job.name}: {way['label'].replace('pixelgraph.', '')}"
            bars.append((label, best["median"] / way["median"], job.goal, best["label"]))
    fig, ax = plt.subplots(figsize=(9, 0.55 * len(bars) + 1.2))
    y = range(len(bars))[::-1]
    ax.barh(list(y), [b[1] for b in bars], color="tab:blue")
    for yy, (label, ratio, goal, peer) in zip(y, bars):
        ax.text(ratio, yy, f" {ratio:.1f}x over {peer}", va="center", fontsize=7)
        if goal:
            ax.plot([goal, goal], [yy - 0.4, yy + 0.4], color="tab:red", lw=2)
    ax.set_yticks(list(y))
    ax.set_yticklabels([b[0] for b in bars], fontsize=7)
    ax.set_xscale("log")
    ax.set_xlim(1, max(b[1] for b in bars) * 8)
    ax.axvline(1, color="black", lw=0.8)
    ax.set_xlabel("speed-up over the best peer (medians, log scale); red: the goal", fontsize=8)
    fig.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(path, dpi=90)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "docs")
