"""Images of known regions, for judging segmentations: each scene is made again from its name,
size and seed, the same pixels every time.

``scene(name, rows, cols, seed=0)`` returns ``(image, truth, k)``: the image (rows, cols) or
(rows, cols, 3) in 0 to 1, the region of every pixel (0 to k - 1) and the number of regions.
``in_region(labels, truth, k)`` is the share of pixels in their region under the best matching
of segment numbers to regions. Shapes are placed in proportion to the size, so one scene at
several sizes has the same layout.
"""
import numpy as np
from scipy.optimize import linear_sum_assignment

NAMES = ("shapes", "low_contrast", "noisy", "ramp", "colour", "background", "five")


def _grid(rows, cols):
    r, c = np.mgrid[0:rows, 0:cols]
    return r / rows, c / cols


def _disc_and_bar(rows, cols):
    """A disc and a bar on a background: regions 0 (background), 1 (disc), 2 (bar)."""
    y, x = _grid(rows, cols)
    truth = np.zeros((rows, cols), dtype=int)
    truth[((y - 0.38) * rows) ** 2 + ((x - 0.3) * cols) ** 2 < (0.22 * min(rows, cols)) ** 2] = 1
    truth[(y > 0.6) & (y < 0.82) & (x > 0.5) & (x < 0.88)] = 2
    return truth


def scene(name, rows, cols, seed=0):
    rng = np.random.default_rng([seed, NAMES.index(name), rows, cols])
    y, x = _grid(rows, cols)
    if name in ("shapes", "low_contrast", "noisy", "ramp"):
        truth = _disc_and_bar(rows, cols)
        levels, noise = {
            "shapes": ((0.5, 0.15, 0.85), 0.02),
            "low_contrast": ((0.5, 0.4, 0.6), 0.01),
            "noisy": ((0.5, 0.2, 0.8), 0.05),
            "ramp": ((0.5, 0.15, 0.85), 0.02),
        }[name]
        image = np.take(levels, truth)
        if name == "ramp":  # light falling off from left to right, to a third
            image = image * (1.0 - 0.65 * x)
        return image + noise * rng.standard_normal((rows, cols)), truth, 3
    if name == "colour":
        # Three regions of the same brightness, told apart by their hue alone.
        truth = _disc_and_bar(rows, cols)
        colours = np.array([[0.55, 0.45, 0.5], [0.35, 0.6, 0.55], [0.7, 0.4, 0.4]])
        image = colours[truth] + 0.02 * rng.standard_normal((rows, cols, 3))
        return image, truth, 3
    if name == "background":
        # A small square on a large even background, with a faint shading across it.
        truth = np.zeros((rows, cols), dtype=int)
        truth[(abs(y - 0.7) < 0.1) & (abs(x - 0.25) < 0.1 * rows / cols)] = 1
        image = np.where(truth == 1, 0.75, 0.4) + 0.05 * y + 0.02 * rng.standard_normal(
            (rows, cols))
        return image, truth, 2
    if name == "five":
        # Five flat regions: four quadrants of unequal size and a disc across their meeting point.
        truth = (y > 0.45).astype(int) + 2 * (x > 0.6)
        truth[((y - 0.45) * rows) ** 2 + ((x - 0.6) * cols) ** 2 < (0.18 * min(rows, cols))**2] = 4
        levels = (0.1, 0.35, 0.6, 0.85, 0.5)
        return np.take(levels, truth) + 0.02 * rng.standard_normal((rows, cols)), truth, 5
    raise ValueError(f"no scene {name}")


def in_region(labels, truth, k):
    """The share of pixels whose segment is their region's, segments matched to regions at best."""
    counts = np.zeros((k, k))
    np.add.at(counts, (np.ravel(labels), np.ravel(truth)), 1)
    rows, cols = linear_sum_assignment(-counts)
    return counts[rows, cols].sum() / np.size(truth)
