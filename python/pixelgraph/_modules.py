"""The modules for NumPy and SciPy arrays, over the kernels of pixelgraph._core.

Each function checks its arguments in the order of the module it is named after and raises its
texts (ValueError for sizes and values, TypeError for types); the texts come from the modules'
sources through the extension. Where the binding refuses what the module could not be asked,
it says so in a text of its own, below.
"""
import numbers

import numpy as np
import scipy.sparse as sp

from . import _core

# The package's functions over the modules: one for each module of the binding (_core.texts),
# and the forms that fill shared outputs from several threads.
__all__ = [
    "boxreach",
    "boxreach_into",
    "boxreach_starts",
    "groupsum",
    "packcols",
    "packsym",
    "pathpeak",
    "pathpeak_into",
    "sidescale",
    "symscale",
]

_BOX = _core.texts["boxreach"]
_PEAK = _core.texts["pathpeak"]
_PACK = _core.texts["packcols"]
_SCALE = _core.texts["sidescale"]
_GROUP = _core.texts["groupsum"]
_PACKSYM = _core.texts["packsym"]
_SYMSCALE = _core.texts["symscale"]

# The binding's own texts.
_ORDER = "order should be 'F' (pixels numbered column by column) or 'C' (row by row)"
_GRID = "grid should be a size (M, N), a number s for an s-by-s grid, or a 2-D pixel mask"
_LINES = "lines should be (first, stop), integers with 0 <= first <= stop <= the number of lines"
_OUT = "the output should be a writeable contiguous one-dimensional array of {}"
_STARTS = "pair_start should be an int32 or uint32 array"
_COPY = "copy should be True or False"
_DEGREES = "degrees should be True or False"
_COUNT = "the count should be a real number"
_FACTOR_SHAPE = "a factor should be a vector: shape (n,), (n, 1) or (1, n)"
_FACTORS_SHAPE = "s should be a vector: shape (n,), (n, 1) or (1, n)"
_DATA_SHAPE = "data should be one- or two-dimensional"
_LABELS_SHAPE = "labels should be a vector: shape (n,), (n, 1) or (1, n)"

_INT32_MAX = 2**31 - 1
_REAL_KINDS = "biuf"  # bool, signed and unsigned integers, floats
_INDEX_TYPES = (np.dtype(np.int32), np.dtype(np.uint32))


def _lines_first(order):
    """True when pixels are numbered along the first axis (order 'F'), as the modules number."""
    if order == "F":
        return True
    if order == "C":
        return False
    raise ValueError(_ORDER)


def _count(x):
    """The number of elements of an array, a sparse matrix or anything numpy takes as one."""
    return int(np.prod(x.shape)) if sp.issparse(x) else int(np.size(x))


def _is_real(a):
    return a.dtype.kind in _REAL_KINDS


def _doubles(a):
    """A real numeric ndarray as float64: itself when it is, else a converted copy."""
    return a if a.dtype == np.float64 else a.astype(np.float64)


def _flat(a, lines_first):
    """The elements of a 2-D array in the kernel's numbering, one-dimensional: a view when the
    array is laid out in that order, else a copy."""
    return np.ravel(a, order="F" if lines_first else "C")


def _first_number(x, text_empty):
    """The first element of a count as a float (as mxGetScalar reads it)."""
    a = np.asarray(x)
    if a.size == 0:
        raise ValueError(text_empty)
    first = a.ravel()[0]
    if not isinstance(first, (numbers.Real, np.bool_)) or a.dtype.kind not in _REAL_KINDS:
        raise TypeError(_COUNT)
    return float(first)


# ---- boxreach ---------------------------------------------------------------------------------


