// symscale: a symmetric sparse matrix scaled on both sides by one factor vector, the product of
// the two factors first, so that the result is symmetric bit for bit whenever W is.
//
//   A = symscale(W, s)        A(i,j) = (s(i) * s(j)) * W(i,j)
//   [A, d] = symscale(W, s)   and the degrees d = W * ones(n, 1)
//   [A, d] = symscale(W)      the normalisation: s = 1 ./ sqrt(d), with 0 where d is 0
//
// W is an n-by-n real double sparse matrix; A keeps its pattern, an entry scaled to zero stays
// stored. Each degree is summed in column order from +0, as W * ones(n, 1) and sum(W, 2) do.
#include "symscale.h"

#include <cstddef>
#include <cstdint>

#include "frame.h"
#include "mex.h"

namespace {

using namespace symscaleText;

enum { inW, inS };
enum { outA, outDegrees };

void freeIfAny(void* p) {
  if (p) mxFree(p);
}

}  // namespace

extern "C" void mexFunction(int nOut, mxArray* outArgs[], int nIn, const mxArray* inArgs[]) {
  if (nIn < 1 || nIn > 2) mexErrMsgTxt(kOneOrTwoInputs);
  if (nOut > 2) mexErrMsgTxt(kTooManyOutputs);

  const mxArray* w = inArgs[inW];
  if (!mxIsSparse(w)) mexErrMsgTxt(kSparse);
  if (!mxIsDouble(w) || mxIsComplex(w)) mexErrMsgTxt(kRealDouble);
  const int64_t n = frame::colsOf(w);
  if (frame::rowsOf(w) != n) mexErrMsgTxt(kSquare);
  const mxArray* factorArray = nIn == 2 ? inArgs[inS] : nullptr;
  if (factorArray) {
    if (!frame::isFullDouble(factorArray) || mxIsComplex(factorArray)) mexErrMsgTxt(kFactorClass);
    if (frame::elementsOf(factorArray) != n) mexErrMsgTxt(kFactorLength);
  }
  // Only a 64-bit host can report more columns than the kernels count.
  if (n > frame::kInt32Max) mexErrMsgTxt(kTooManyColumns);
  const mwIndex* colStart = mxGetJc(w);
  const uint64_t capacity = static_cast<uint64_t>(mxGetNzmax(w));
  if (!symscaleColumnStartsHold(colStart, n, capacity)) mexErrMsgTxt(kBrokenLayout);
  const mwIndex* rowIndex = mxGetIr(w);
  const double* values = mxGetPr(w);
  const int32_t cols = static_cast<int32_t>(n);
  const bool wantDegrees = nOut >= 2;

  // The normalisation needs the degrees before the first entry of A: they go to the output when
  // asked for, else to temporary storage, as do the factors.
  double* factorWork = nullptr;
  double* degreeWork = nullptr;
  double* degrees = nullptr;
  const double* factors = nullptr;
  auto fail = [&](const char* text) {
    freeIfAny(factorWork);
    freeIfAny(degreeWork);
    mexErrMsgTxt(text);
  };
  if (factorArray) {
    factors = mxGetPr(factorArray);
  } else if (n > 0) {
    const bool fits = uint64_t(n) <= SIZE_MAX / sizeof(double);
    factorWork = fits ? static_cast<double*>(mxMalloc(size_t(n) * sizeof(double))) : nullptr;
    if (!factorWork) fail(kNoWorkMemory);
    if (!wantDegrees) {
      degreeWork = static_cast<double*>(mxMalloc(size_t(n) * sizeof(double)));
      if (!degreeWork) fail(kNoWorkMemory);
    }
    factors = factorWork;
  }
  if (wantDegrees) {
    outArgs[outDegrees] = mxCreateDoubleMatrix(static_cast<mwSize>(n), 1, mxREAL);
    if (!outArgs[outDegrees]) fail(kNoMemory);
    degrees = mxGetPr(outArgs[outDegrees]);
  } else {
    degrees = degreeWork;
  }
  if (!factorArray && n > 0) {
    if (!symscaleDegrees<mwIndex>(cols, colStart, rowIndex, values, degrees)) fail(kBrokenLayout);
    if (!symscaleFactors(cols, degrees, factorWork)) fail(kBadDegree);
  }

  // A keeps W's pattern, with room for exactly its entries.
  mxArray* a = mxCreateSparse(static_cast<mwSize>(n), static_cast<mwSize>(n),
                              static_cast<mwSize>(colStart[n]), mxREAL);
  outArgs[outA] = a;
  if (!a) fail(kNoMemory);
  // With s given, the degrees come from the same pass; without, they are already there.
  double* passDegrees = factorArray ? degrees : nullptr;
  if (!symscaleKernel<mwIndex>(cols, colStart, rowIndex, values, factors, mxGetJc(a), mxGetIr(a),
                               mxGetPr(a), passDegrees))
    fail(kBrokenLayout);
  freeIfAny(factorWork);
  freeIfAny(degreeWork);
}
