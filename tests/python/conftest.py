"""Helpers of the Python package's tests (run by make test-python against the installed
package in build/python-venv)."""
import re
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]


def same_bits(a, b):
    """Equal shapes and equal bits of every element: -0 differs from +0, NaNs compare by their
    bits."""
    a, b = np.asarray(a), np.asarray(b)
    if a.shape != b.shape or a.dtype.itemsize != b.dtype.itemsize:
        return False
    view = {1: np.uint8, 2: np.uint16, 4: np.uint32, 8: np.uint64, 16: np.uint64}[a.dtype.itemsize]
    return np.array_equal(
        np.ascontiguousarray(a).view(view), np.ascontiguousarray(b).view(view)
    )


def same_sparse(a, b):
    """The same CSC storage: shape, column starts, row indices and value bits."""
    return (
        a.shape == b.shape
        and np.array_equal(a.indptr, b.indptr)
        and np.array_equal(a.indices, b.indices)
        and same_bits(a.data, b.data)
    )


@pytest.fixture
def rng():
    return np.random.default_rng(20261212)


def raises_text(exc_type, text):
    """pytest.raises for an exact message."""
    return pytest.raises(exc_type, match="^" + re.escape(text) + "$")
