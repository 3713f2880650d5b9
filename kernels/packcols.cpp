// packcols' kernel: column-compressed lists copied as they stand into a sparse matrix.
#include "packcols.h"

#include <cstdint>

using namespace packcolsText;

// Every message the module can return, closed by a null pair that marks the end of the table.
const KernelText packcolsTexts[] = {
    PIXELGRAPH_TEXT(kFourInputs),       PIXELGRAPH_TEXT(kTooManyOutputs),
    PIXELGRAPH_TEXT(kMismatch),         PIXELGRAPH_TEXT(kRowCountEmpty),
    PIXELGRAPH_TEXT(kRowCountClass),    PIXELGRAPH_TEXT(kCannotFit),
    PIXELGRAPH_TEXT(kRowIndexClass),    PIXELGRAPH_TEXT(kColStartClass),
    PIXELGRAPH_TEXT(kValuesClass),      PIXELGRAPH_TEXT(kNoMemory),
    PIXELGRAPH_TEXT(kColStartBroken),   PIXELGRAPH_TEXT(kRowOutOfRange),
    PIXELGRAPH_TEXT(kRowsNotAscending), {nullptr, nullptr}};

namespace {

// The first entry is 0, entries never decrease, the last is nonzeroCount.
bool columnStartsValid(const uint32_t* colStart, int64_t colCount, int64_t nonzeroCount) {
  // colStart holds colCount + 1 entries, so both ends are checked first; for example {0, 2, 2, 5}
  // with nonzeroCount 5 passes, and an empty column shows as two equal starts.
  if (colStart[0] != 0 || colStart[colCount] != nonzeroCount) return false;
  for (int64_t j = 0; j < colCount; ++j)
    if (colStart[j + 1] < colStart[j]) return false;
  return true;
}

// Within each column, rows ascend strictly and lie below rowCount. colStart is valid.
const char* rowIndexFault(const uint32_t* rowIndex, const uint32_t* colStart, int64_t colCount,
                          int64_t rowCount) {
  // Relies on the starts having passed columnStartsValid, so each e stays below nonzeroCount and
  // rowIndex is read only within its entries.
  for (int64_t j = 0; j < colCount; ++j) {
    // Starting from -1 lets row 0 be a column's first entry.
    int64_t previous = -1;
    for (uint32_t e = colStart[j]; e < colStart[j + 1]; ++e) {
      const int64_t row = rowIndex[e];
      if (row >= rowCount) return kRowOutOfRange;
      // Equal rows fail too: a column listing rows 3, 3 gives kRowsNotAscending, so no row appears
      // twice in a column.
      if (row <= previous) return kRowsNotAscending;
      previous = row;
    }
  }
  return nullptr;
}

}  // namespace

// Returns null when the lists can be copied as they stand, otherwise the message of the first
// fault; starts are checked before rows because the row walk indexes by them.
const char* packcolsListFault(const uint32_t* rowIndex, const uint32_t* colStart, int64_t colCount,
                              int64_t nonzeroCount, int64_t rowCount) {
  if (!columnStartsValid(colStart, colCount, nonzeroCount)) return kColStartBroken;
  return rowIndexFault(rowIndex, colStart, colCount, rowCount);
}

// Copies entries and starts in order, converting row numbers and starts from uint32_t to Index;
// values are copied unchanged.
template <class Index>
void packcolsKernel(const uint32_t* rowIndex, const uint32_t* colStart, const double* values,
                    int32_t nonzeroCount, int32_t colCount, Index* outRowIndex, Index* outColStart,
                    double* outValues) {
  // A count of zero or less copies no entries.
  for (int32_t e = 0; e < nonzeroCount; ++e) {
    outRowIndex[e] = static_cast<Index>(rowIndex[e]);
    outValues[e] = values[e];
  }
  // colCount + 1 entries: 64-bit count, as colCount may be the largest int32.
  const int64_t starts = int64_t(colCount) + 1;
  for (int64_t j = 0; j < starts; ++j) outColStart[j] = static_cast<Index>(colStart[j]);
}

// Defined only for these four index types.
template void packcolsKernel<int32_t>(const uint32_t*, const uint32_t*, const double*, int32_t,
                                      int32_t, int32_t*, int32_t*, double*);
template void packcolsKernel<int64_t>(const uint32_t*, const uint32_t*, const double*, int32_t,
                                      int32_t, int64_t*, int64_t*, double*);
template void packcolsKernel<uint32_t>(const uint32_t*, const uint32_t*, const double*, int32_t,
                                       int32_t, uint32_t*, uint32_t*, double*);
template void packcolsKernel<uint64_t>(const uint32_t*, const uint32_t*, const double*, int32_t,
                                       int32_t, uint64_t*, uint64_t*, double*);
