// groupsum: the rows of a dense matrix added up by group.
//
//   R = groupsum(data, labels)
//   R = groupsum(data, labels, groupCount)
//
// Row i of data is added into row labels(i) (truncated toward zero, 1-based) of R, which has
// groupCount rows (by default the number of data columns) and as many columns as data. Each
// element of R is summed in ascending row order from +0.
#include "groupsum.h"

#include <cstdint>

#include "frame.h"
#include "mex.h"

namespace {

using namespace groupsumText;

enum { inData, inLabels, inGroupCount };
enum { outSums };

}  // namespace

extern "C" void mexFunction(int nOut, mxArray* outArgs[], int nIn, const mxArray* inArgs[]) {
  if (nIn < 2) mexErrMsgTxt(kTwoInputs);
  if (nOut > 1) mexErrMsgTxt(kTooManyOutputs);

  const mxArray* dataArray = inArgs[inData];
  const mxArray* labelsArray = inArgs[inLabels];
  const int64_t dataRows = frame::rowsOf(dataArray);
  const int64_t dataCols = frame::colsOf(dataArray);
  if (frame::elementsOf(labelsArray) != dataRows) mexErrMsgTxt(kMismatch);

  // Of complex data or labels only the real part is read.
  if (!frame::isFullDouble(dataArray)) mexErrMsgTxt(kDataClass);
  if (!frame::isFullDouble(labelsArray)) mexErrMsgTxt(kLabelsClass);
  if (dataRows > frame::kInt32Max || dataCols > frame::kInt32Max) mexErrMsgTxt(kDataTooLarge);

  int32_t groupCount = static_cast<int32_t>(dataCols);
  if (nIn == 3) {
    const mxArray* countArray = inArgs[inGroupCount];
    // An empty array has no first element to read.
    if (frame::elementsOf(countArray) == 0) mexErrMsgTxt(kCountEmpty);
    // A cell, struct, handle or object has no number to read.
    if (!frame::isNumber(countArray)) mexErrMsgTxt(kCountClass);
    groupCount = frame::truncToInt32(mxGetScalar(countArray));
  }
  // NaN, infinities and counts of 2^31 or more truncate to -2^31 and end here too.
  if (groupCount < 0) mexErrMsgTxt(kCountNegative);
  const double* labels = mxGetPr(labelsArray);
  // Labels are only used when there is a column to add.
  if (dataCols > 0 && !groupsumLabelsInRange(labels, dataRows, groupCount))
    mexErrMsgTxt(kLabelRange);

  mxArray* sums =
      mxCreateDoubleMatrix(static_cast<mwSize>(groupCount), static_cast<mwSize>(dataCols), mxREAL);
  outArgs[outSums] = sums;
  if (!sums) mexErrMsgTxt(kNoSpace);

  groupsumKernel(mxGetPr(dataArray), static_cast<int32_t>(dataRows), static_cast<int32_t>(dataCols),
                 labels, groupCount, mxGetPr(sums));
}
