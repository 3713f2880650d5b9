// pixelgraph._core: the modules' kernels for NumPy arrays. The Python layer (pixelgraph/*.py)
// checks and converts the arguments; the functions here take flat, contiguous arrays of the
// right types in the kernels' column-major numbering, check what only a pass over the data can
// show, create the outputs and run the kernels (kernels/, compiled beside this file) with the
// interpreter's lock released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "boxreach.h"
#include "groupsum.h"
#include "numbers.h"
#include "packcols.h"
#include "packsym.h"
#include "pathpeak.h"
#include "sidescale.h"
#include "symscale.h"
#include "texts.h"

namespace py = pybind11;

void registerWindowgraph(py::module_& m);  // windowgraph.cpp

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Texts of the binding's own, for what only its entry points can get wrong.
const char* const kStartsMismatch =
    "pair_start does not hold the list lengths of these arguments for these lines";
const char* const kOutTooShort = "the output is shorter than the entries it must hold";
const char* const kWeightsSize = "out_weight should hold one weight per entry of pair_index";
const char* const kMasksChanged =
    "a mask changed during the call (another thread wrote to it): its lists are not written";

// MemoryError with a module's text, for work storage that could not be had.
[[noreturn]] void throwMemoryError(const char* text) {
  PyErr_SetString(PyExc_MemoryError, text);
  throw py::error_already_set();
}

// The storage of a contiguous array of T with at least count elements. The Python layer hands
// over only such arrays; anything else is a fault of the binding, reported, never read.
template <class T>
const T* readable(const py::array& a, int64_t count, const char* what) {
  if (!py::isinstance<py::array_t<T>>(a) || !(a.flags() & py::array::c_style) || a.size() < count)
    throw std::invalid_argument(std::string("pixelgraph._core: unexpected array for ") + what);
  return static_cast<const T*>(a.data());
}

template <class T>
T* writable(py::array& a, int64_t count, const char* what) {
  readable<T>(a, count, what);
  return static_cast<T*>(a.mutable_data());
}

// An optional array: None gives null.
template <class T>
const T* optional(const py::object& o, int64_t count, const char* what) {
  if (o.is_none()) return nullptr;
  return readable<T>(py::cast<py::array>(o), count, what);
}

py::array zeros(py::tuple shape, const char* dtype, const char* order = "C") {
  // numpy's own zeros: large blocks come from calloc, so untouched pages cost nothing.
  return py::module_::import("numpy").attr("zeros")(shape, dtype, py::arg("order") = order);
}

// ---- boxreach ------------------------------------------------------------------------------

struct Grid {
  int32_t rowRadius, colRadius;
  int64_t rows, cols;
  const double* mask1;  // pixels where it is 0 have empty lists
  const double* mask2;  // pixels where it is 0 are listed nowhere
  int64_t pixels() const { return rows * cols; }
};

Grid gridOf(int32_t rowRadius, int32_t colRadius, int64_t rows, int64_t cols,
            const py::object& mask1, const py::object& mask2) {
  if (rowRadius < 1 || colRadius < 1 || rows < 0 || cols < 0 ||
      (cols > 0 && rows > (kInt32Max - 1) / cols))
    throw std::invalid_argument("pixelgraph._core: grid out of range");
  return {rowRadius,
          colRadius,
          rows,
          cols,
          optional<double>(mask1, rows * cols, "mask1"),
          optional<double>(mask2, rows * cols, "mask2")};
}

// The length of the list of every pixel of the lines [first, stop), in pixel order, as the kernel
// makes them (boxreachListLengths).
std::vector<uint32_t> listLengths(const Grid& g, int64_t first, int64_t stop) {
  std::vector<uint32_t> lengths(static_cast<size_t>(g.rows * (stop - first)));
  boxreachListLengths(g.rowRadius, g.colRadius, static_cast<int32_t>(g.rows),
                      static_cast<int32_t>(g.cols), static_cast<int32_t>(first),
                      static_cast<int32_t>(stop), g.mask1, g.mask2, lengths.data());
  return lengths;
}

