// sidescale's kernel: diag(rowFactor) * S * diag(colFactor) for a sparse S, on the pattern of S.
#include "sidescale.h"

#include <cstddef>
#include <cstdint>

using namespace sidescaleText;

const KernelText sidescaleTexts[] = {
    PIXELGRAPH_TEXT(kThreeInputs),  PIXELGRAPH_TEXT(kTooManyOutputs),
    PIXELGRAPH_TEXT(kSparse),       PIXELGRAPH_TEXT(kFull),
    PIXELGRAPH_TEXT(kRowMismatch),  PIXELGRAPH_TEXT(kColMismatch),
    PIXELGRAPH_TEXT(kNoSpace),      PIXELGRAPH_TEXT(kSDouble),
    PIXELGRAPH_TEXT(kFactorDouble), PIXELGRAPH_TEXT(kTooManyColumns),
    PIXELGRAPH_TEXT(kBrokenLayout), {nullptr, nullptr}};

namespace {

// The storage the kernel reads and writes, and the bound that every row index read from
// rowFactor must stay below.
template <class Index>
struct Pass {
  int32_t cols;
  const Index *sColStart, *sRowIndex;
  const double *sReal, *sImag, *rowFactor, *colFactor;
  Index *rColStart, *rRowIndex;
  double *rReal, *rImag;
  uint64_t rowBound;
};

// One pass over the columns for one of the cases; the case is fixed at compile time so that the
// loop over the stored entries holds no test of it. Returns false, with R written only in part,
// at the first row index that would read rowFactor at or beyond rowBound. A negative index is
// above every bound once taken as unsigned through the signed 64-bit value.
template <bool kRow, bool kCol, bool kImag, class Index>
bool scaleColumns(const Pass<Index>& p) {
  // Locals, so that the stores into R need not be taken as changing the pointers or the bound.
  const int32_t cols = p.cols;
  const Index* const sColStart = p.sColStart;
  const Index* const sRowIndex = p.sRowIndex;
  const double* const sReal = p.sReal;
  const double* const sImag = p.sImag;
  const double* const rowFactor = p.rowFactor;
  const double* const colFactor = p.colFactor;
  Index* const rColStart = p.rColStart;
  Index* const rRowIndex = p.rRowIndex;
  double* const rReal = p.rReal;
  double* const rImag = p.rImag;
  const uint64_t rowBound = p.rowBound;
  for (int32_t j = 0; j < cols; ++j) {
    rColStart[j] = sColStart[j];
    const size_t k0 = static_cast<size_t>(sColStart[j]);
    const size_t k1 = static_cast<size_t>(sColStart[j + 1]);
    if (k0 == k1) continue;  // an empty column reads no factor
    const double c = kCol ? colFactor[j] : 1.0;
    for (size_t k = k0; k < k1; ++k) {
      const Index i = sRowIndex[k];
      rRowIndex[k] = i;
      const uint64_t row = static_cast<uint64_t>(static_cast<int64_t>(i));
      if (kRow && row >= rowBound) return false;
      const double r = kRow ? rowFactor[row] : 1.0;
      // Row factor first, then the column factor: the order fixes the rounding.
      double re = sReal[k];
      if (kRow) re = r * re;
      if (kCol) re = re * c;
      rReal[k] = re;
      if (kImag) {
        double im = sImag[k];
        if (kRow) im = r * im;
        if (kCol) im = im * c;
        rImag[k] = im;
      }
    }
  }
  rColStart[cols] = sColStart[cols];
  return true;
}

template <bool kRow, bool kCol, class Index>
bool scaleParts(const Pass<Index>& p) {
  return p.sImag ? scaleColumns<kRow, kCol, true>(p) : scaleColumns<kRow, kCol, false>(p);
}

// The case is chosen here, once per call.
template <class Index>
bool scale(const Pass<Index>& p) {
  if (p.rowFactor && p.colFactor) return scaleParts<true, true>(p);
  if (p.rowFactor) return scaleParts<true, false>(p);
  if (p.colFactor) return scaleParts<false, true>(p);
  return scaleParts<false, false>(p);
}

}  // namespace