class _Grid:
    """boxreach's arguments in the kernel's terms: radii along its lines, its rows and lines,
    and the masks flattened in its numbering."""

    def __init__(self, radius, grid, neighbour_mask, order):
        lines_first = _lines_first(order)
        a, b = _radii(radius)
        m, n, mask1 = _grid(grid)
        mask2 = _neighbour_mask(neighbour_mask, m, n)
        self.shape = (m, n)
        if lines_first:
            self.radii, self.rows, self.lines = (a, b), m, n
        else:
            self.radii, self.rows, self.lines = (b, a), n, m
        self.mask1 = None if mask1 is None else _flat(mask1, lines_first)
        self.mask2 = None if mask2 is None else _flat(mask2, lines_first)

    def args(self):
        return (*self.radii, self.rows, self.lines)


def _radii(radius):
    if sp.issparse(radius):
        raise TypeError(_BOX["kRadiusArray"])
    r = np.asarray(radius)
    if not _is_real(r):
        raise TypeError(_BOX["kRadiusArray"])
    if r.size == 0:
        raise ValueError(_BOX["kRadiusArray"])
    flat = r.ravel()
    a = _core.trunc_int32(float(flat[0]))
    b = _core.trunc_int32(float(flat[1])) if flat.size > 1 else a
    if a < 1 or b < 1:
        raise ValueError(_BOX["kRadiusPositive"])
    return a, b


def _grid(grid):
    """Rows, columns and the pixel mask (or None) that grid gives."""
    if sp.issparse(grid):
        raise TypeError(_BOX["kDouble"] if not _is_real(grid) else _BOX["kSamp1Full"])
    g = np.asarray(grid)
    if not _is_real(g):
        raise TypeError(_BOX["kDouble"])
    if g.ndim == 2:
        m, n = g.shape
        mask = g  # converted once its size is known to be one
    elif g.ndim <= 1 and g.size in (1, 2):
        flat = g.ravel()
        m = _core.trunc_int32(float(flat[0]))
        n = _core.trunc_int32(float(flat[1])) if flat.size == 2 else m
        if m < 0 or n < 0:
            raise ValueError(_BOX["kGridNegative"])
        mask = None
    else:
        raise ValueError(_GRID)
    # P + 1 entries of pair_start must be countable in 32 bits.
    if n > 0 and m > (_INT32_MAX - 1) // n:
        raise ValueError(_BOX["kGridTooLarge"])
    return m, n, None if mask is None else _doubles(mask)


def _neighbour_mask(mask, m, n):
    if mask is None:
        return None
    if sp.issparse(mask):
        if mask.shape != (m, n) or not _is_real(mask):
            raise ValueError(_BOX["kSamp2Match"])
        raise TypeError(_BOX["kSamp2Full"])
    a = np.asarray(mask)
    if a.shape != (m, n):
        raise ValueError(_BOX["kSamp2Match"])
    if not _is_real(a):
        raise TypeError(_BOX["kSamp2Match"])
    return _doubles(a)


def boxreach(radius, grid, neighbour_mask=None, *, order="F"):
    """The pixels inside a window around every pixel of a grid, as a pair pattern.

    Parameters
    ----------
    radius : number or (row_radius, col_radius)
        The window reaches row_radius rows up and down and col_radius columns left and right,
        clipped at the grid's borders. Numbers are truncated toward zero and must then be at
        least 1.
    grid : (M, N), s, or 2-D array
        The grid's size (s alone for s-by-s), or a pixel mask of shape (M, N): the pixels where
        it is 0 get empty lists (others still list them).
    neighbour_mask : 2-D array of shape (M, N), optional
        The pixels where it is 0 are in no list, their own included.
    order : 'F' or 'C'
        How pixels are numbered. 'F' (the default, as the Octave modules): column by column,
        pixel p at row p % M and column p // M, the order of ``img.ravel(order='F')``.
        'C': row by row, pixel p at row p // N and column p % N, ``img.ravel()``.

    Returns
    -------
    pair_index, pair_start : int32 arrays
        The list of pixel p is ``pair_index[pair_start[p]:pair_start[p + 1]]``, ascending.
        ``scipy.sparse.csc_array((data, pair_index, pair_start))`` takes both without a copy.

    Example: ``boxreach(1, (3, 2))`` gives 28 entries and pair_start 0 4 10 14 18 24 28.
    Masks of another real type than float64 are converted (a copy); a mask laid out against
    `order` is copied into it.
    """
    g = _Grid(radius, grid, neighbour_mask, order)
    return _core.boxreach(*g.args(), g.mask1, g.mask2)