py::tuple boxreach(int32_t rowRadius, int32_t colRadius, int64_t rows, int64_t cols,
                   const py::object& mask1, const py::object& mask2) {
  const Grid g = gridOf(rowRadius, colRadius, rows, cols, mask1, mask2);
  const int64_t pixels = g.pixels();
  int64_t capacity = 0;
  {
    py::gil_scoped_release unlocked;
    capacity = boxreachPairCapacity(rowRadius, colRadius, pixels, g.mask1, g.mask2);
  }
  if (capacity > kInt32Max) throw py::value_error(boxreachText::kNoSpace);
  py::array_t<int32_t> index(static_cast<py::ssize_t>(capacity));
  py::array_t<int32_t> start(static_cast<py::ssize_t>(pixels + 1));
  auto* indexData = reinterpret_cast<uint32_t*>(index.mutable_data());
  auto* startData = reinterpret_cast<uint32_t*>(start.mutable_data());
  int64_t total = 0;
  {
    py::gil_scoped_release unlocked;
    // Without pixels there is nothing to visit, however many empty columns the grid has. The
    // lists never reach beyond the capacity, even where another thread changes a mask meanwhile.
    const int32_t lines = static_cast<int32_t>(pixels > 0 ? cols : 0);
    total = boxreachKernelLines(rowRadius, colRadius, static_cast<int32_t>(rows), lines, 0, lines,
                                g.mask1, g.mask2, indexData, startData, capacity);
  }
  if (total < 0) throw py::value_error(kMasksChanged);
  // Pages beyond the entries were never touched; numpy gives them back.
  index.resize({static_cast<py::ssize_t>(total)}, false);
  return py::make_tuple(index, start);
}

py::array_t<int32_t> boxreachStarts(int32_t rowRadius, int32_t colRadius, int64_t rows,
                                    int64_t cols, const py::object& mask1,
                                    const py::object& mask2) {
  const Grid g = gridOf(rowRadius, colRadius, rows, cols, mask1, mask2);
  py::array_t<int32_t> start(static_cast<py::ssize_t>(g.pixels() + 1));
  int32_t* out = start.mutable_data();
  bool fits = true;
  {
    py::gil_scoped_release unlocked;
    const std::vector<uint32_t> lengths = listLengths(g, 0, g.cols);
    int64_t total = 0;
    out[0] = 0;
    for (size_t p = 0; p < lengths.size() && fits; ++p) {
      total += lengths[p];
      fits = total <= kInt32Max;
      out[p + 1] = static_cast<int32_t>(total);
    }
  }
  if (!fits) throw py::value_error(boxreachText::kNoSpace);
  return start;
}

void boxreachInto(int32_t rowRadius, int32_t colRadius, int64_t rows, int64_t cols, int64_t first,
                  int64_t stop, const py::object& mask1, const py::object& mask2,
                  const py::array& pairStart, py::array& outIndex) {
  const Grid g = gridOf(rowRadius, colRadius, rows, cols, mask1, mask2);
  if (first < 0 || stop < first || stop > cols)
    throw std::invalid_argument("pixelgraph._core: lines out of range");
  const int64_t m = rows, pixels = g.pixels();
  if (pairStart.size() != pixels + 1) throw py::value_error(kStartsMismatch);
  const int32_t* start = readable<int32_t>(pairStart, pixels + 1, "pair_start");
  if (m == 0 || first == stop) return;
  auto* out = reinterpret_cast<uint32_t*>(writable<int32_t>(outIndex, 0, "out_index"));
  const int64_t outSize = outIndex.size();
  const char* fault = nullptr;
  {
    py::gil_scoped_release unlocked;
    // The lines' lists must lie where pair_start puts them, within the output, before anything
    // is written.
    const std::vector<uint32_t> lengths = listLengths(g, first, stop);
    const int64_t p0 = first * m;
    const int64_t offset = start[p0];
    int64_t expected = offset;
    for (size_t k = 0; k < lengths.size() && !fault; ++k) {
      if (start[p0 + int64_t(k)] != expected) fault = kStartsMismatch;
      expected += lengths[k];
    }
    if (!fault && (offset < 0 || start[stop * m] != expected)) fault = kStartsMismatch;
    if (!fault && expected > outSize) fault = kOutTooShort;
    if (!fault) {
      // The lines' lists with their final pixel numbers, in one pass, never beyond the entries
      // pair_start gives them: lines that other calls write at the same time get the same
      // numbers, and a mask changed since the lengths were counted is refused, not followed
      // beyond the output.
      std::vector<uint32_t> lineStart(static_cast<size_t>((stop - first) * m + 1));
      const int64_t written = boxreachKernelLines(
          rowRadius, colRadius, static_cast<int32_t>(m), static_cast<int32_t>(cols),
          static_cast<int32_t>(first), static_cast<int32_t>(stop), g.mask1, g.mask2, out + offset,
          lineStart.data(), expected - offset);
      if (written != expected - offset) fault = kMasksChanged;
    }
  }
  if (fault) throw py::value_error(fault);
}

