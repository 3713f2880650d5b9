// symscale's kernels: A(i,j) = (s(i) * s(j)) * W(i,j) on the pattern of a sparse W, the degrees
// of W, and the factors of the normalisation.
#include "symscale.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

// On x86 the square root is the SSE2 instruction itself: std::sqrt keeps a call to the C
// library for its errno case, and some 32-bit C libraries compute that with x87 arithmetic.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
// SYMSCALE_SSE2_SQRT picks the intrinsic branch of squareRoot; any other target takes std::sqrt.
#define SYMSCALE_SSE2_SQRT 1
#endif

using namespace symscaleText;

// Entries follow the header's order of constants and end with the null pair that marks the table's
// end.
const KernelText symscaleTexts[] = {PIXELGRAPH_TEXT(kOneOrTwoInputs),
                                    PIXELGRAPH_TEXT(kTooManyOutputs),
                                    PIXELGRAPH_TEXT(kSparse),
                                    PIXELGRAPH_TEXT(kRealDouble),
                                    PIXELGRAPH_TEXT(kSquare),
                                    PIXELGRAPH_TEXT(kFactorClass),
                                    PIXELGRAPH_TEXT(kFactorLength),
                                    PIXELGRAPH_TEXT(kTooManyColumns),
                                    PIXELGRAPH_TEXT(kBrokenLayout),
                                    PIXELGRAPH_TEXT(kBadDegree),
                                    PIXELGRAPH_TEXT(kNoWorkMemory),
                                    PIXELGRAPH_TEXT(kNoMemory),
                                    {nullptr, nullptr}};

namespace {

// The row index as an unsigned count: a negative one is beyond every row.
template <class Index>
uint64_t rowOf(Index i) {
  // For a signed Index, -1 converts to 2^64 - 1, so the callers' test against the row count
  // refuses it; an unsigned index keeps its own value.
  return static_cast<uint64_t>(i);
}

// The correctly rounded square root of a positive double.
double squareRoot(double x) {
#if defined(SYMSCALE_SSE2_SQRT)
  // _mm_sqrt_sd takes the root of x into the low lane and the high lane from the zero vector;
  // _mm_cvtsd_f64 reads back the low lane.
  return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
#else
  return std::sqrt(x);
#endif
}

}  // namespace

// Degrees are zeroed first and then summed column by column in storage order, the same order
// symscaleKernel uses when it is given degrees. colStart must already satisfy
// symscaleColumnStartsHold, since k runs unchecked between its starts.
template <class Index>
bool symscaleDegrees(int32_t n, const Index* colStart, const Index* rowIndex, const double* values,
                     double* degrees) {
  const uint64_t rows = static_cast<uint64_t>(n);
  for (uint64_t i = 0; i < rows; ++i) degrees[i] = 0.0;
  // A 64-bit j keeps j + 1 from overflowing when n is the largest int32_t.
  for (int64_t j = 0; j < n; ++j) {
    const size_t k1 = static_cast<size_t>(colStart[j + 1]);
    for (size_t k = static_cast<size_t>(colStart[j]); k < k1; ++k) {
      const uint64_t i = rowOf(rowIndex[k]);
      // On this return the earlier rows already hold partial sums; false is the only sign of the
      // stop.
      if (i >= rows) return false;
      degrees[i] += values[k];
    }
  }
  return true;
}

// A keeps W's pattern, so A's starts and row indices are copies of W's. The outputs need n + 1
// starts and colStart[n] entries. Example: factors {0.5, 2} and W(0,1) = 3 give A(0,1) = (0.5 * 2)
// * 3 = 3.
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
      // Leaving here never writes outColStart[n].
      if (i >= rows) return false;
      outRowIndex[k] = r;
      // s(i) * s(j) is s(j) * s(i): the same factor for (i, j) and (j, i).
      outValues[k] = (factors[i] * sj) * values[k];
      if (degrees) degrees[i] += values[k];
    }
  }
  // This last start closes column n - 1, and it is written only once every entry has passed the
  // row check.
  outColStart[n] = colStart[n];
  return true;
}

bool symscaleFactors(int32_t n, const double* degrees, double* factors) {
  for (int64_t i = 0; i < n; ++i) {
    const double d = degrees[i];
    // Infinity passes d >= 0, so it is tested on its own; -0.0 passes and takes the zero branch
    // below.
    if (!(d >= 0) || std::isinf(d)) return false;  // NaN fails the first test
    // Example: a degree of 4 gives a factor of 0.5. A degree of 0 gives 0 rather than infinity, so
    // a row with no weight scales to zero.
    factors[i] = d == 0 ? 0.0 : 1.0 / squareRoot(d);
  }
  return true;
}

// Instantiations for the four index types the header declares.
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

// colStart needs cols + 1 readable entries. Example with int32_t: the starts {0, 2, -1} pass the
// ordering test, because -1 reads as 2^64 - 1, and then fail the capacity test.
template <class Index>
bool symscaleColumnStartsHold(const Index* colStart, int64_t cols, uint64_t capacity) {
  if (static_cast<uint64_t>(colStart[0]) != 0) return false;
  for (int64_t j = 0; j < cols; ++j)
    if (static_cast<uint64_t>(colStart[j + 1]) < static_cast<uint64_t>(colStart[j])) return false;
  // With cols 0 only colStart[0] is read, and a final start of 0 fits any capacity.
  return static_cast<uint64_t>(colStart[cols]) <= capacity;
}
template bool symscaleColumnStartsHold<int32_t>(const int32_t*, int64_t, uint64_t);
template bool symscaleColumnStartsHold<int64_t>(const int64_t*, int64_t, uint64_t);
template bool symscaleColumnStartsHold<uint32_t>(const uint32_t*, int64_t, uint64_t);
template bool symscaleColumnStartsHold<uint64_t>(const uint64_t*, int64_t, uint64_t);
