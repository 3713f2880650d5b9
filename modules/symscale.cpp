// symscale: a symmetric sparse matrix scaled on both sides by one factor vector, the product of
// the two factors first, so that the result is symmetric bit for bit whenever W is.
//
//   A = symscale(W, s)        A(i,j) = (s(i) * s(j)) * W(i,j)
//   [A, d] = symscale(W, s)   and the degrees d = W * ones(n, 1)
//   [A, d] = symscale(W)      the normalisation: s = 1 ./ sqrt(d), with 0 where d is 0
//
// W is an n-by-n real double sparse matrix; A keeps its pattern, an entry scaled to zero stays
// stored. Each degree is summed in column order from +0, as W * ones(n, 1) and sum(W, 2) do.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "frame.h"
#include "kernels.h"
#include "mex.h"

// On x86 the square root is the SSE2 instruction itself: std::sqrt keeps a call to the C
// library for its errno case, and some 32-bit C libraries compute that with x87 arithmetic.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define SYMSCALE_SSE2_SQRT 1
#endif

namespace {

enum { inW, inS };
enum { outA, outDegrees };

const char* const kOneOrTwoInputs = "One or two input arguments required";
const char* const kTooManyOutputs = "Too many output arguments.";
const char* const kSparse = "W should be a sparse matrix";
const char* const kRealDouble = "W should be a real double matrix";
const char* const kSquare = "W should be square";
const char* const kFactorClass = "s should be a full real double array";
const char* const kFactorLength = "s should have one element per column of W";
const char* const kTooManyColumns = "W has too many columns";
const char* const kBrokenLayout = "W is not a valid sparse matrix";
const char* const kBadDegree = "every degree should be finite and nonnegative";
const char* const kNoWorkMemory = "Not enough memory for temporary storage";
const char* const kNoMemory = "Not enough memory for the output matrix";

// Column starts from 0, never decreasing, ending within the capacity: then every storage
// position the kernels visit lies inside W's and A's arrays. Compared as unsigned, so that a
// negative start reads as one beyond every capacity.
bool colStartsHold(const mwIndex* colStart, int64_t cols, uint64_t capacity) {
  if (static_cast<uint64_t>(colStart[0]) != 0) return false;
  for (int64_t j = 0; j < cols; ++j)
    if (static_cast<uint64_t>(colStart[j + 1]) < static_cast<uint64_t>(colStart[j])) return false;
  return static_cast<uint64_t>(colStart[cols]) <= capacity;
}

// The row index as an unsigned count: a negative one is beyond every row.
template <class Index>
uint64_t rowOf(Index i) {
  return static_cast<uint64_t>(i);
}

void freeIfAny(void* p) {
  if (p) mxFree(p);
}

// The correctly rounded square root of a positive double.
double squareRoot(double x) {
#if defined(SYMSCALE_SSE2_SQRT)
  return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
#else
  return std::sqrt(x);
#endif
}

}  // namespace

template <class Index>
bool symscaleDegrees(int32_t n, const Index* colStart, const Index* rowIndex, const double* values,
                     double* degrees) {
  const uint64_t rows = static_cast<uint64_t>(n);
  for (uint64_t i = 0; i < rows; ++i) degrees[i] = 0.0;
  for (int64_t j = 0; j < n; ++j) {
    const size_t k1 = static_cast<size_t>(colStart[j + 1]);
    for (size_t k = static_cast<size_t>(colStart[j]); k < k1; ++k) {
      const uint64_t i = rowOf(rowIndex[k]);
      if (i >= rows) return false;
      degrees[i] += values[k];
    }
  }
  return true;
}

template <class Index>
bool symscaleKernel(int32_t n, const Index* colStart, const Index* rowIndex, const double* values,
                    const double* factors, Index* outColStart, Index* outRowIndex,
                    double* outValues, double* degrees) {
  const uint64_t rows = static_cast<uint64_t>(n);
  if (degrees)
    for (uint64_t i = 0; i < rows; ++i) degrees[i] = 0.0;
  for (int64_t j = 0; j < n; ++j) {
    outColStart[j] = colStart[j];
    const size_t k1 = static_cast<size_t>(colStart[j + 1]);
    const double sj = factors[j];
    for (size_t k = static_cast<size_t>(colStart[j]); k < k1; ++k) {
      const Index r = rowIndex[k];
      const uint64_t i = rowOf(r);
      if (i >= rows) return false;
      outRowIndex[k] = r;
      // s(i) * s(j) is s(j) * s(i): the same factor for (i, j) and (j, i).
      outValues[k] = (factors[i] * sj) * values[k];
      if (degrees) degrees[i] += values[k];
    }
  }
  outColStart[n] = colStart[n];
  return true;
}

bool symscaleFactors(int32_t n, const double* degrees, double* factors) {
  for (int64_t i = 0; i < n; ++i) {
    const double d = degrees[i];
    if (!(d >= 0) || std::isinf(d)) return false;  // NaN fails the first test
    factors[i] = d == 0 ? 0.0 : 1.0 / squareRoot(d);
  }
  return true;
}

template bool symscaleDegrees<int32_t>(int32_t, const int32_t*, const int32_t*, const double*,
                                       double*);
template bool symscaleDegrees<int64_t>(int32_t, const int64_t*, const int64_t*, const double*,
                                       double*);
template bool symscaleDegrees<uint32_t>(int32_t, const uint32_t*, const uint32_t*, const double*,
                                        double*);
template bool symscaleDegrees<uint64_t>(int32_t, const uint64_t*, const uint64_t*, const double*,
                                        double*);
template bool symscaleKernel<int32_t>(int32_t, const int32_t*, const int32_t*, const double*,
                                      const double*, int32_t*, int32_t*, double*, double*);
template bool symscaleKernel<int64_t>(int32_t, const int64_t*, const int64_t*, const double*,
                                      const double*, int64_t*, int64_t*, double*, double*);
template bool symscaleKernel<uint32_t>(int32_t, const uint32_t*, const uint32_t*, const double*,
                                       const double*, uint32_t*, uint32_t*, double*, double*);
template bool symscaleKernel<uint64_t>(int32_t, const uint64_t*, const uint64_t*, const double*,
                                       const double*, uint64_t*, uint64_t*, double*, double*);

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
  if (!colStartsHold(colStart, n, capacity)) mexErrMsgTxt(kBrokenLayout);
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