// ---- pathpeak ------------------------------------------------------------------------------

void throwPatternFault(int fault) {
  if (fault == kPatternRangeBeyondList) throw py::value_error(pathpeakText::kRangeBeyondList);
  if (fault == kPatternEntryBeyondGrid) throw py::value_error(pathpeakText::kEntryBeyondGrid);
}

py::array pathpeak(int64_t rows, const py::array& valueMap, const py::array& pairIndex,
                   const py::array& pairStart, const py::object& mask) {
  const int64_t pixels = static_cast<int64_t>(pairStart.size()) - 1;
  if (rows < 1 || pixels < 1 || pixels > kInt32Max || pixels % rows != 0)
    throw std::invalid_argument("pixelgraph._core: grid out of range");
  const double* values = readable<double>(valueMap, pixels, "value_map");
  const auto* start = reinterpret_cast<const uint32_t*>(readable<int32_t>(pairStart, 0, "start"));
  const auto* index = reinterpret_cast<const uint32_t*>(readable<int32_t>(pairIndex, 0, "index"));
  const double* labels = optional<double>(mask, pixels, "mask");
  const int64_t pairs = pairIndex.size();
  // The pattern is made sure of as the weights are computed, each range before it is used. Its
  // faults come before a shortage of memory, so where the weights cannot be had it is checked on
  // its own, on the caller's arrays by the portable walk, which reads each start and entry once.
  const auto refusePattern = [&] {
    int fault = kPatternSound;
    {
      py::gil_scoped_release unlocked;
      fault = pathpeakPatternFaultWalk(kPathpeakWalkPortable, static_cast<int32_t>(pixels), index,
                                       start, pairs);
    }
    throwPatternFault(fault);
  };
  if (pairs > kInt32Max) {
    refusePattern();
    throw py::value_error(pathpeakText::kNoMemory);
  }
  bool covered = false;
  {
    py::gil_scoped_release unlocked;
    // Entries that no range covers weigh 0. When the ranges follow one another from the first
    // entry to the last, as boxreach makes them, the kernel writes every entry, and the output
    // need not be zeroed first (numpy then also backs it with huge pages, which calloc's zeroed
    // pages are not). Starts that another thread changes after this may leave entries unwritten:
    // a wrong result, never a read or write beyond the arrays.
    covered = start[0] == 0 && start[pixels] == pairs;
    for (int64_t p = 0; covered && p < pixels; ++p) covered = start[p] <= start[p + 1];
  }
  py::array weight;
  try {
    weight = covered ? py::array(py::array_t<double>(static_cast<py::ssize_t>(pairs)))
                     : zeros(py::make_tuple(pairs), "float64");
  } catch (py::error_already_set& e) {
    if (e.matches(PyExc_MemoryError)) refusePattern();
    throw;
  }
  double* out = static_cast<double*>(weight.mutable_data());
  int fault = kPatternSound;
  {
    py::gil_scoped_release unlocked;
    fault = pathpeakKernelChecked(static_cast<int32_t>(rows), static_cast<int32_t>(pixels), values,
                                  index, start, labels, out, pairs);
  }
  throwPatternFault(fault);
  return weight;
}

