// boxreach: for every pixel of an M-by-N grid, the pixels inside a window around it.
//
//   [pairIndex, pairStart] = boxreach(r, samp1)
//   [pairIndex, pairStart] = boxreach(r, samp1, samp2)
//
// r gives the row and column radius; samp1 is a grid size (one or two elements) or a pixel mask;
// samp2 keeps the pixels where it is zero out of every list.
#include "boxreach.h"

#include <cstdint>

#include "frame.h"
#include "mex.h"

namespace {

using namespace boxreachText;

enum { inR, inSamp1, inSamp2 };
enum { outPairIndex, outPairStart };

}  // namespace

extern "C" void mexFunction(int nOut, mxArray* outArgs[], int nIn, const mxArray* inArgs[]) {
  if (nIn < 2) mexErrMsgTxt(kTwoInputs);
  if (nOut > 2) mexErrMsgTxt(kTooManyOutputs);

  const mxArray* r = inArgs[inR];
  if (!frame::isFullDouble(r) || frame::elementsOf(r) == 0) mexErrMsgTxt(kRadiusArray);
  const double* rv = mxGetPr(r);
  const int32_t rowRadius = frame::truncToInt32(rv[0]);
  const int32_t colRadius =
      (frame::rowsOf(r) > 1 || frame::colsOf(r) > 1) ? frame::truncToInt32(rv[1]) : rowRadius;
  if (rowRadius < 1 || colRadius < 1) mexErrMsgTxt(kRadiusPositive);

  const mxArray* samp1 = inArgs[inSamp1];
  if (!mxIsDouble(samp1)) mexErrMsgTxt(kDouble);
  if (mxIsSparse(samp1)) mexErrMsgTxt(kSamp1Full);
  const int64_t n1 = frame::elementsOf(samp1);
  const double* mask1 = nullptr;
  int64_t m = 0, n = 0;
  if (n1 == 1 || n1 == 2) {
    const double* sv = mxGetPr(samp1);
    m = frame::truncToInt32(sv[0]);
    n = n1 == 2 ? frame::truncToInt32(sv[1]) : m;
    if (m < 0 || n < 0) mexErrMsgTxt(kGridNegative);
  } else {
    m = frame::rowsOf(samp1);
    n = frame::colsOf(samp1);
    mask1 = mxGetPr(samp1);
  }
  // P + 1 entries of pairStart must be countable in 32 bits.
  if (m > frame::kInt32Max || n > frame::kInt32Max || (n > 0 && m > (frame::kInt32Max - 1) / n))
    mexErrMsgTxt(kGridTooLarge);
  const int64_t pixels = m * n;

  const double* mask2 = nullptr;
  if (nIn == 3) {
    const mxArray* samp2 = inArgs[inSamp2];
    if (frame::rowsOf(samp2) != m || frame::colsOf(samp2) != n || !mxIsDouble(samp2))
      mexErrMsgTxt(kSamp2Match);
    if (mxIsSparse(samp2)) mexErrMsgTxt(kSamp2Full);
    mask2 = mxGetPr(samp2);
  }
  const int64_t pairCapacity = boxreachPairCapacity(rowRadius, colRadius, pixels, mask1, mask2);
  if (pairCapacity > frame::kInt32Max) mexErrMsgTxt(kNoSpace);

  mxArray* pairIndexArray =
      mxCreateNumericMatrix(static_cast<mwSize>(pairCapacity), 1, mxUINT32_CLASS, mxREAL);
  outArgs[outPairIndex] = pairIndexArray;
  mxArray* pairStartArray =
      mxCreateNumericMatrix(static_cast<mwSize>(pixels + 1), 1, mxUINT32_CLASS, mxREAL);
  // Octave offers only max(nOut, 1) slots: the second is written only when it exists.
  if (frame::slotOffered(nOut, outPairStart)) outArgs[outPairStart] = pairStartArray;
  if (!pairIndexArray || !pairStartArray) mexErrMsgTxt(kNoSpace);

  auto* pairIndex = static_cast<uint32_t*>(mxGetData(pairIndexArray));
  auto* pairStart = static_cast<uint32_t*>(mxGetData(pairStartArray));
  // Without pixels there is nothing to visit, however many empty columns a 0-by-n mask has.
  const int32_t total =
      boxreachKernel(rowRadius, colRadius, static_cast<int32_t>(m),
                     static_cast<int32_t>(pixels > 0 ? n : 0), mask1, mask2, pairIndex, pairStart);

  mxSetM(pairIndexArray, static_cast<mwSize>(total));
  void* shrunk = mxRealloc(pairIndex, 4 * static_cast<size_t>(total));
  // A failed shrink leaves the larger block in place; a resize to nothing may free it.
  if (shrunk || total == 0) mxSetData(pairIndexArray, shrunk);
}
