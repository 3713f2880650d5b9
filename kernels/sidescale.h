// sidescale's kernel, texts and host-free checks: a sparse matrix scaled by diagonal matrices on
// its pattern.
#ifndef KERNELS_SIDESCALE_H
#define KERNELS_SIDESCALE_H

#include <cstdint>

#include "texts.h"

namespace sidescaleText {
const char* const kThreeInputs = "Three input arguments required";
const char* const kTooManyOutputs = "Too many output arguments.";
const char* const kSparse = "Input argument #1 must be of type sparse";
const char* const kFull = "Input argument #2 & #3 must be of type full";
const char* const kRowMismatch = "Row multiplication dimension mismatch.";
const char* const kColMismatch = "Column multiplication dimension mismatch.";
const char* const kNoSpace = "Not enough space for the output matrix.";
// Refusals of inputs whose storage cannot be read as the kernel reads it.
const char* const kSDouble = "Input argument #1 must be of class double";
const char* const kFactorDouble = "Input argument #2 & #3 must be of class double";
const char* const kTooManyColumns = "Input argument #1 has too many columns";
const char* const kBrokenLayout = "Input argument #1 is not a valid sparse matrix";
}  // namespace sidescaleText
extern const KernelText sidescaleTexts[];

// R = diag(rowFactor) * S * diag(colFactor) on S's pattern; absent factors and imaginary parts
// are null. Trusts its caller for the layout of S, row indices included. Index is the host's
// index type: defined for int32_t, int64_t, uint32_t and uint64_t, as are the functions below.
template <class Index>
void sidescaleKernel(int32_t cols, const Index* sColStart, const Index* sRowIndex,
                     const double* sReal, const double* sImag, const double* rowFactor,
                     const double* colFactor, Index* rColStart, Index* rRowIndex, double* rReal,
                     double* rImag);

// sidescaleKernel that stops, returning false with R written only in part, at the first row
// index that would read rowFactor at or beyond rowBound (a negative one included).
template <class Index>
bool sidescaleKernelBounded(int32_t cols, const Index* sColStart, const Index* sRowIndex,
                            const double* sReal, const double* sImag, const double* rowFactor,
                            const double* colFactor, Index* rColStart, Index* rRowIndex,
                            double* rReal, double* rImag, uint64_t rowBound);

// Column starts from 0, never decreasing, ending within the capacity: then every storage
// position the kernel visits lies inside S's and R's index and value arrays.
template <class Index>
bool sidescaleColumnStartsHold(const Index* colStart, int64_t cols, int64_t capacity);

#endif