void pathpeakInto(int64_t rows, int64_t first, int64_t stop, const py::array& valueMap,
                  const py::array& pairIndex, const py::array& pairStart, const py::object& mask,
                  py::array& outWeight) {
  const int64_t pixels = static_cast<int64_t>(pairStart.size()) - 1;
  if (rows < 1 || pixels < 1 || pixels > kInt32Max || pixels % rows != 0 || first < 0 ||
      stop < first || stop * rows > pixels)
    throw std::invalid_argument("pixelgraph._core: grid or lines out of range");
  const double* values = readable<double>(valueMap, pixels, "value_map");
  const auto* start = reinterpret_cast<const uint32_t*>(readable<int32_t>(pairStart, 0, "start"));
  const auto* index = reinterpret_cast<const uint32_t*>(readable<int32_t>(pairIndex, 0, "index"));
  const double* labels = optional<double>(mask, pixels, "mask");
  const int64_t pairs = pairIndex.size();
  if (outWeight.size() != pairs) throw py::value_error(kWeightsSize);
  double* out = writable<double>(outWeight, pairs, "out_weight");
  if (pairs > kInt32Max) throw py::value_error(pathpeakText::kNoMemory);
  int fault = kPatternSound;
  {
    py::gil_scoped_release unlocked;
    // The pattern as the kernel sees it: the lines' own ranges (their starts copied, so read
    // once), every other range empty. The checked walk uses each entry as it checks it.
    const int64_t p0 = first * rows, p1 = stop * rows;
    std::vector<uint32_t> lineStart(static_cast<size_t>(pixels + 1));
    std::copy(start + p0, start + p1 + 1, lineStart.begin() + p0);
    std::fill(lineStart.begin(), lineStart.begin() + p0, lineStart[size_t(p0)]);
    std::fill(lineStart.begin() + p1 + 1, lineStart.end(), lineStart[size_t(p1)]);
    fault = pathpeakKernelChecked(static_cast<int32_t>(rows), static_cast<int32_t>(pixels), values,
                                  index, lineStart.data(), labels, out, pairs);
  }
  throwPatternFault(fault);
}

// ---- packcols ------------------------------------------------------------------------------

py::object packcolsFault(const py::array& rowIndex, const py::array& colStart, int64_t rowCount) {
  const int64_t nonzeroCount = rowIndex.size(), colCount = colStart.size() - 1;
  const auto* rows = reinterpret_cast<const uint32_t*>(readable<int32_t>(rowIndex, 0, "row"));
  const auto* starts = reinterpret_cast<const uint32_t*>(readable<int32_t>(colStart, 1, "col"));
  const char* fault = nullptr;
  {
    py::gil_scoped_release unlocked;
    fault = packcolsListFault(rows, starts, colCount, nonzeroCount, rowCount);
  }
  if (!fault) return py::none();
  return py::str(fault);
}

py::tuple packcolsCopy(const py::array& rowIndex, const py::array& colStart,
                       const py::array& values) {
  const int64_t nonzeroCount = rowIndex.size(), colCount = colStart.size() - 1;
  const auto* rows = reinterpret_cast<const uint32_t*>(readable<int32_t>(rowIndex, 0, "row"));
  const auto* starts = reinterpret_cast<const uint32_t*>(readable<int32_t>(colStart, 1, "col"));
  const double* data = readable<double>(values, nonzeroCount, "values");
  if (nonzeroCount > kInt32Max || colCount > kInt32Max)
    throw py::value_error(packcolsText::kNoMemory);
  py::array_t<double> outValues(static_cast<py::ssize_t>(nonzeroCount));
  py::array_t<int32_t> outRows(static_cast<py::ssize_t>(nonzeroCount));
  py::array_t<int32_t> outStarts(static_cast<py::ssize_t>(colCount + 1));
  double* v = outValues.mutable_data();
  int32_t* r = outRows.mutable_data();
  int32_t* s = outStarts.mutable_data();
  {
    py::gil_scoped_release unlocked;
    packcolsKernel(rows, starts, data, static_cast<int32_t>(nonzeroCount),
                   static_cast<int32_t>(colCount), r, s, v);
  }
  return py::make_tuple(outValues, outRows, outStarts);
}

// ---- sidescale -----------------------------------------------------------------------------