def boxreach_starts(radius, grid, neighbour_mask=None, *, order="F"):
    """pair_start of ``boxreach`` with the same arguments, counted without listing the pairs.

    With ``np.empty(pair_start[-1], np.int32)`` it sets up the outputs of ``boxreach_into``.
    """
    g = _Grid(radius, grid, neighbour_mask, order)
    if g.rows * g.lines == 0:
        # No pixel, no list, however many empty lines the grid has.
        return np.zeros(1, np.int32)
    return _core.boxreach_starts(*g.args(), g.mask1, g.mask2)


def _is_flag(x):
    return isinstance(x, (bool, np.bool_))


def _is_integer(x):
    """An int or a numpy integer (not a bool, not a float, not a string)."""
    return isinstance(x, (int, np.integer)) and not _is_flag(x)


def _lines(lines, count):
    try:
        first, stop = lines
    except (TypeError, ValueError):
        raise ValueError(_LINES) from None
    if not (_is_integer(first) and _is_integer(stop) and 0 <= first <= stop <= count):
        raise ValueError(_LINES)
    return int(first), int(stop)


def _out(a, dtypes, what):
    if not (
        isinstance(a, np.ndarray)
        and a.ndim == 1
        and a.dtype in dtypes
        and a.flags.c_contiguous
        and a.flags.writeable
    ):
        raise TypeError(_OUT.format(what))
    return a


def _index_view(a):
    """An int32 or uint32 index array, one-dimensional, as int32 (the same storage)."""
    return np.ravel(a).view(np.int32)


def boxreach_into(radius, grid, pair_start, out_index, *, lines, neighbour_mask=None, order="F"):
    """Writes the lists of whole lines of pixels into a pattern shared with other calls.

    Lines are columns (order 'F') or rows (order 'C'): ``lines=(first, stop)``, two integers,
    covers the pixels numbered ``first * L`` to ``stop * L - 1``, L = M or N. pair_start is that of
    ``boxreach_starts`` with the same arguments (checked for these lines); out_index (int32 or
    uint32, ``pair_start[-1]`` entries) receives the lists at ``pair_start[first * L]`` on and
    nothing else, so calls for disjoint lines may run at once, in threads, into one result
    that equals ``boxreach(radius, grid, neighbour_mask, order=order)``.
    """
    g = _Grid(radius, grid, neighbour_mask, order)
    first, stop = _lines(lines, g.lines)
    start = np.asarray(pair_start)
    if start.dtype not in _INDEX_TYPES:
        raise TypeError(_STARTS)
    out = _out(out_index, _INDEX_TYPES, "int32 or uint32")
    _core.boxreach_into(
        *g.args(), first, stop, g.mask1, g.mask2, _index_view(start), out.view(np.int32)
    )


# ---- pathpeak ---------------------------------------------------------------------------------


