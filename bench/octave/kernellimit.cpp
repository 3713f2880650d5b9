// kernellimit: a module's kernel alone, writing into storage created for the call (fresh pages
// for large outputs) and handed to Octave as the native form hands it, without the module's checks
// or its shrink: what a call of a native module could cost at the least. Built in the native form
// for the host suite (bench/octave/bench_native.m) only; never shipped. Inputs are not checked.
//
//   [pairIndex, pairStart] = kernellimit(1, r, M, N)       boxreach, pairIndex at its capacity
//   pairWeight = kernellimit(2, valueMap, pairIndex, pairStart)
//   S = kernellimit(3, pairIndex, pairStart, weights, rowCount)
//   R = kernellimit(4, S, rowFactor, colFactor)
#include <cstdint>

#include "boxreach.h"
#include "mex.h"
#include "packcols.h"
#include "pathpeak.h"
#include "sidescale.h"

extern "C" void mexFunction(int nOut, mxArray* outArgs[], int nIn, const mxArray* inArgs[]) {
  (void)nOut;
  (void)nIn;
  const int kind = static_cast<int>(mxGetScalar(inArgs[0]));
  if (kind == 1) {
    const int32_t r = static_cast<int32_t>(mxGetScalar(inArgs[1]));
    const int32_t m = static_cast<int32_t>(mxGetScalar(inArgs[2]));
    const int32_t n = static_cast<int32_t>(mxGetScalar(inArgs[3]));
    const int64_t pixels = int64_t(m) * n;
    const int64_t capacity = boxreachPairCapacity(r, r, pixels, nullptr, nullptr);
    outArgs[0] = mxCreateNumericMatrix(capacity, 1, mxUINT32_CLASS, mxREAL);
    outArgs[1] = mxCreateNumericMatrix(pixels + 1, 1, mxUINT32_CLASS, mxREAL);
    boxreachKernel(r, r, m, n, nullptr, nullptr, static_cast<uint32_t*>(mxGetData(outArgs[0])),
                   static_cast<uint32_t*>(mxGetData(outArgs[1])));
  } else if (kind == 2) {
    const mxArray* map = inArgs[1];
    const int64_t pairs = static_cast<int64_t>(mxGetM(inArgs[2]) * mxGetN(inArgs[2]));
    // Not zeroed: every entry of a pattern boxreach made is written.
    outArgs[0] = mxCreateNumericMatrix(pairs, 1, mxDOUBLE_CLASS, mxREAL);
    pathpeakKernel(static_cast<int32_t>(mxGetM(map)),
                   static_cast<int32_t>(mxGetM(map) * mxGetN(map)), mxGetPr(map),
                   static_cast<const uint32_t*>(mxGetData(inArgs[2])),
                   static_cast<const uint32_t*>(mxGetData(inArgs[3])), nullptr, mxGetPr(outArgs[0]),
                   static_cast<int32_t>(pairs));
  } else if (kind == 3) {
    const int64_t entries = static_cast<int64_t>(mxGetM(inArgs[1]) * mxGetN(inArgs[1]));
    const int64_t cols = static_cast<int64_t>(mxGetM(inArgs[2]) * mxGetN(inArgs[2])) - 1;
    mxArray* s = mxCreateSparse(static_cast<mwSize>(mxGetScalar(inArgs[4])), cols, entries, mxREAL);
    outArgs[0] = s;
    packcolsKernel(static_cast<const uint32_t*>(mxGetData(inArgs[1])),
                   static_cast<const uint32_t*>(mxGetData(inArgs[2])), mxGetPr(inArgs[3]),
                   static_cast<int32_t>(entries), static_cast<int32_t>(cols), mxGetIr(s),
                   mxGetJc(s), mxGetPr(s));
  } else {
    const mxArray* s = inArgs[1];
    mxArray* r = mxCreateSparse(static_cast<mwSize>(mxGetM(s)), static_cast<mwSize>(mxGetN(s)),
                                mxGetNzmax(s), mxREAL);
    outArgs[0] = r;
    sidescaleKernel(static_cast<int32_t>(mxGetN(s)), mxGetJc(s), mxGetIr(s), mxGetPr(s), nullptr,
                    mxGetPr(inArgs[2]), mxGetPr(inArgs[3]), mxGetJc(r), mxGetIr(r), mxGetPr(r),
                    nullptr);
  }
}
