// packsym's kernels: (W + W') / 2 of a pair pattern and its weights, on the union of the pattern
// and its transpose.
#include "packsym.h"

#include <cstddef>
#include <cstdint>

using namespace packsymText;

const KernelText packsymTexts[] = {
    PIXELGRAPH_TEXT(kThreeInputs),      PIXELGRAPH_TEXT(kTooManyOutputs),
    PIXELGRAPH_TEXT(kRowIndexClass),    PIXELGRAPH_TEXT(kColStartClass),
    PIXELGRAPH_TEXT(kValuesClass),      PIXELGRAPH_TEXT(kNoColumnStart),
    PIXELGRAPH_TEXT(kMismatch),         PIXELGRAPH_TEXT(kTooLarge),
    PIXELGRAPH_TEXT(kColStartBroken),   PIXELGRAPH_TEXT(kRowOutOfRange),
    PIXELGRAPH_TEXT(kRowsNotAscending), PIXELGRAPH_TEXT(kNoWorkMemory),
    PIXELGRAPH_TEXT(kNoMemory),         {nullptr, nullptr}};

const char* packsymFaultText(int fault) {
  switch (fault) {
    case kPackStartsBroken:
      return kColStartBroken;
    case kPackRowOutOfRange:
      return kRowOutOfRange;
    case kPackRowsNotAscending:
      return kRowsNotAscending;
    default:
      return nullptr;
  }
}

// Both list classes are read as uint32. An int32 list is valid exactly when its uint32 reading
// is: a negative entry reads as 2^31 or more, above every count that the lists can have.
int packsymPatternFault(int32_t cols, const uint32_t* rowIndex, const uint32_t* colStart,
                        int64_t nonzeroCount) {
  if (colStart[0] != 0 || colStart[cols] != nonzeroCount) return kPackStartsBroken;
  for (int64_t j = 0; j < cols; ++j)
    if (colStart[j + 1] < colStart[j]) return kPackStartsBroken;
  for (int64_t j = 0; j < cols; ++j) {
    int64_t previous = -1;
    for (uint32_t e = colStart[j]; e < colStart[j + 1]; ++e) {
      const int64_t row = rowIndex[e];
      if (row >= cols) return kPackRowOutOfRange;
      if (row <= previous) return kPackRowsNotAscending;
      previous = row;
    }
  }
  return kPackPatternSound;
}

// Visiting the entries (i, j) column by column, those of row i arrive in ascending j: they are
// column i of the transpose, in order. The pattern is symmetric exactly when each arrival is the
// next row of column i. No column receives more arrivals than it holds rows, and there are as
// many arrivals as rows in all, so a pass without a mismatch has matched every row.
bool packsymPatternSymmetric(int32_t cols, const uint32_t* rowIndex, const uint32_t* colStart,
                             PacksymWork work) {
  uint32_t* const cursor = work.start;
  for (int64_t j = 0; j < cols; ++j) cursor[j] = colStart[j];
  for (int64_t j = 0; j < cols; ++j) {
    for (uint32_t e = colStart[j]; e < colStart[j + 1]; ++e) {
      const uint32_t i = rowIndex[e];
      const uint32_t c = cursor[i]++;
      if (c >= colStart[i + 1] || rowIndex[c] != j) return false;
    }
  }
  return true;
}

// The transpose by counting: work.start[i] .. work.start[i + 1] - 1 hold the columns j of the
// entries of row i (ascending) and their values. Returns the number of entries of the union.
int64_t packsymTranspose(int32_t cols, const uint32_t* rowIndex, const uint32_t* colStart,
                         const double* values, PacksymWork work) {
  uint32_t* const start = work.start;
  const int64_t n = cols;
  for (int64_t i = 0; i <= n; ++i) start[i] = 0;
  const uint32_t entries = colStart[n];
  for (uint32_t e = 0; e < entries; ++e) ++start[rowIndex[e] + 1];
  for (int64_t i = 0; i < n; ++i) start[i + 1] += start[i];
  // start[i] serves as the cursor of row i, and ends as the start of row i + 1.
  for (int64_t j = 0; j < n; ++j) {
    for (uint32_t e = colStart[j]; e < colStart[j + 1]; ++e) {
      const uint32_t k = start[rowIndex[e]]++;
      work.index[k] = static_cast<uint32_t>(j);
      work.value[k] = values[e];
    }
  }
  for (int64_t i = n; i > 0; --i) start[i] = start[i - 1];
  start[0] = 0;

  int64_t count = 0;
  for (int64_t j = 0; j < n; ++j) {
    uint32_t a = colStart[j], b = start[j];
    const uint32_t aEnd = colStart[j + 1], bEnd = start[j + 1];
    while (a < aEnd && b < bEnd) {
      const uint32_t ra = rowIndex[a], rb = work.index[b];
      a += ra <= rb;
      b += rb <= ra;
      ++count;
    }
    count += (aEnd - a) + (bEnd - b);
  }
  return count;
}