class _Pattern:
    """pathpeak's arguments in the kernel's terms, checked in the module's order."""

    def __init__(self, value_map, pair_index, pair_start, mask, order):
        lines_first = _lines_first(order)
        shape = value_map.shape if sp.issparse(value_map) else np.shape(value_map)
        if len(shape) != 2:
            raise ValueError(_PEAK["kDimensions"])
        m, n = shape
        pixels = m * n
        if _count(pair_start) - 1 != pixels or pixels < 1 or pixels > _INT32_MAX:
            raise ValueError(_PEAK["kDimensions"])
        if sp.issparse(pair_index) or sp.issparse(pair_start):
            raise TypeError(_PEAK["kIndexClass"])
        index, start = np.asarray(pair_index), np.asarray(pair_start)
        if index.dtype not in _INDEX_TYPES or start.dtype not in _INDEX_TYPES:
            raise TypeError(_PEAK["kIndexClass"])
        labels = None
        if mask is not None and _count(mask) > 0:
            mshape = mask.shape if sp.issparse(mask) else np.shape(mask)
            if mshape != (m, n):
                raise ValueError(_PEAK["kMask"])
            if not _is_real(mask if sp.issparse(mask) else np.asarray(mask)):
                raise TypeError(_PEAK["kMask"])
            labels = mask
        if sp.issparse(value_map):
            raise TypeError(_PEAK["kValueMapClass"])
        values = np.asarray(value_map)
        if not _is_real(values):
            raise TypeError(_PEAK["kValueMapClass"])
        if labels is not None and sp.issparse(labels):
            raise TypeError(_PEAK["kMaskFull"])
        self.rows = m if lines_first else n
        self.lines = n if lines_first else m
        self.values = _flat(_doubles(values), lines_first)
        self.index = _index_view(index)
        self.start = _index_view(start)
        self.mask = None if labels is None else _flat(_doubles(np.asarray(labels)), lines_first)


def pathpeak(value_map, pair_index, pair_start, mask=None, *, order="F"):
    """A weight for every pair of a pattern: half the largest value met on the path between.

    The weight of the pair (p, q) is half the largest value of value_map sampled on the straight
    path from pixel p towards pixel q (q itself not sampled), never below 0; a pixel paired with
    itself, and two pixels carrying the same positive label in mask, weigh 0.

    Parameters
    ----------
    value_map : 2-D array (M, N)
        The map; float64 is read in place when laid out in `order`, other real types are
        converted (a copy).
    pair_index, pair_start : int32 or uint32 arrays
        A pattern over the M * N pixels, such as ``boxreach`` makes (any shapes; their elements
        count). Read in place.
    mask : 2-D array (M, N), optional
        Pixel labels; None or an empty array means no mask.
    order : 'F' or 'C'
        The pixel numbering of the pattern (see ``boxreach``); the weights do not depend on it.

    Returns
    -------
    float64 array with one weight per entry of pair_index; entries that no pixel's range covers
    weigh 0.
    """
    pat = _Pattern(value_map, pair_index, pair_start, mask, order)
    return _core.pathpeak(pat.rows, pat.values, pat.index, pat.start, pat.mask)


def pathpeak_into(value_map, pair_index, pair_start, out_weight, *, lines, mask=None, order="F"):
    """Writes the weights of the pairs of whole lines of pixels into a shared output.

    As ``pathpeak``, for the pixels of ``lines=(first, stop)`` (columns for order 'F', rows for
    'C'; see ``boxreach_into``): out_weight (float64, one entry per entry of pair_index)
    receives their weights and nothing else, so calls for disjoint lines may run at once.
    """
    pat = _Pattern(value_map, pair_index, pair_start, mask, order)
    first, stop = _lines(lines, pat.lines)
    out = _out(out_weight, (np.dtype(np.float64),), "float64")
    _core.pathpeak_into(pat.rows, first, stop, pat.values, pat.index, pat.start, pat.mask, out)


# ---- packcols ---------------------------------------------------------------------------------


