// pathpeak: weights for the pairs of a pixel pattern from the values met between them.
//
//   pairWeight = pathpeak(valueMap, secondMap, pairIndex, pairStart)
//   pairWeight = pathpeak(valueMap, secondMap, pairIndex, pairStart, mask)
//
// The weight of the pair (p, q) is half the largest value of valueMap sampled on the straight
// path from p towards q (q itself is not sampled), never below zero. A pixel paired with itself,
// and two pixels with the same positive label in mask, weigh 0. Weights come in the order of
// pairIndex; entries that no pixel's range covers stay 0.
#include "pathpeak.h"

#include <cstdint>

#include "frame.h"
#include "mex.h"

namespace {

using namespace pathpeakText;

enum { inValueMap, inSecondMap, inPairIndex, inPairStart, inMask };
enum { outPairWeight };

}  // namespace

extern "C" void mexFunction(int nOut, mxArray* outArgs[], int nIn, const mxArray* inArgs[]) {
  if (nIn < 4) mexErrMsgTxt(kFourInputs);
  if (nOut > 1) mexErrMsgTxt(kTooManyOutputs);

  const mxArray* valueMap = inArgs[inValueMap];
  const mxArray* secondMap = inArgs[inSecondMap];
  const mxArray* pairIndex = inArgs[inPairIndex];
  const mxArray* pairStart = inArgs[inPairStart];
  const int64_t m = frame::rowsOf(valueMap), n = frame::colsOf(valueMap);
  // Counts are exact here; a pixel count beyond the signed 32-bit range is not one.
  const int64_t pixels = frame::elementsOf(pairStart) - 1;
  if (frame::rowsOf(secondMap) != m || frame::colsOf(secondMap) != n ||
      frame::elementsOf(secondMap) != pixels || pixels < 1 || pixels > frame::kInt32Max)
    mexErrMsgTxt(kDimensions);
  if (!mxIsUint32(pairIndex) || !mxIsUint32(pairStart)) mexErrMsgTxt(kIndexClass);
  const mxArray* maskArray = nullptr;
  if (nIn >= 5 && frame::elementsOf(inArgs[inMask]) > 0) {
    maskArray = inArgs[inMask];
    if (frame::rowsOf(maskArray) != m || frame::colsOf(maskArray) != n || !mxIsDouble(maskArray))
      mexErrMsgTxt(kMask);
  }

  // The map and the mask are read as P dense doubles (the real part when complex): both are made
  // sure of before anything is created.
  if (!frame::isFullDouble(valueMap)) mexErrMsgTxt(kValueMapClass);
  if (maskArray && mxIsSparse(maskArray)) mexErrMsgTxt(kMaskFull);
  const int64_t pairs = frame::elementsOf(pairIndex);
  const auto* index = static_cast<const uint32_t*>(mxGetData(pairIndex));
  const auto* start = static_cast<const uint32_t*>(mxGetData(pairStart));
  const int32_t p32 = static_cast<int32_t>(pixels);
  const double* maskValues = maskArray ? mxGetPr(maskArray) : nullptr;

  // The pattern is made sure of as the weights are computed, each range before it is used. Its
  // faults come before a shortage of memory, so where the weights cannot be created (a T-by-1
  // column of doubles is sized by a signed 32-bit row count) it is checked on its own.
  mxArray* weightArray = pairs > frame::kInt32Max
                             ? nullptr
                             : mxCreateDoubleMatrix(static_cast<mwSize>(pairs), 1, mxREAL);
  outArgs[outPairWeight] = weightArray;
  const int fault =
      weightArray ? pathpeakKernelChecked(static_cast<int32_t>(m), p32, mxGetPr(valueMap), index,
                                          start, maskValues, mxGetPr(weightArray), pairs)
                  : pathpeakPatternFault(p32, index, start, pairs);
  if (fault == kPatternRangeBeyondList) mexErrMsgTxt(kRangeBeyondList);
  if (fault == kPatternEntryBeyondGrid) mexErrMsgTxt(kEntryBeyondGrid);
  if (!weightArray) mexErrMsgTxt(kNoMemory);
}
