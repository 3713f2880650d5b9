"""The same random inputs through the Octave modules and functions (make octave) and through
the package: the same results, bit for bit. Skipped only where Octave is not installed."""
import os
import shutil
import subprocess

import numpy as np
import pytest
import scipy.io
import scipy.sparse as sp
from conftest import ROOT, same_bits, same_sparse

import pixelgraph as pg

MODULES = os.environ.get("PIXELGRAPH_OCTAVE_MODULES", str(ROOT / "build" / "octave"))


def inputs(rng):
    m1, n1 = 83, 71
    m2, n2 = 47, 59
    v2 = rng.normal(size=(m2, n2))
    v2[rng.random((m2, n2)) < 0.05] = np.nan
    m, n = 300, 200
    s = sp.random(m, n, 0.05, format="csc", random_state=rng.integers(1 << 30))
    s.data = rng.normal(size=s.nnz) * 10.0 ** rng.integers(-20, 20, s.nnz)
    sc = s.astype(complex)
    sc.data += 1j * rng.normal(size=s.nnz)
    rows = 5000
    return {
        "r1": np.array([3.0]), "size1": np.array([m1, n1], float),
        "v1": rng.random((m1, n1)) * 3 - 1,
        "r2": np.array([2.0, 4.0]),
        "samp1": (rng.random((m2, n2)) > 0.2) * rng.choice([1.0, np.nan, -3.0], (m2, n2)),
        "samp2": (rng.random((m2, n2)) > 0.3).astype(float),
        "v2": v2, "labels2": rng.integers(-1, 4, (m2, n2)).astype(float),
        "S": s, "Sc": sc,
        "rowFactor": rng.normal(size=m) * 1e3, "colFactor": rng.normal(size=n) * 1e-3,
        "data": rng.normal(size=(rows, 6)) * 10.0 ** rng.integers(-10, 10, (rows, 6)),
        "groupLabels": rng.integers(1, 12, rows).astype(float) + 0.75, "groupCount": 11.0,
        "data2": rng.normal(size=(rows, 7)), "groupLabels2": rng.integers(1, 8, rows).astype(float),
        "factors2": rng.normal(size=m2 * n2),
        # images of integer values, whose Sobel edges are exact in any order of summation
        "grey": rng.integers(0, 256, (40, 50)).astype(float),
        "colour": rng.integers(0, 256, (30, 40, 3)).astype(np.uint8),
    }


def test_same_results_as_the_octave_modules(tmp_path):
    octave = shutil.which("octave-cli")
    if octave is None:
        pytest.skip("octave-cli is not installed")
    assert os.path.isfile(os.path.join(MODULES, "boxreach.mex")), \
        f"no Octave modules in {MODULES}: run make octave"
    given = inputs(np.random.default_rng(16))
    scipy.io.savemat(tmp_path / "in.mat", given)
    subprocess.run([octave, "--norc", "--no-history", "--quiet", str(ROOT / "tests" / "python" /
                    "octave_side.m"), MODULES, str(tmp_path / "in.mat"), str(tmp_path / "out.mat")],
                   check=True, capture_output=True)
    got = scipy.io.loadmat(tmp_path / "out.mat")
    g = given

    def column(name):
        return got[name].ravel(order="F")

    index1, start1 = pg.boxreach(g["r1"], g["size1"])
    index2, start2 = pg.boxreach(g["r2"], g["samp1"], g["samp2"])
    for ours, name in [(index1, "index1"), (start1, "start1"), (index2, "index2"),
                       (start2, "start2")]:
        assert got[name].dtype == np.uint32 and same_bits(ours, column(name)), name
    weight1 = pg.pathpeak(g["v1"], index1, start1)
    assert same_bits(weight1, column("weight1"))
    assert same_bits(pg.pathpeak(g["v2"], index2, start2, g["labels2"]), column("weight2"))
    assert same_sparse(pg.packcols(index1, start1, weight1, start1.size - 1),
                       got["W"])
    assert same_sparse(pg.sidescale(g["S"], g["rowFactor"], g["colFactor"]), got["R1"])
    assert same_sparse(pg.sidescale(g["S"], None, g["colFactor"]), got["R2"])
    assert same_sparse(pg.sidescale(g["Sc"], g["rowFactor"], g["colFactor"]), got["R3"])
    assert same_bits(pg.groupsum(g["data"], g["groupLabels"], g["groupCount"]), got["G1"])
    assert same_bits(pg.groupsum(g["data2"], g["groupLabels2"]), got["G2"])
    # the symmetric pair: a symmetric pattern, and one that a masked boxreach makes
    s1 = pg.packsym(index1, start1, weight1)
    weight2 = pg.pathpeak(g["v2"], index2, start2, g["labels2"])
    s2 = pg.packsym(index2, start2, weight2)
    assert same_sparse(s1, got["S1"]) and same_sparse(s2, got["S2"])
    a1, d1 = pg.symscale(s1, degrees=True)
    assert same_sparse(a1, got["A1"]) and same_bits(d1, column("d1"))
    assert same_sparse(pg.symscale(s2, g["factors2"]), got["A2"])
    # the toolbox's pixelaffinity and its counterpart
    assert same_sparse(pg.affinity(g["grey"], 3, 0.04), got["P1"])
    assert same_sparse(pg.affinity(g["colour"], (2, 3), 0.05), got["P2"])