def packcols(row_index, col_start, values, row_count, *, copy=False):
    """A scipy.sparse.csc_array from column-compressed lists.

    Parameters
    ----------
    row_index, col_start : int32 or uint32 arrays
        The 0-based row of every entry, and where each column's entries begin, plus the entry
        count at the end (a pattern from ``boxreach`` is such a pair).
    values : array
        One value per row index; float64 is used in place, other real types are converted.
    row_count : number
        The number of rows, truncated toward zero.
    copy : True or False
        False (the default): the result holds row_index, col_start (uint32 ones viewed as
        int32) and values themselves, no copy (``np.shares_memory`` says so). True: it holds
        copies, as the Octave module makes.

    Returns
    -------
    csc_array of shape (row_count, col_start.size - 1), or None when row_index is empty or
    col_start has fewer than two elements (the module then returns nothing). The lists are
    checked first: column starts from 0 to the entry count, never decreasing; rows below
    row_count, ascending within each column.
    """
    if not _is_flag(copy):
        raise TypeError(_COPY)
    nonzero_count = _count(row_index)
    if nonzero_count == 0:
        return None
    col_count = _count(col_start) - 1
    if col_count <= 0:
        return None
    if _count(values) != nonzero_count:
        raise ValueError(_PACK["kMismatch"])
    rows = _core.trunc_int32(_first_number(row_count, _PACK["kRowCountEmpty"]))
    if rows < nonzero_count // col_count:
        raise ValueError(_PACK["kCannotFit"])
    if sp.issparse(row_index) or np.asarray(row_index).dtype not in _INDEX_TYPES:
        raise TypeError(_PACK["kRowIndexClass"])
    if sp.issparse(col_start) or np.asarray(col_start).dtype not in _INDEX_TYPES:
        raise TypeError(_PACK["kColStartClass"])
    if sp.issparse(values) or not _is_real(np.asarray(values)):
        raise TypeError(_PACK["kValuesClass"])
    if nonzero_count > _INT32_MAX or col_count > _INT32_MAX:
        raise ValueError(_PACK["kNoMemory"])
    index = _index_view(np.asarray(row_index))
    start = _index_view(np.asarray(col_start))
    data = np.ravel(_doubles(np.asarray(values)))
    fault = _core.packcols_fault(index, start, rows)
    if fault is not None:
        raise ValueError(fault)
    if copy:
        data, index, start = _core.packcols_copy(index, start, data)
    return sp.csc_array((data, index, start), shape=(rows, col_count), copy=False)


# ---- sidescale --------------------------------------------------------------------------------


def _factor(factor, length, mismatch):
    """A factor as float64 values of the length needed, or None for a side left unscaled."""
    if factor is None:
        return None
    f = np.asarray(factor)
    # The module's length: the larger dimension; an empty array of any length 0 or `length`
    # holds no values and leaves its side unscaled.
    given = max(f.shape) if f.ndim > 0 else 1
    if given > 0 and given != length:
        raise ValueError(mismatch)
    if f.size == 0:
        return None
    if f.ndim > 2 or (f.ndim == 2 and min(f.shape) != 1):
        raise ValueError(_FACTOR_SHAPE)
    return f


def _csc_indices(matrix):
    """The column starts and row indices of a CSC matrix as the kernels read them: contiguous,
    of one width (int32, or int64 when either is int64). scipy may hold views of other arrays
    (strided ones too) and index arrays of two widths; those are copied, the others used in
    place."""
    wide = np.int64 if np.int64 in (matrix.indptr.dtype, matrix.indices.dtype) else np.int32
    return (np.ascontiguousarray(matrix.indptr, dtype=wide),
            np.ascontiguousarray(matrix.indices, dtype=wide))


def sidescale(matrix, row_factor=None, col_factor=None):
    """diag(row_factor) @ matrix @ diag(col_factor) on the pattern of a sparse matrix.

    Every stored entry S[i, j] becomes ``(row_factor[i] * S[i, j]) * col_factor[j]``, the row
    factor first (this fixes the rounding). The result is a csc_array with the shape, the
    column starts and the row indices (int32 or int64, as the matrix's) of matrix in CSC form,
    an entry scaled to zero staying stored; it is complex exactly when matrix is, the real and
    imaginary parts each scaled by the same real factors.

    Parameters
    ----------
    matrix : scipy sparse matrix or array, real or complex
        CSC is read in place (float64 and complex128 values); other formats and value types are
        converted first (a copy), and so are strided values or indices and index arrays of two
        widths (both then int64).
    row_factor, col_factor : real vectors of length M and N, or None
        None (or an empty array) leaves that side unscaled.
    """
    if not sp.issparse(matrix):
        raise TypeError(_SCALE["kSparse"])
    if sp.issparse(row_factor) or sp.issparse(col_factor):
        raise TypeError(_SCALE["kFull"])
    m, n = matrix.shape
    rows = _factor(row_factor, m, _SCALE["kRowMismatch"])
    cols = _factor(col_factor, n, _SCALE["kColMismatch"])
    kind = matrix.dtype.kind
    if kind not in _REAL_KINDS + "c":
        raise TypeError(_SCALE["kSDouble"])
    for f in (rows, cols):
        if f is not None and not _is_real(f):
            raise TypeError(_SCALE["kFactorDouble"])
    if matrix.format != "csc":
        matrix = matrix.tocsc()
    wanted = np.complex128 if kind == "c" else np.float64
    data = matrix.data if matrix.data.dtype == wanted else matrix.data.astype(wanted)
    rows = None if rows is None else np.ravel(_doubles(rows))
    cols = None if cols is None else np.ravel(_doubles(cols))
    indptr, indices = _csc_indices(matrix)
    values, indices, indptr = _core.sidescale(indptr, indices, np.ascontiguousarray(data), rows,
                                              cols, m)
    return sp.csc_array((values, indices, indptr), shape=(m, n), copy=False)


