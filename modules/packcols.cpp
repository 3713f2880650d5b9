// packcols: a host sparse matrix from column-compressed lists, copied as they stand.
//
//   S = packcols(rowIndex, colStart, values, rowCount)
//
// rowIndex and colStart are int32 or uint32 lists (a pattern from boxreach fits as it is),
// values holds one double per row index, rowCount the number of rows. S has colCount =
// numel(colStart) - 1 columns and room for exactly numel(rowIndex) entries. Empty lists return
// without an output.
#include "packcols.h"

#include <cstdint>

#include "frame.h"
#include "mex.h"

namespace {

using namespace packcolsText;

enum { inRowIndex, inColStart, inValues, inRowCount };
enum { outMatrix };

}  // namespace

extern "C" void mexFunction(int nOut, mxArray* outArgs[], int nIn, const mxArray* inArgs[]) {
  if (nIn != 4) mexErrMsgTxt(kFourInputs);
  if (nOut > 1) mexErrMsgTxt(kTooManyOutputs);

  const mxArray* rowIndexArray = inArgs[inRowIndex];
  const mxArray* colStartArray = inArgs[inColStart];
  const mxArray* valuesArray = inArgs[inValues];
  const mxArray* rowCountArray = inArgs[inRowCount];

  // Empty lists: no matrix, nothing stored in the output slot.
  const int64_t nonzeroCount = frame::elementsOf(rowIndexArray);
  if (nonzeroCount == 0) return;
  const int64_t colCount = frame::elementsOf(colStartArray) - 1;
  if (colCount <= 0) return;

  if (frame::elementsOf(valuesArray) != nonzeroCount) mexErrMsgTxt(kMismatch);
  // An empty array has no first element to read.
  if (frame::elementsOf(rowCountArray) == 0) mexErrMsgTxt(kRowCountEmpty);
  // A cell, struct, handle or object has no number to read.
  if (!frame::isNumber(rowCountArray)) mexErrMsgTxt(kRowCountClass);
  const int64_t rowCount = frame::truncToInt32(mxGetScalar(rowCountArray));
  // Truncated average of entries per column.
  if (rowCount < nonzeroCount / colCount) mexErrMsgTxt(kCannotFit);

  // Only lists the host can hold as a sparse matrix, before it is created.
  if (!frame::isFullInt32Class(rowIndexArray)) mexErrMsgTxt(kRowIndexClass);
  if (!frame::isFullInt32Class(colStartArray)) mexErrMsgTxt(kColStartClass);
  if (!frame::isFullDouble(valuesArray)) mexErrMsgTxt(kValuesClass);
  // Counts beyond 32 bits cannot be described by the matrix's indices.
  if (nonzeroCount > frame::kInt32Max || colCount > frame::kInt32Max) mexErrMsgTxt(kNoMemory);
  const auto* rowIndex = static_cast<const uint32_t*>(mxGetData(rowIndexArray));
  const auto* colStart = static_cast<const uint32_t*>(mxGetData(colStartArray));
  if (const char* fault = packcolsListFault(rowIndex, colStart, colCount, nonzeroCount, rowCount))
    mexErrMsgTxt(fault);

  mxArray* matrix = mxCreateSparse(static_cast<mwSize>(rowCount), static_cast<mwSize>(colCount),
                                   static_cast<mwSize>(nonzeroCount), mxREAL);
  outArgs[outMatrix] = matrix;
  if (!matrix) mexErrMsgTxt(kNoMemory);

  // Of complex values only the real part is read.
  packcolsKernel<mwIndex>(rowIndex, colStart, mxGetPr(valuesArray),
                          static_cast<int32_t>(nonzeroCount), static_cast<int32_t>(colCount),
                          mxGetIr(matrix), mxGetJc(matrix), mxGetPr(matrix));
}