template <class Index>
py::tuple sidescaleWith(const py::array& indptr, const py::array& indices, const py::array& data,
                        const double* rowFactor, const double* colFactor, int64_t rows) {
  const int64_t cols = static_cast<int64_t>(indptr.size()) - 1;
  const Index* sColStart = readable<Index>(indptr, 1, "indptr");
  const Index* sRowIndex = readable<Index>(indices, 0, "indices");
  const bool complex = py::isinstance<py::array_t<std::complex<double>>>(data);
  const int64_t capacity = std::min<int64_t>(indices.size(), data.size());
  if (cols > kInt32Max) throw py::value_error(sidescaleText::kTooManyColumns);
  bool sound = false;
  {
    py::gil_scoped_release unlocked;
    sound = sidescaleColumnStartsHold(sColStart, cols, capacity);
  }
  if (!sound) throw py::value_error(sidescaleText::kBrokenLayout);
  const int64_t entries = static_cast<int64_t>(sColStart[cols]);
  py::array_t<Index> rColStart(static_cast<py::ssize_t>(cols + 1));
  py::array_t<Index> rRowIndex(static_cast<py::ssize_t>(entries));
  py::array rData = complex ? py::array(py::array_t<std::complex<double>>(entries))
                            : py::array(py::array_t<double>(entries));
  Index* rStarts = rColStart.mutable_data();
  Index* rRows = rRowIndex.mutable_data();
  // Rows are bounded only where a row factor is picked by them.
  const uint64_t rowBound = rowFactor ? static_cast<uint64_t>(rows) : UINT64_MAX;
  const int32_t cols32 = static_cast<int32_t>(cols);
  if (!complex) {
    const double* sReal = readable<double>(data, entries, "data");
    double* rReal = static_cast<double*>(rData.mutable_data());
    py::gil_scoped_release unlocked;
    sound = sidescaleKernelBounded(cols32, sColStart, sRowIndex, sReal, nullptr, rowFactor,
                                   colFactor, rStarts, rRows, rReal, nullptr, rowBound);
  } else {
    // The kernel takes the real and the imaginary parts apart: they are split into temporary
    // arrays and joined again.
    const auto* s = readable<std::complex<double>>(data, entries, "data");
    auto* r = static_cast<std::complex<double>*>(rData.mutable_data());
    py::gil_scoped_release unlocked;
    const size_t e = static_cast<size_t>(entries);
    std::vector<double> parts(4 * e);
    double *sRe = parts.data(), *sIm = sRe + e, *rRe = sIm + e, *rIm = rRe + e;
    for (size_t k = 0; k < e; ++k) {
      sRe[k] = s[k].real();
      sIm[k] = s[k].imag();
    }
    sound = sidescaleKernelBounded(cols32, sColStart, sRowIndex, sRe, sIm, rowFactor, colFactor,
                                   rStarts, rRows, rRe, rIm, rowBound);
    for (size_t k = 0; sound && k < e; ++k) r[k] = std::complex<double>(rRe[k], rIm[k]);
  }
  if (!sound) throw py::value_error(sidescaleText::kBrokenLayout);
  return py::make_tuple(rData, rRowIndex, rColStart);
}

py::tuple sidescale(const py::array& indptr, const py::array& indices, const py::array& data,
                    const py::object& rowFactor, const py::object& colFactor, int64_t rows) {
  const int64_t cols = static_cast<int64_t>(indptr.size()) - 1;
  const double* r = optional<double>(rowFactor, rows, "row_factor");
  const double* c = optional<double>(colFactor, cols, "col_factor");
  if (py::isinstance<py::array_t<int64_t>>(indptr))
    return sidescaleWith<int64_t>(indptr, indices, data, r, c, rows);
  return sidescaleWith<int32_t>(indptr, indices, data, r, c, rows);
}

// ---- groupsum ------------------------------------------------------------------------------

// Labels in the kernel's form, double, from float64, int32 or int64 storage.
struct Labels {
  const void* data;
  char kind;  // 'd', 'i' (int32) or 'l' (int64)
  double at(int64_t i) const {
    if (kind == 'd') return static_cast<const double*>(data)[i];
    if (kind == 'i') return static_cast<const int32_t*>(data)[i];
    return static_cast<double>(static_cast<const int64_t*>(data)[i]);
  }
};

