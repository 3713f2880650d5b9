"""pixelgraph.groupsum: the module's examples, the order of summation in every layout and label
type, and every refusal with its text and type."""
import numpy as np
import pytest
import scipy.sparse as sp
from conftest import raises_text, same_bits

import pixelgraph as pg
from pixelgraph import _core

T = _core.texts["groupsum"]
X = np.array([[1, 10], [2, 20], [3, 30.0]])


def test_worked_examples():
    assert pg.groupsum(X, [2, 1, 2], 2).tolist() == [[2, 20], [4, 40]]
    # default group count: the data's columns
    assert pg.groupsum(np.array([[1, 2, 3], [4, 5, 6.0]]), [2, 1]).tolist() == [
        [4, 5, 6], [1, 2, 3], [0, 0, 0]]
    assert pg.groupsum(X, [2, 1, 2], 3).tolist() == [[2, 20], [4, 40], [0, 0]]
    assert pg.groupsum(X, [2.9, 1.2, 2.0], 2.5).tolist() == [[2, 20], [4, 40]]
    assert pg.groupsum(X, np.array([[2], [1], [2]]), 2).shape == (2, 2)
    assert pg.groupsum(np.zeros((0, 4)), []).tolist() == [[0.0] * 4] * 4
    assert pg.groupsum(np.zeros((3, 0)), [7, 8, 9]).shape == (0, 0)
    one = pg.groupsum(np.array([-0.0, 1.0]), [1, 2], 2)
    assert one.shape == (2,) and same_bits(one, [0.0, 1.0])  # -0 alone sums to +0


def test_every_layout_and_label_type_sums_alike(rng):
    rows, cols, groups = 10007, 5, 13
    data = rng.normal(size=(rows, cols)) * 10.0 ** rng.integers(-8, 8, (rows, cols))
    labels = rng.integers(1, groups + 1, rows)
    # the order of summation: ascending rows, one rounding per addition
    want = np.zeros((groups, cols))
    for i in range(rows):
        want[labels[i] - 1] += data[i]
    f = np.asfortranarray(data)
    for d in [f, data, data[::-1][::-1], np.asfortranarray(np.hstack([data, data]))[:, :cols]]:
        for lab in [labels.astype(float), labels.astype(np.int32), labels, labels.astype(np.uint8),
                    labels + 0.5]:
            assert same_bits(pg.groupsum(d, lab, groups), want)
    assert same_bits(pg.groupsum(data.astype(np.float32), labels, groups),
                     pg.groupsum(data.astype(np.float32).astype(float), labels, groups))


@pytest.mark.parametrize(
    "args, exc, text",
    [
        ((X, [2, 1]), ValueError, T["kMismatch"]),
        ((X, [2, 1], "x"), ValueError, T["kMismatch"]),  # counted before the count is read
        ((sp.csc_array(X), [1, 2, 1]), TypeError, T["kDataClass"]),
        ((X.astype(complex), [1, 2, 1]), TypeError, T["kDataClass"]),
        ((X, sp.csc_array(np.ones((3, 1)))), TypeError, T["kLabelsClass"]),
        ((X, np.array([1, 2, 1j])), TypeError, T["kLabelsClass"]),
        ((X, [1, 2, 1], []), ValueError, T["kCountEmpty"]),
        ((X, [1, 2, 1], -1), ValueError, T["kCountNegative"]),
        ((X, [1, 2, 1], np.nan), ValueError, T["kCountNegative"]),
        ((np.zeros((0, 2)), [], -1), ValueError, T["kCountNegative"]),
        ((X, [1, 3, 1], 2), ValueError, T["kLabelRange"]),
        ((X, [1, 0.5, 1], 2), ValueError, T["kLabelRange"]),
        ((X, [1, np.nan, 1], 2), ValueError, T["kLabelRange"]),
        ((X, np.array([1, 0, 1], np.int32), 2), ValueError, T["kLabelRange"]),
        ((X, np.array([1, 2**40, 1]), 2), ValueError, T["kLabelRange"]),
        ((X, [1, 1, 1], 0), ValueError, T["kLabelRange"]),
    ],
)
def test_refusals(args, exc, text):
    with raises_text(exc, text):
        pg.groupsum(*args)


def test_labels_unchecked_without_columns():
    assert pg.groupsum(np.zeros((3, 0)), [0, -5, np.nan], 2).shape == (2, 0)


def test_binding_refusals():
    with pytest.raises(ValueError, match="data should be"):
        pg.groupsum(np.ones((2, 2, 2)), [1, 1])
    with pytest.raises(ValueError, match="labels should be a vector"):
        pg.groupsum(np.ones((4, 2)), np.ones((2, 2)))