# ---- groupsum ---------------------------------------------------------------------------------


def groupsum(data, labels, group_count=None):
    """The rows of a matrix added up by group.

    Row i of data is added into row ``int(labels[i]) - 1`` of the result (labels are 1-based and
    truncated toward zero). Every sum runs from +0 over its rows in ascending order, each
    partial sum rounded to double, so results are reproducible bit for bit.

    Parameters
    ----------
    data : 2-D array (rows, cols), or 1-D (one column)
        float64 is read in place in any layout (other layouts than column-major pass through a
        small buffer, not a copy of the whole); other real types are converted (a copy).
    labels : vector of rows labels
        float64, int32 and int64 are read in place; other real types are converted.
    group_count : number, optional
        Rows of the result, truncated toward zero; by default the number of columns of data
        (as the Octave module; so 1 for 1-D data).

    Returns
    -------
    float64 array (group_count, cols), or (group_count,) for 1-D data.
    """
    if sp.issparse(data):
        rows = data.shape[0]
        d = None
    else:
        d = np.asarray(data)
        if d.ndim not in (1, 2):
            raise ValueError(_DATA_SHAPE)
        rows = d.shape[0]
    if _count(labels) != rows:
        raise ValueError(_GROUP["kMismatch"])
    if d is None or not _is_real(d):
        raise TypeError(_GROUP["kDataClass"])
    if sp.issparse(labels):
        raise TypeError(_GROUP["kLabelsClass"])
    lab = np.asarray(labels)
    if not _is_real(lab):
        raise TypeError(_GROUP["kLabelsClass"])
    if lab.ndim > 2 or (lab.ndim == 2 and min(lab.shape) != 1):
        raise ValueError(_LABELS_SHAPE)
    matrix = d if d.ndim == 2 else d[:, np.newaxis]
    if matrix.shape[0] > _INT32_MAX or matrix.shape[1] > _INT32_MAX:
        raise ValueError(_GROUP["kDataTooLarge"])
    if group_count is None:
        count = matrix.shape[1]
    else:
        count = _core.trunc_int32(_first_number(group_count, _GROUP["kCountEmpty"]))
    if count < 0:
        raise ValueError(_GROUP["kCountNegative"])
    lab = np.ravel(lab)
    if lab.dtype not in (np.float64, np.int32, np.int64):
        lab = lab.astype(np.float64)
    sums = _core.groupsum(_doubles(matrix), lab, count)
    return sums if d.ndim == 2 else sums[:, 0]


# ---- packsym ----------------------------------------------------------------------------------


