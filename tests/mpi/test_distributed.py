"""python3 -m pixelgraph segment in one process and under mpirun -n 2 (make test-mpi): the
strips of the graph, the same segments from both routes, every refusal as one line with a
non-zero exit on every rank and no hang."""
import os
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

HERE = Path(__file__).resolve().parent
RANKS = 2
MPIRUN = ["mpirun", "--oversubscribe", "-n", str(RANKS)]
ENV = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1",
           OMPI_MCA_rmaps_base_oversubscribe="1")
TIMEOUT = 300  # a hang fails the test instead of the run


def run(args, ranks):
    """The command's exit status and standard error, in one process (ranks 0) or on ranks."""
    command = [sys.executable, "-m", "pixelgraph", "segment", *map(str, args)]
    if ranks:
        command = MPIRUN + command
    done = subprocess.run(command, env=ENV, capture_output=True, text=True, timeout=TIMEOUT)
    return done.returncode, done.stderr


def scene(m=60, n=80, seed=5):
    """A disc and a bar on a background, with noise, and their regions."""
    rows, cols = np.mgrid[0:m, 0:n]
    truth = np.zeros((m, n), int)
    truth[(rows - 22) ** 2 + (cols - 24) ** 2 < 12**2] = 1
    truth[36:48, 40:68] = 2
    image = np.array([0.2, 0.8, 0.5])[truth] + np.random.default_rng(seed).normal(0, 0.05, (m, n))
    return image, truth


def test_rows_of_each_rank_equal_the_one_process_graph():
    done = subprocess.run(MPIRUN + [sys.executable, str(HERE / "ranks.py")], env=ENV,
                          capture_output=True, text=True, timeout=TIMEOUT)
    assert done.returncode == 0, done.stdout + done.stderr


@pytest.mark.parametrize("suffix", [".npy", ".png"])
def test_one_and_two_ranks_give_the_same_segments(tmp_path, suffix):
    image, truth = scene()
    np.save(tmp_path / "scene.npy", image)
    outputs = []
    for ranks in (0, RANKS):
        out = tmp_path / f"segments-{ranks}{suffix}"
        assert run([tmp_path / "scene.npy", 3, "--output", out, "--radius", 4, "--sigma", 0.02],
                   ranks) == (0, "")
        outputs.append(out.read_bytes())
    assert outputs[0] == outputs[1]
    if suffix == ".npy":
        labels = np.load(tmp_path / "segments-0.npy")
        assert labels.dtype == np.int32 and labels.shape == truth.shape
        # numbered by first pixel column by column: the background, the disc, the bar
        assert np.array_equal(labels, truth)


def _nan_in_last_strip(tmp_path):
    image, _ = scene(20, 30)
    image[3, 27] = np.nan
    np.save(tmp_path / "nan.npy", image)
    return tmp_path / "nan.npy"


def _too_large(tmp_path):
    # 1.6 gigapixels in a sparse file: refused before a pixel is read
    path = tmp_path / "large.npy"
    np.lib.format.open_memmap(path, mode="w+", dtype=np.uint8, shape=(40000, 40000)).flush()
    return path


def _not_an_image(tmp_path):
    (tmp_path / "text.png").write_text("not a picture")
    return tmp_path / "text.png"


def _small(tmp_path):
    np.save(tmp_path / "small.npy", scene(20, 30)[0])
    return tmp_path / "small.npy"


REFUSALS = [
    (lambda t: t / "missing.npy", 3, "x.npy", 1, "no image file {image}"),
    (_not_an_image, 3, "x.npy", 1,
     "cannot read {image} as an image: cannot identify image file '{image}'"),
    (_small, 0, "x.npy", 1, "K should be a whole number from 1 to 599 (the pixels less one), not 0"),
    (_small, 600, "x.npy", 1,
     "K should be a whole number from 1 to 599 (the pixels less one), not 600"),
    (_small, "two", "x.npy", 1,
     "K should be a whole number from 1 to 599 (the pixels less one), not two"),
    (_nan_in_last_strip, 3, "x.npy", 1, "{image}: some pixels are NaN or infinite"),
    (_small, 3, "x.txt", 1, "{output}: the output should be a .npy file (segment numbers) or a "
     ".png file (the segments drawn over the image)"),
    (_small, 3, None, 2, "the following arguments are required: --output/-o (see --help)"),
]


@pytest.mark.parametrize("ranks", [0, RANKS])
@pytest.mark.parametrize("image, k, output, status, text", REFUSALS)
def test_refusals(tmp_path, ranks, image, k, output, status, text):
    path = image(tmp_path)
    out = None if output is None else tmp_path / output
    code, err = run([path, k] + ([] if out is None else ["--output", out]), ranks)
    lines = [line for line in err.splitlines() if line.startswith("pixelgraph segment")]
    assert code == status
    assert lines == ["pixelgraph segment: error: " + text.format(image=path, output=out)]
    assert "Traceback" not in err
    assert out is None or not out.exists()


@pytest.mark.parametrize("ranks", [0, RANKS])
def test_an_image_too_large_for_memory(tmp_path, ranks):
    path = _too_large(tmp_path)
    code, err = run([path, 3, "--output", tmp_path / "x.npy"], ranks)
    lines = [line for line in err.splitlines() if line.startswith("pixelgraph segment")]
    assert code == 1 and len(lines) == 1 and "Traceback" not in err
    where = "in one process" if ranks == 0 else f"on a machine of {RANKS} ranks"
    assert lines[0].startswith("pixelgraph segment: error: a 40000-by-40000 image at radius 5 "
                               "needs about ") and where in lines[0], lines[0]