template <class Index>
void packsymKernel(int32_t cols, const uint32_t* rowIndex, const uint32_t* colStart,
                   const double* values, PacksymWork work, Index* outColStart, Index* outRowIndex,
                   double* outValues) {
  const int64_t n = cols;
  if (!work.index) {
    // The pattern is its own transpose: S keeps it. The entry (j, i) of W, the mirror of (i, j),
    // is the next of column i to be met as a mirror; only the entries on and below the diagonal
    // (i >= j) are visited for the values, each writing itself and its mirror, which lies above
    // the diagonal of column i, where the rows before the diagonal are the mirrors met so far.
    uint32_t* const cursor = work.start;
    for (int64_t j = 0; j <= n; ++j) outColStart[j] = static_cast<Index>(colStart[j]);
    for (int64_t j = 0; j < n; ++j) cursor[j] = colStart[j];
    for (int64_t j = 0; j < n; ++j) {
      const uint32_t end = colStart[j + 1];
      uint32_t e = colStart[j];
      for (; e < end && rowIndex[e] < j; ++e) outRowIndex[e] = static_cast<Index>(rowIndex[e]);
      for (; e < end; ++e) {
        const uint32_t i = rowIndex[e];
        const uint32_t c = cursor[i]++;
        outRowIndex[e] = static_cast<Index>(i);
        // W(i, j) + W'(i, j) at (i, j), the same sum at (j, i), halved.
        const double mean = (values[e] + values[c]) / 2.0;
        outValues[e] = mean;
        outValues[c] = mean;
      }
    }
    return;
  }
  // Column j of S merges column j of W with column j of W' (row j of W), both ascending.
  const uint32_t* const start = work.start;
  const uint32_t* const tIndex = work.index;
  const double* const tValue = work.value;
  Index k = 0;
  outColStart[0] = 0;
  for (int64_t j = 0; j < n; ++j) {
    uint32_t a = colStart[j], b = start[j];
    const uint32_t aEnd = colStart[j + 1], bEnd = start[j + 1];
    while (a < aEnd || b < bEnd) {
      double sum;
      if (b == bEnd || (a < aEnd && rowIndex[a] < tIndex[b])) {
        outRowIndex[k] = static_cast<Index>(rowIndex[a]);
        sum = values[a] + 0.0;
        ++a;
      } else if (a == aEnd || tIndex[b] < rowIndex[a]) {
        outRowIndex[k] = static_cast<Index>(tIndex[b]);
        sum = 0.0 + tValue[b];
        ++b;
      } else {
        outRowIndex[k] = static_cast<Index>(rowIndex[a]);
        sum = values[a] + tValue[b];
        ++a;
        ++b;
      }
      outValues[k] = sum / 2.0;
      ++k;
    }
    outColStart[j + 1] = k;
  }
}

template void packsymKernel<int32_t>(int32_t, const uint32_t*, const uint32_t*, const double*,
                                     PacksymWork, int32_t*, int32_t*, double*);
template void packsymKernel<int64_t>(int32_t, const uint32_t*, const uint32_t*, const double*,
                                     PacksymWork, int64_t*, int64_t*, double*);
template void packsymKernel<uint32_t>(int32_t, const uint32_t*, const uint32_t*, const double*,
                                      PacksymWork, uint32_t*, uint32_t*, double*);
template void packsymKernel<uint64_t>(int32_t, const uint32_t*, const uint32_t*, const double*,
                                      PacksymWork, uint64_t*, uint64_t*, double*);