Labels labelsOf(const py::array& labels, int64_t count) {
  if (py::isinstance<py::array_t<double>>(labels))
    return {readable<double>(labels, count, "labels"), 'd'};
  if (py::isinstance<py::array_t<int32_t>>(labels))
    return {readable<int32_t>(labels, count, "labels"), 'i'};
  return {readable<int64_t>(labels, count, "labels"), 'l'};
}

// Integer labels name an output row when they lie in 1 to groupCount; so does their double.
bool integerLabelsInRange(const Labels& labels, int64_t count, int32_t groupCount) {
  for (int64_t i = 0; i < count; ++i) {
    const int64_t label = labels.kind == 'i' ? static_cast<const int32_t*>(labels.data)[i]
                                             : static_cast<const int64_t*>(labels.data)[i];
    if (label < 1 || label > groupCount) return false;
  }
  return true;
}

// Adds the rows of data (any strides, in bytes) into out by their labels.
void addRows(const char* base, int64_t rows, int64_t cols, int64_t rowStride, int64_t colStride,
             const Labels& l, int32_t groupCount, double* out) {
  const bool columnMajor = rowStride == sizeof(double) && (cols < 2 || colStride == 8 * rows);
  if (columnMajor) {
    // Integer labels become doubles first: a pass over the labels, not over the data.
    std::vector<double> converted;
    if (l.kind != 'd') {
      converted.resize(static_cast<size_t>(rows));
      for (int64_t i = 0; i < rows; ++i) converted[size_t(i)] = l.at(i);
    }
    groupsumKernel(reinterpret_cast<const double*>(base), static_cast<int32_t>(rows),
                   static_cast<int32_t>(cols),
                   l.kind == 'd' ? static_cast<const double*>(l.data) : converted.data(),
                   groupCount, out);
    return;
  }
  // Any other layout: blocks of rows in the kernel's form, each added into
  // the sums after the rows before it, so that every sum takes its rows in ascending order, as
  // in one call.
  const int64_t block = std::max<int64_t>(64, 32768 / std::max<int64_t>(cols, 1));
  std::vector<double> rowsBlock(static_cast<size_t>(block * cols));
  std::vector<double> labelsBlock(static_cast<size_t>(block));
  for (int64_t i0 = 0; i0 < rows; i0 += block) {
    const int64_t n = std::min(block, rows - i0);
    for (int64_t j = 0; j < cols; ++j)
      for (int64_t i = 0; i < n; ++i)
        rowsBlock[size_t(j * n + i)] =
            *reinterpret_cast<const double*>(base + (i0 + i) * rowStride + j * colStride);
    for (int64_t i = 0; i < n; ++i) labelsBlock[size_t(i)] = l.at(i0 + i);
    groupsumKernel(rowsBlock.data(), static_cast<int32_t>(n), static_cast<int32_t>(cols),
                   labelsBlock.data(), groupCount, out);
  }
}

py::array groupsum(const py::array& data, const py::array& labels, int64_t groupCount) {
  if (data.ndim() != 2 || !py::isinstance<py::array_t<double>>(data) || groupCount < 0 ||
      groupCount > kInt32Max || data.shape(0) > kInt32Max || data.shape(1) > kInt32Max)
    throw std::invalid_argument("pixelgraph._core: unexpected data for groupsum");
  const int64_t rows = data.shape(0), cols = data.shape(1);
  const Labels l = labelsOf(labels, rows);
  const auto* base = static_cast<const char*>(data.data());
  const int64_t rowStride = data.strides(0), colStride = data.strides(1);
  bool inRange = true;
  {
    py::gil_scoped_release unlocked;
    // Labels are only used when there is a column to add.
    if (cols > 0 && rows > 0)
      inRange = l.kind == 'd' ? groupsumLabelsInRange(static_cast<const double*>(l.data), rows,
                                                      static_cast<int32_t>(groupCount))
                              : integerLabelsInRange(l, rows, static_cast<int32_t>(groupCount));
  }
  if (!inRange) throw py::value_error(groupsumText::kLabelRange);
  py::array sums = zeros(py::make_tuple(groupCount, cols), "float64", "F");
  double* out = static_cast<double*>(sums.mutable_data());
  const int32_t g = static_cast<int32_t>(groupCount);
  {
    py::gil_scoped_release unlocked;
    addRows(base, rows, cols, rowStride, colStride, l, g, out);
  }
  return sums;
}

