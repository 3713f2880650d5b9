// symscale's kernels, texts and host-free checks: a symmetric sparse matrix scaled on both sides
// by one factor vector, and its normalisation.
#ifndef KERNELS_SYMSCALE_H
#define KERNELS_SYMSCALE_H

#include <cstdint>

#include "texts.h"

namespace symscaleText {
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
}  // namespace symscaleText
extern const KernelText symscaleTexts[];

// symscale: A(i,j) = (factors[i] * factors[j]) * W(i,j) on the pattern of the n-by-n W, with the
// row sums of W (degrees[i], summed in column order from +0, as W * ones(n, 1)) when degrees is
// not null. Both return false, with their outputs written only in part, at the first row index
// that is not below n.
template <class Index>
bool symscaleDegrees(int32_t n, const Index* colStart, const Index* rowIndex, const double* values,
                     double* degrees);
template <class Index>
bool symscaleKernel(int32_t n, const Index* colStart, const Index* rowIndex, const double* values,
                    const double* factors, Index* outColStart, Index* outRowIndex,
                    double* outValues, double* degrees);
// factors[i] = 1 / sqrt(degrees[i]), and 0 where the degree is 0; false when a degree is
// negative, NaN or infinite.
bool symscaleFactors(int32_t n, const double* degrees, double* factors);
// Column starts from 0, never decreasing, ending within the capacity: then every storage
// position the kernels visit lies inside W's and A's arrays. Compared as unsigned, so that a
// negative start reads as one beyond every capacity.
template <class Index>
bool symscaleColumnStartsHold(const Index* colStart, int64_t cols, uint64_t capacity);

#endif