template <class Index>
void sidescaleKernel(int32_t cols, const Index* sColStart, const Index* sRowIndex,
                     const double* sReal, const double* sImag, const double* rowFactor,
                     const double* colFactor, Index* rColStart, Index* rRowIndex, double* rReal,
                     double* rImag) {
  scale<Index>({cols, sColStart, sRowIndex, sReal, sImag, rowFactor, colFactor, rColStart,
                rRowIndex, rReal, rImag, UINT64_MAX});
}

template <class Index>
bool sidescaleKernelBounded(int32_t cols, const Index* sColStart, const Index* sRowIndex,
                            const double* sReal, const double* sImag, const double* rowFactor,
                            const double* colFactor, Index* rColStart, Index* rRowIndex,
                            double* rReal, double* rImag, uint64_t rowBound) {
  return scale<Index>({cols, sColStart, sRowIndex, sReal, sImag, rowFactor, colFactor, rColStart,
                       rRowIndex, rReal, rImag, rowBound});
}

template <class Index>
bool sidescaleColumnStartsHold(const Index* colStart, int64_t cols, int64_t capacity) {
  if (static_cast<int64_t>(colStart[0]) != 0) return false;
  for (int64_t j = 0; j < cols; ++j)
    if (static_cast<int64_t>(colStart[j + 1]) < static_cast<int64_t>(colStart[j])) return false;
  return static_cast<int64_t>(colStart[cols]) <= capacity;
}

template void sidescaleKernel<int32_t>(int32_t, const int32_t*, const int32_t*, const double*,
                                       const double*, const double*, const double*, int32_t*,
                                       int32_t*, double*, double*);
template bool sidescaleKernelBounded<int32_t>(int32_t, const int32_t*, const int32_t*,
                                              const double*, const double*, const double*,
                                              const double*, int32_t*, int32_t*, double*, double*,
                                              uint64_t);
template bool sidescaleColumnStartsHold<int32_t>(const int32_t*, int64_t, int64_t);
template void sidescaleKernel<int64_t>(int32_t, const int64_t*, const int64_t*, const double*,
                                       const double*, const double*, const double*, int64_t*,
                                       int64_t*, double*, double*);
template bool sidescaleKernelBounded<int64_t>(int32_t, const int64_t*, const int64_t*,
                                              const double*, const double*, const double*,
                                              const double*, int64_t*, int64_t*, double*, double*,
                                              uint64_t);
template bool sidescaleColumnStartsHold<int64_t>(const int64_t*, int64_t, int64_t);
template void sidescaleKernel<uint32_t>(int32_t, const uint32_t*, const uint32_t*, const double*,
                                        const double*, const double*, const double*, uint32_t*,
                                        uint32_t*, double*, double*);
template bool sidescaleKernelBounded<uint32_t>(int32_t, const uint32_t*, const uint32_t*,
                                               const double*, const double*, const double*,
                                               const double*, uint32_t*, uint32_t*, double*,
                                               double*, uint64_t);
template bool sidescaleColumnStartsHold<uint32_t>(const uint32_t*, int64_t, int64_t);
template void sidescaleKernel<uint64_t>(int32_t, const uint64_t*, const uint64_t*, const double*,
                                        const double*, const double*, const double*, uint64_t*,
                                        uint64_t*, double*, double*);
template bool sidescaleKernelBounded<uint64_t>(int32_t, const uint64_t*, const uint64_t*,
                                               const double*, const double*, const double*,
                                               const double*, uint64_t*, uint64_t*, double*,
                                               double*, uint64_t);
template bool sidescaleColumnStartsHold<uint64_t>(const uint64_t*, int64_t, int64_t);
