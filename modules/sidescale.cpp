// sidescale: diag(rowFactor) * S * diag(colFactor) for a sparse S, on the pattern of S.
//
//   R = sidescale(S, rowFactor, colFactor)
//
// S is a double sparse matrix, real or complex; each factor is a full double array whose larger
// dimension is the row (column) count of S, taken in storage order, or an empty array for a side
// left unscaled. R keeps the capacity, pattern and complexity of S, stored zeros included.
#include "sidescale.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frame.h"
#include "mex.h"

namespace {

using namespace sidescaleText;

enum { inS, inRowFactor, inColFactor };
enum { outR };

// The length of a factor array: its larger dimension.
int64_t lengthOf(const mxArray* a) { return std::max(frame::rowsOf(a), frame::colsOf(a)); }

}  // namespace

extern "C" void mexFunction(int nOut, mxArray* outArgs[], int nIn, const mxArray* inArgs[]) {
  if (nIn != 3) mexErrMsgTxt(kThreeInputs);
  if (nOut > 1) mexErrMsgTxt(kTooManyOutputs);

  const mxArray* s = inArgs[inS];
  const mxArray* rowFactorArray = inArgs[inRowFactor];
  const mxArray* colFactorArray = inArgs[inColFactor];
  if (!mxIsSparse(s)) mexErrMsgTxt(kSparse);
  if (mxIsSparse(rowFactorArray) || mxIsSparse(colFactorArray)) mexErrMsgTxt(kFull);

  const int64_t m = frame::rowsOf(s);
  const int64_t n = frame::colsOf(s);
  const int64_t rowLength = lengthOf(rowFactorArray);
  const int64_t colLength = lengthOf(colFactorArray);
  if (rowLength > 0 && rowLength != m) mexErrMsgTxt(kRowMismatch);
  if (colLength > 0 && colLength != n) mexErrMsgTxt(kColMismatch);

  const double* sImag = mxGetPi(s);
  const mwSize capacity = mxGetNzmax(s);
  outArgs[outR] = mxCreateSparse(static_cast<mwSize>(mxGetM(s)), static_cast<mwSize>(mxGetN(s)),
                                 capacity, sImag ? mxCOMPLEX : mxREAL);
  mxArray* r = outArgs[outR];
  if (!r) mexErrMsgTxt(kNoSpace);

  // Narrower storage (a logical S, a single or integer factor) must not be read as doubles.
  if (!mxIsDouble(s)) mexErrMsgTxt(kSDouble);
  if (!mxIsDouble(rowFactorArray) || !mxIsDouble(colFactorArray)) mexErrMsgTxt(kFactorDouble);
  // Only a 64-bit host can report more columns than the kernel counts.
  if (n > frame::kInt32Max) mexErrMsgTxt(kTooManyColumns);

  // An array with the length needed but no elements (0-by-m) leaves its side unscaled.
  const double* rowFactor =
      rowLength > 0 && frame::elementsOf(rowFactorArray) > 0 ? mxGetPr(rowFactorArray) : nullptr;
  const double* colFactor =
      colLength > 0 && frame::elementsOf(colFactorArray) > 0 ? mxGetPr(colFactorArray) : nullptr;

  // The host keeps its own sparse arrays in order, but an S written by another module may not
  // be. Broken column starts would move accesses outside the storage, and a row index at or
  // above m would read outside rowFactor: both are refused, the row indices during the pass
  // itself, which reads them anyway. Without rowFactor a row index is only copied.
  const mwIndex* sColStart = mxGetJc(s);
  if (!sidescaleColumnStartsHold(sColStart, n, static_cast<int64_t>(capacity)))
    mexErrMsgTxt(kBrokenLayout);
  if (!sidescaleKernelBounded(static_cast<int32_t>(n), sColStart, mxGetIr(s), mxGetPr(s), sImag,
                              rowFactor, colFactor, mxGetJc(r), mxGetIr(r), mxGetPr(r), mxGetPi(r),
                              static_cast<uint64_t>(m)))
    mexErrMsgTxt(kBrokenLayout);
}