def packsym(row_index, col_start, values):
    """The symmetric matrix (W + W.T) / 2 of a pattern and its weights, without building W.

    The lists describe the P-by-P matrix W (P = col_start.size - 1) that ``packcols(row_index,
    col_start, values, P)`` would make. The result is stored on the union of W's pattern and its
    transpose, every entry of the union kept; each value is ``(W[i, j] + W[j, i]) / 2`` with an
    absent entry taken as +0, the sum rounded before the halving, so the result is symmetric bit
    for bit. A pattern that is its own transpose (boxreach's without masks) is kept as it is.

    Parameters
    ----------
    row_index, col_start : int32 or uint32 arrays
        A pattern with rows below P, ascending within each column; read in place.
    values : real array
        One weight per entry; float64 is read in place, other real types are converted.

    Returns
    -------
    csc_array (P, P) with int32 indices and new storage.
    """
    if sp.issparse(row_index) or np.asarray(row_index).dtype not in _INDEX_TYPES:
        raise TypeError(_PACKSYM["kRowIndexClass"])
    if sp.issparse(col_start) or np.asarray(col_start).dtype not in _INDEX_TYPES:
        raise TypeError(_PACKSYM["kColStartClass"])
    if sp.issparse(values) or not _is_real(np.asarray(values)):
        raise TypeError(_PACKSYM["kValuesClass"])
    index, start = _index_view(np.asarray(row_index)), _index_view(np.asarray(col_start))
    if start.size == 0:
        raise ValueError(_PACKSYM["kNoColumnStart"])
    data = np.ravel(_doubles(np.asarray(values)))
    if data.size != index.size:
        raise ValueError(_PACKSYM["kMismatch"])
    if index.size > _INT32_MAX or start.size - 1 > _INT32_MAX:
        raise ValueError(_PACKSYM["kTooLarge"])
    values, indices, indptr = _core.packsym(index, start, data)
    p = start.size - 1
    return sp.csc_array((values, indices, indptr), shape=(p, p), copy=False)


# ---- symscale ---------------------------------------------------------------------------------


def symscale(matrix, s=None, *, degrees=False):
    """diag(s) @ W @ diag(s) on the pattern of a square sparse W, symmetric bit for bit.

    Every stored entry W[i, j] becomes ``(s[i] * s[j]) * W[i, j]``, the product of the factors
    first, so that the result is symmetric bit for bit whenever W is; it keeps W's pattern (CSC,
    int32 or int64 indices as W's), an entry scaled to zero staying stored. Without s the matrix
    is normalised: ``s = 1 / sqrt(d)`` with d the degrees, and 0 where a degree is 0.

    Parameters
    ----------
    matrix : scipy sparse, real, n-by-n
        CSC with float64 values is read in place; other formats and real types are converted
        first (a copy), and so are strided values or indices and index arrays of two widths
        (both then int64).
    s : real vector of n factors, optional
    degrees : True or False
        Also return d = W @ ones(n), each row summed in column order from +0.

    Returns
    -------
    A, or (A, d) with ``degrees=True``.
    """
    if not _is_flag(degrees):
        raise TypeError(_DEGREES)
    if not sp.issparse(matrix):
        raise TypeError(_SYMSCALE["kSparse"])
    if not _is_real(matrix):
        raise TypeError(_SYMSCALE["kRealDouble"])
    m, n = matrix.shape
    if m != n:
        raise ValueError(_SYMSCALE["kSquare"])
    factors = None
    if s is not None:
        if sp.issparse(s) or not _is_real(np.asarray(s)):
            raise TypeError(_SYMSCALE["kFactorClass"])
        f = np.asarray(s)
        if f.size != n:
            raise ValueError(_SYMSCALE["kFactorLength"])
        if f.ndim > 2 or (f.ndim == 2 and min(f.shape) != 1):
            raise ValueError(_FACTORS_SHAPE)
        factors = np.ravel(_doubles(f))
    if n > _INT32_MAX:
        raise ValueError(_SYMSCALE["kTooManyColumns"])
    if matrix.format != "csc":
        matrix = matrix.tocsc()
    data = _doubles(matrix.data)
    indptr, indices = _csc_indices(matrix)
    values, indices, indptr, d = _core.symscale(indptr, indices, np.ascontiguousarray(data),
                                                factors, bool(degrees))
    a = sp.csc_array((values, indices, indptr), shape=(n, n), copy=False)
    return (a, d) if degrees else a
