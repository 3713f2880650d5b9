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
#include "packsym.h"

#include <cstddef>
#include <cstdint>

#include "frame.h"
#include "mex.h"

namespace {

using namespace packsymText;

enum { inRowIndex, inColStart, inValues };
enum { outMatrix };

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

}  // namespace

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
  if (const char* fault =
          packsymFaultText(packsymPatternFault(n, rowIndex, colStart, nonzeroCount)))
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
