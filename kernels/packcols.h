// packcols' kernel, texts and host-free checks: a sparse matrix from column-compressed lists.
#ifndef KERNELS_PACKCOLS_H
#define KERNELS_PACKCOLS_H

#include <cstdint>

#include "texts.h"

// The texts in the order the gateway first checks them; the lists whose counts do not fit in 32
// bits are refused after the classes, and a host short of memory at the end.
namespace packcolsText {
const char* const kFourInputs = "Four input arguments required";
const char* const kTooManyOutputs = "Too many output arguments.";
const char* const kMismatch = "index and value dimension mismatch";
// Refusals of calls whose lists the host could not hold as a sparse matrix.
const char* const kRowCountEmpty = "row count should not be empty";
const char* const kRowCountClass = "row count should be a numeric, logical or char array";
const char* const kCannotFit = "Impossible to fit all the nonzeros into the matrix you specififed";
const char* const kRowIndexClass = "row indices should be a full int32 or uint32 array";
const char* const kColStartClass = "column starts should be a full int32 or uint32 array";
const char* const kValuesClass = "values should be a full double array";
const char* const kNoMemory = "Not enough memory for the output matrix";
const char* const kColStartBroken =
    "column starts should begin at 0, never decrease and end at the number of row indices";
const char* const kRowOutOfRange = "row indices should lie between 0 and the row count minus 1";
const char* const kRowsNotAscending = "row indices should ascend within each column";
}  // namespace packcolsText
extern const KernelText packcolsTexts[];

// Copies column-compressed lists into a sparse matrix's storage (colCount + 1 column starts,
// nonzeroCount row indices and values). Index is the host's index type: defined for int32_t,
// int64_t, uint32_t and uint64_t.
template <class Index>
void packcolsKernel(const uint32_t* rowIndex, const uint32_t* colStart, const double* values,
                    int32_t nonzeroCount, int32_t colCount, Index* outRowIndex, Index* outColStart,
                    double* outValues);

// The text of the first fault of column-compressed lists, or null when they describe a sparse
// matrix of rowCount rows: column starts from 0, never decreasing, ending at nonzeroCount
// (kColStartBroken), then, column by column, row indices below rowCount (kRowOutOfRange) and
// strictly ascending (kRowsNotAscending). Lists of int32 are read as uint32: a negative entry
// reads as 2^31 or more, above every row count and entry count that 32 bits can hold.
const char* packcolsListFault(const uint32_t* rowIndex, const uint32_t* colStart, int64_t colCount,
                              int64_t nonzeroCount, int64_t rowCount);

#endif