// ---- packsym -------------------------------------------------------------------------------

py::tuple packsym(const py::array& rowIndex, const py::array& colStart, const py::array& values) {
  const int64_t nonzeroCount = rowIndex.size(), cols = static_cast<int64_t>(colStart.size()) - 1;
  if (cols < 0 || cols > kInt32Max || nonzeroCount > kInt32Max)
    throw std::invalid_argument("pixelgraph._core: packsym sizes");
  const auto* rows = reinterpret_cast<const uint32_t*>(readable<int32_t>(rowIndex, 0, "row"));
  const auto* starts = reinterpret_cast<const uint32_t*>(readable<int32_t>(colStart, 1, "col"));
  const double* v = readable<double>(values, nonzeroCount, "values");
  const int32_t n = static_cast<int32_t>(cols);
  int fault = kPackPatternSound;
  int64_t entries = nonzeroCount;
  std::vector<uint32_t> workStart, workIndex;
  std::vector<double> workValue;
  PacksymWork work = {nullptr, nullptr, nullptr};
  bool workMissing = false;
  {
    py::gil_scoped_release unlocked;
    fault = packsymPatternFault(n, rows, starts, nonzeroCount);
    if (fault == kPackPatternSound) try {
        workStart.resize(static_cast<size_t>(cols + 1));
        work.start = workStart.data();
        if (!packsymPatternSymmetric(n, rows, starts, work)) {
          workIndex.resize(static_cast<size_t>(nonzeroCount));
          workValue.resize(static_cast<size_t>(nonzeroCount));
          work.index = workIndex.data();
          work.value = workValue.data();
          entries = packsymTranspose(n, rows, starts, v, work);
        }
      } catch (const std::bad_alloc&) {
        workMissing = true;
      }
  }
  if (const char* text = packsymFaultText(fault)) throw py::value_error(text);
  if (workMissing) throwMemoryError(packsymText::kNoWorkMemory);
  if (entries > kInt32Max) throw py::value_error(packsymText::kTooLarge);
  py::array_t<int32_t> outStarts(static_cast<py::ssize_t>(cols + 1));
  py::array_t<int32_t> outRows(static_cast<py::ssize_t>(entries));
  py::array_t<double> outValues(static_cast<py::ssize_t>(entries));
  int32_t* s = outStarts.mutable_data();
  int32_t* r = outRows.mutable_data();
  double* o = outValues.mutable_data();
  {
    py::gil_scoped_release unlocked;
    packsymKernel<int32_t>(n, rows, starts, v, work, s, r, o);
  }
  return py::make_tuple(outValues, outRows, outStarts);
}

// ---- symscale ------------------------------------------------------------------------------

template <class Index>
py::tuple symscaleWith(const py::array& indptr, const py::array& indices, const py::array& data,
                       const double* factors, bool wantDegrees) {
  const int64_t n = static_cast<int64_t>(indptr.size()) - 1;
  if (n > kInt32Max) throw py::value_error(symscaleText::kTooManyColumns);
  const Index* colStart = readable<Index>(indptr, 1, "indptr");
  const Index* rowIndex = readable<Index>(indices, 0, "indices");
  const uint64_t capacity = static_cast<uint64_t>(std::min(indices.size(), data.size()));
  if (!symscaleColumnStartsHold(colStart, n, capacity))
    throw py::value_error(symscaleText::kBrokenLayout);
  const double* values = readable<double>(data, static_cast<int64_t>(colStart[n]), "data");
  const int64_t entries = static_cast<int64_t>(colStart[n]);
  const int32_t cols = static_cast<int32_t>(n);
  py::array_t<Index> outStarts(static_cast<py::ssize_t>(n + 1));
  py::array_t<Index> outRows(static_cast<py::ssize_t>(entries));
  py::array_t<double> outValues(static_cast<py::ssize_t>(entries));
  py::object degreesOut = py::none();
  double* degrees = nullptr;
  if (wantDegrees) {
    py::array_t<double> d(static_cast<py::ssize_t>(n));
    degrees = d.mutable_data();
    degreesOut = d;
  }
  Index* s = outStarts.mutable_data();
  Index* r = outRows.mutable_data();
  double* o = outValues.mutable_data();
  const char* failure = nullptr;
  bool workMissing = false;
  {
    py::gil_scoped_release unlocked;
    std::vector<double> degreeWork, factorWork;
    try {
      if (!factors && n > 0) {
        // The normalisation: the degrees before the first entry, then their factors.
        if (!degrees) {
          degreeWork.resize(static_cast<size_t>(n));
          degrees = degreeWork.data();
        }
        factorWork.resize(static_cast<size_t>(n));
        if (!symscaleDegrees<Index>(cols, colStart, rowIndex, values, degrees))
          failure = symscaleText::kBrokenLayout;
        else if (!symscaleFactors(cols, degrees, factorWork.data()))
          failure = symscaleText::kBadDegree;
        factors = factorWork.data();
        degrees = nullptr;  // already summed
      }
      if (!failure &&
          !symscaleKernel<Index>(cols, colStart, rowIndex, values, factors, s, r, o, degrees))
        failure = symscaleText::kBrokenLayout;
    } catch (const std::bad_alloc&) {
      workMissing = true;
    }
  }
  if (workMissing) throwMemoryError(symscaleText::kNoWorkMemory);
  if (failure) throw py::value_error(failure);
  return py::make_tuple(outValues, outRows, outStarts, degreesOut);
}

