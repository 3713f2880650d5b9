// groupsum's kernel, texts and host-free checks: the rows of a dense matrix added up by group.
#ifndef KERNELS_GROUPSUM_H
#define KERNELS_GROUPSUM_H

#include <cstdint>

#include "texts.h"

namespace groupsumText {
const char* const kTwoInputs = "Two input arguments required";
const char* const kTooManyOutputs = "Too many output arguments.";
const char* const kMismatch = "Dimension mismatch.";
// Refusals of calls that would read or write outside an array.
const char* const kDataClass = "Data should be a full double matrix.";
const char* const kLabelsClass = "Labels should be a full double array.";
const char* const kDataTooLarge = "Data has too many rows or columns.";
const char* const kCountEmpty = "Group count should not be empty.";
const char* const kCountClass = "Group count should be a numeric, logical or char array.";
const char* const kCountNegative = "Group count should be nonnegative.";
const char* const kLabelRange = "Labels should lie between 1 and the group count.";
const char* const kNoSpace = "Not enough space for the output matrix.";
}  // namespace groupsumText
extern const KernelText groupsumTexts[];

// Adds every data row into the output row its label names; out is zero-filled on entry.
void groupsumKernel(const double* data, int32_t dataRows, int32_t dataCols, const double* labels,
                    int32_t groupCount, double* out);

// Every label names an output row: 1 <= truncToInt32(label) <= groupCount.
bool groupsumLabelsInRange(const double* labels, int64_t count, int32_t groupCount);

#endif
