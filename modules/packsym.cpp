// packsym: the symmetric sparse matrix (W + W') / 2 of a pair pattern and its weights.
//
//   S = packsym(rowIndex, colStart, values)
//
// rowIndex and colStart are int32 or uint32 lists in column-compressed form, as packcols takes
// them (a pattern from boxreach fits as it is), values holds one double per row index. They
// describe the P-by-P matrix W, P = numel(colStart) - 1, whose column j holds values(e) in row
// rowIndex(e). S is stored on the union of W's pattern and its transpose, every entry of the
// union kept (zeros included); each value is (W(i,j) + W(j,i)) / 2 with an absent entry taken as
// +0, the sum rounded to double before the halving, as Octave's (W + W') / 2 computes it.
//
// Time and work storage are proportional to the number of pairs: a pattern that equals its
// transpose (boxreach without masks) is checked with one counting pass over its transpose and
// filled in place of it, with cols + 1 cursors as the only work storage; any other pattern is
// transposed by counting into work storage of one index and one value per pair, then merged.
#include <cstddef>
#include <cstdint>

#include "frame.h"
#include "kernels.h"
#include "mex.h"

namespace {

enum { inRowIndex, inColStart, inValues };
enum { outMatrix };

const char* const kThreeInputs = "Three input arguments required";
const char* const kTooManyOutputs = "Too many output arguments.";
const char* const kRowIndexClass = "row indices should be a full int32 or uint32 array";
const char* const kColStartClass = "column starts should be a full int32 or uint32 array";
const char* const kValuesClass = "values should be a full real double array";
const char* const kNoColumnStart = "column starts should hold at least one entry";
const char* const kMismatch = "index and value dimension mismatch";
const char* const kTooLarge = "the matrix would have more than 2^31 - 1 entries or columns";
const char* const kColStartBroken =
    "column starts should begin at 0, never decrease and end at the number of row indices";
const char* const kRowOutOfRange =
    "row indices should lie between 0 and the number of columns minus 1";
const char* const kRowsNotAscending = "row indices should ascend within each column";
const char* const kNoWorkMemory = "Not enough memory for temporary storage";
const char* const kNoMemory = "Not enough memory for the output matrix";

// Temporary storage of count elements of type T from the host; null when the host has none or
// the size does not fit in size_t (a 32-bit host).
template <class T>
T* hostAlloc(int64_t count) {
  if (count <= 0) return nullptr;
  if (uint64_t(count) > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T*>(mxMalloc(static_cast<size_t>(count) * sizeof(T)));
}

void freeIfAny(void* p) {
  if (p) mxFree(p);
}

// The work storage of a call, given back to the host before the call ends, also when it ends in
// an error (mexErrMsgTxt does not come back).
struct Work {
  PacksymWork w = {nullptr, nullptr, nullptr};
  void release() {
    freeIfAny(w.start);
    freeIfAny(w.index);
    freeIfAny(w.value);
    w = {nullptr, nullptr, nullptr};
  }
  void fail(const char* text) {
    release();
    mexErrMsgTxt(text);
  }
};

const char* patternText(int fault) {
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

}  // namespace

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

extern "C" void mexFunction(int nOut, mxArray* outArgs[], int nIn, const mxArray* inArgs[]) {
  if (nIn != 3) mexErrMsgTxt(kThreeInputs);
  if (nOut > 1) mexErrMsgTxt(kTooManyOutputs);

  const mxArray* rowIndexArray = inArgs[inRowIndex];
  const mxArray* colStartArray = inArgs[inColStart];
  const mxArray* valuesArray = inArgs[inValues];
  if (!frame::isFullInt32Class(rowIndexArray)) mexErrMsgTxt(kRowIndexClass);
  if (!frame::isFullInt32Class(colStartArray)) mexErrMsgTxt(kColStartClass);
  if (!frame::isFullDouble(valuesArray) || mxIsComplex(valuesArray)) mexErrMsgTxt(kValuesClass);

  const int64_t starts = frame::elementsOf(colStartArray);
  if (starts == 0) mexErrMsgTxt(kNoColumnStart);
  const int64_t nonzeroCount = frame::elementsOf(rowIndexArray);
  if (frame::elementsOf(valuesArray) != nonzeroCount) mexErrMsgTxt(kMismatch);
  const int64_t cols = starts - 1;
  if (nonzeroCount > frame::kInt32Max || cols > frame::kInt32Max) mexErrMsgTxt(kTooLarge);

  const auto* rowIndex = static_cast<const uint32_t*>(mxGetData(rowIndexArray));
  const auto* colStart = static_cast<const uint32_t*>(mxGetData(colStartArray));
  const double* values = mxGetPr(valuesArray);
  const int32_t n = static_cast<int32_t>(cols);
  if (const char* fault = patternText(packsymPatternFault(n, rowIndex, colStart, nonzeroCount)))
    mexErrMsgTxt(fault);

  Work work;
  work.w.start = hostAlloc<uint32_t>(cols + 1);
  if (!work.w.start) work.fail(kNoWorkMemory);
  int64_t entries = nonzeroCount;
  if (!packsymPatternSymmetric(n, rowIndex, colStart, work.w)) {
    // Not symmetric, so there is at least one entry to transpose.
    work.w.index = hostAlloc<uint32_t>(nonzeroCount);
    if (!work.w.index) work.fail(kNoWorkMemory);
    work.w.value = hostAlloc<double>(nonzeroCount);
    if (!work.w.value) work.fail(kNoWorkMemory);
    entries = packsymTranspose(n, rowIndex, colStart, values, work.w);
    if (entries > frame::kInt32Max) work.fail(kTooLarge);
  }

  mxArray* matrix = mxCreateSparse(static_cast<mwSize>(cols), static_cast<mwSize>(cols),
                                   static_cast<mwSize>(entries), mxREAL);
  outArgs[outMatrix] = matrix;
  if (!matrix) work.fail(kNoMemory);
  packsymKernel<mwIndex>(n, rowIndex, colStart, values, work.w, mxGetJc(matrix), mxGetIr(matrix),
                         mxGetPr(matrix));
  work.release();
}