py::tuple symscale(const py::array& indptr, const py::array& indices, const py::array& data,
                   const py::object& factors, bool wantDegrees) {
  const int64_t n = static_cast<int64_t>(indptr.size()) - 1;
  const double* f = optional<double>(factors, n, "factors");
  if (py::isinstance<py::array_t<int64_t>>(indptr))
    return symscaleWith<int64_t>(indptr, indices, data, f, wantDegrees);
  return symscaleWith<int32_t>(indptr, indices, data, f, wantDegrees);
}

// ---- affinity ------------------------------------------------------------------------------

// values[k] = exp(values[k] / divisor) in place, with the C library's exp, as Octave's exp
// computes it (numpy's own exp may differ in the last bit).
void expOfQuotient(py::array& values, double divisor) {
  const int64_t count = values.size();
  double* v = writable<double>(values, count, "values");
  py::gil_scoped_release unlocked;
  for (int64_t k = 0; k < count; ++k) v[k] = std::exp(v[k] / divisor);
}

// The modules of the binding, each with its texts: the one list of them in the package, which
// its Python layer reads (_core.texts).
struct Module {
  const char* name;
  const KernelText* texts;
};
const Module kModules[] = {
    {"boxreach", boxreachTexts},   {"pathpeak", pathpeakTexts}, {"packcols", packcolsTexts},
    {"sidescale", sidescaleTexts}, {"groupsum", groupsumTexts}, {"packsym", packsymTexts},
    {"symscale", symscaleTexts},
};

py::dict asDict(const KernelText* texts) {
  py::dict d;
  for (const KernelText* t = texts; t->name; ++t) d[py::str(t->name)] = py::str(t->text);
  return d;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The kernels of pixelgraph's modules; use the functions of the package pixelgraph.";
  py::dict texts;
  for (const Module& module : kModules) texts[module.name] = asDict(module.texts);
  m.attr("texts") = texts;
  m.def("trunc_int32", &numbers::truncToInt32);
  m.def("count_nonzero", [](const py::array& a) {
    const double* v = readable<double>(a, a.size(), "a");
    py::gil_scoped_release unlocked;
    return boxreachCountNonzero(v, a.size());
  });
  m.def("boxreach", &boxreach);
  m.def("boxreach_starts", &boxreachStarts);
  m.def("boxreach_into", &boxreachInto);
  m.def("pathpeak", &pathpeak);
  m.def("pathpeak_into", &pathpeakInto);
  m.def("packcols_fault", &packcolsFault);
  m.def("packcols_copy", &packcolsCopy);
  m.def("sidescale", &sidescale);
  m.def("groupsum", &groupsum);
  m.def("packsym", &packsym);
  m.def("symscale", &symscale);
  m.def("exp_of_quotient", &expOfQuotient);
  registerWindowgraph(m);
}
