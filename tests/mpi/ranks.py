"""Run on every rank by test_distributed.py (mpirun -n 2): each rank's rows of the graph against
pixelgraph.affinity bit for bit, and the function over a communicator. Prints one line per
failed case and exits 1 if any failed."""
import sys

import numpy as np

import pixelgraph as pg
from pixelgraph import distributed

comm = distributed.MPI.COMM_WORLD
rank, size = comm.Get_rank(), comm.Get_size()
rng = np.random.default_rng(20261213)
failed = []

# (image, radius, sigma, pairs built at once): colour of integer values, grey floats with blocks
# of a few columns, a radius wider than a strip, the smallest window, a flat image (no edge).
cases = [
    (rng.integers(0, 256, (23, 31, 3)).astype(np.uint8), 3, 0.05, 1 << 23),
    (rng.random((40, 17)), 2, 0.04, 600),
    (rng.random((12, 9)), 5, 0.1, 1 << 23),
    (rng.random((9, 12)), 1, 0.02, 10),
    (np.full((6, 8), 0.3), 2, 0.04, 1 << 23),
]
for number, (image, radius, sigma, budget) in enumerate(cases):
    m, n = image.shape[:2]
    columns = distributed.strip(n, size, rank)
    rows = distributed.affinity_rows(image, columns, radius, sigma, comm, budget=budget)
    whole = pg.affinity(image, radius, sigma).tocsr()[m * columns[0]: m * columns[1]]
    if not (rows.shape == whole.shape and np.array_equal(rows.indptr, whole.indptr)
            and np.array_equal(rows.indices, whole.indices)
            and np.array_equal(rows.data.view(np.uint64), whole.data.view(np.uint64))):
        failed.append(f"rank {rank}: the rows of case {number} differ from pixelgraph.affinity")

# The same segments over the world and over each rank alone (a communicator of one).
rows, cols = np.mgrid[0:30, 0:40]
scene = np.where((rows - 12) ** 2 + (cols - 14) ** 2 < 8**2, 0.8, 0.2)
scene += rng.normal(0, 0.02, scene.shape)
scene = comm.bcast(scene, root=0)
labels, columns = distributed.segment(scene, 2, radius=3, sigma=0.02, comm=comm)
alone, _ = distributed.segment(scene, 2, radius=3, sigma=0.02, comm=distributed.MPI.COMM_SELF)
if not np.array_equal(labels, alone[:, columns[0]: columns[1]]):
    failed.append(f"rank {rank}: segments over {size} ranks differ from those of one")
if labels.dtype != np.int32 or labels.shape != (30, columns[1] - columns[0]):
    failed.append(f"rank {rank}: labels {labels.dtype} {labels.shape}")

for line in failed:
    print(line, flush=True)
sys.exit(1 if comm.allreduce(len(failed)) else 0)
