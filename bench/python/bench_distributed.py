"""The command python3 -m pixelgraph segment in one process and on 1, 2 and 4 MPI ranks
(make bench-mpi; docs/distributed.md): time, the peak resident memory of every rank, the time of
one product with the normalised matrix, and how far the segments agree.

    bench_distributed.py OUT.md SIDE [SIDE ...]      e.g. docs/distributed-bench.md 1024 2048

Each SIDE is a SIDE-by-SIDE float32 scene of six regions with noise (.npy). The one-process
route (pixelgraph.segment) runs only up to PLAIN_MAX_SIDE, its graph needing some 33 bytes a
pair. Environment: BENCH_RANKS (default "1 2 4"), BENCH_K (6), BENCH_RADIUS (5). Run as
`bench_distributed.py --matvec IMAGE RADIUS` under mpirun it prints the median time of a product.
"""
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

PLAIN_MAX_SIDE = 512
ENV = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1",
           OMPI_MCA_rmaps_base_oversubscribe="1")


def scene(side, seed=7):
    """Six regions of about equal size (two rows of three, the middle column's border a wave)
    of shades 0.2 or more apart from their neighbours', with noise 0.02, and the regions."""
    rows, cols = np.mgrid[0:side, 0:side] / side
    wave = 0.5 + 0.08 * np.sin(2 * np.pi * cols * 3)
    truth = (3 * (rows >= wave) + np.minimum((3 * cols).astype(int), 2)).astype(np.int8)
    shades = np.array([0.0, 0.6, 0.2, 0.8, 0.4, 1.0])
    noise = np.random.default_rng(seed).normal(0, 0.02, (side, side))
    return (shades[truth] + noise).astype(np.float32), truth


def agreement(a, b):
    """The share of pixels in the same segment after the best matching of segment numbers."""
    from scipy.optimize import linear_sum_assignment

    k = int(max(a.max(), b.max())) + 1
    table = np.zeros((k, k), np.int64)
    np.add.at(table, (a.ravel(), b.ravel()), 1)
    rows, cols = linear_sum_assignment(-table)
    return table[rows, cols].sum() / a.size


def run(folder, image, ranks, k, radius):
    """Wall time, peak RSS of every process (bytes), the stage lines and the labels."""
    out = folder / f"labels-{ranks}.npy"
    command = [sys.executable, "-m", "pixelgraph", "segment", str(image), str(k), "--output",
               str(out), "--radius", str(radius), "--verbose"]
    rss = folder / "rss"
    if ranks == 0:
        command = ["/usr/bin/time", "-f", "%M", "-o", f"{rss}.0"] + command
    else:
        timed = " ".join(["/usr/bin/time", "-f", "%M", "-o", f"{rss}.$OMPI_COMM_WORLD_RANK"]
                         + command + ["--mpi"])
        command = ["mpirun", "-n", str(ranks), "sh", "-c", timed]
    clock = time.perf_counter()
    done = subprocess.run(command, env=ENV, capture_output=True, text=True)
    wall = time.perf_counter() - clock
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed:\n{done.stdout}{done.stderr}")
    peaks = [1024 * int(Path(f"{rss}.{r}").read_text().split()[-1]) for r in range(max(ranks, 1))]
    stages = dict(re.findall(r"pixelgraph segment: ([a-z-]+)[^(]*\(([0-9.]+) s\)",
                             done.stdout))
    products = re.search(r"([0-9]+) products", done.stdout)
    stages["products"] = products.group(1) if products else ""
    return wall, peaks, stages, np.load(out), done.stdout


def matvec_time(image, ranks, radius):
    script = [sys.executable, __file__, "--matvec", str(image), str(radius)]
    done = subprocess.run(["mpirun", "-n", str(ranks)] + script, env=ENV, capture_output=True,
                          text=True, check=True)
    return float(done.stdout.split()[-1])


def matvec_worker(path, radius):
    """Under mpirun: builds the normalised matrix as the command does, times products."""
    from pixelgraph import _images, distributed as d

    comm = d.MPI.COMM_WORLD
    image = _images.Image(path)
    m, n = image.shape
    columns = d.strip(n, comm.Get_size(), comm.Get_rank())
    first, edges = d.edge_strip(image, columns, radius, comm)
    a = d._matrix(edges, first, m, n, columns, radius, d.defaults()[1], d.PETSc.Comm(comm))
    x, y = a.createVecs()
    x.set(1.0)
    times = []
    for _ in range(11):
        comm.Barrier()
        clock = time.perf_counter()
        a.mult(x, y)
        comm.Barrier()
        times.append(time.perf_counter() - clock)
    if comm.Get_rank() == 0:
        print(f"{np.median(times):.6f}")


def main(out, sides):
    ranks_list = [int(r) for r in os.environ.get("BENCH_RANKS", "1 2 4").split()]
    k = int(os.environ.get("BENCH_K", "6"))
    radius = int(os.environ.get("BENCH_RADIUS", "5"))
    lines = [
        "# python3 -m pixelgraph segment on 1, 2 and 4 ranks",
        "",
        f"Written by `{' '.join(['bench/python/bench_distributed.py', out] + sides)}` "
        f"(`make bench-mpi`) on {os.cpu_count()} cores; K = {k}, radius {radius}, the "
        "default sigma; a SIDE-by-SIDE float32 scene of six regions with noise. "
        "`plain` is one process (pixelgraph.segment), `n` ranks the distributed route "
        "(`--mpi` for one). Peak RSS per process from /usr/bin/time; stage times from "
        "`--verbose` (rank 0); the product is one multiplication by the normalised matrix "
        "(median of 11). Agreement: pixels in the same segment as in the run on one rank, "
        "after matching segment numbers; truth: the same against the scene's regions.",
        "",
        "| side | route | wall s | graph s | eigen s | products | product ms | k-means s "
        "| largest rank RSS MiB | ratio to 1 rank | agreement % | truth % |",
        "|---|---|---|---|---|---|---|---|---|---|---|---|",
    ]
    with tempfile.TemporaryDirectory() as tmp:
        folder = Path(tmp)
        for side in map(int, sides):
            image, truth = scene(side)
            path = folder / f"scene-{side}.npy"
            np.save(path, image)
            del image
            routes = ([0] if side <= PLAIN_MAX_SIDE else []) + ranks_list
            results = {}
            for ranks in routes:
                results[ranks] = run(folder, path, ranks, k, radius)
                print(f"side {side}, {ranks or 'plain'}: {results[ranks][0]:.1f} s, "
                      f"{max(results[ranks][1]) / 2**20:.0f} MiB", flush=True)
            one = results[ranks_list[0]]
            for ranks in routes:
                wall, peaks, stages, labels, _ = results[ranks]
                product = "" if ranks == 0 else f"{1000 * matvec_time(path, ranks, radius):.0f}"
                lines.append(
                    f"| {side} | {ranks or 'plain'} | {wall:.1f} | {stages.get('graph', '')} | "
                    f"{stages.get('eigenvectors', '')} | {stages['products']} | {product} | "
                    f"{stages.get('k-means', '')} | {max(peaks) / 2**20:.0f} | {max(peaks) / max(one[1]):.2f} | "
                    f"{100 * agreement(labels, one[3]):.3f} | "
                    f"{100 * agreement(labels, truth):.2f} |")
            Path(out).write_text("\n".join(lines) + "\n")
    print(f"wrote {out}")


if __name__ == "__main__":
    if sys.argv[1] == "--matvec":
        matvec_worker(sys.argv[2], int(sys.argv[3]))
    else:
        main(sys.argv[1], sys.argv[2:])
