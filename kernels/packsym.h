// packsym's kernels, texts and host-free checks: the symmetric matrix (W + W') / 2 of a pair
// pattern and its weights.
#ifndef KERNELS_PACKSYM_H
#define KERNELS_PACKSYM_H

#include <cstdint>

#include "texts.h"

namespace packsymText {
const char* const kThreeInputs = "Three input arguments required";
const char* const kTooManyOutputs = "Too many output arguments.";
const char* const kRowIndexClass = "row indices should be a full int32 or uint32 array";
const char* const kColStartClass = "column starts should be a full int32 or uint32 array";
const char* const kValuesClass = "values should be a full real double array";
const char* const kNoColumnStart = "column starts should hold at least one entry";
const char* const kMismatch = "index and value dimension mismatch";
const char* const kTooLarge = "the matrix would have more than 2^31 - 1 entries or columns";
const char* const kColStartBroken =
    "column starts should begin at 0, never decrease and end at the number of row indices";
const char* const kRowOutOfRange =
    "row indices should lie between 0 and the number of columns minus 1";
const char* const kRowsNotAscending = "row indices should ascend within each column";
const char* const kNoWorkMemory = "Not enough memory for temporary storage";
const char* const kNoMemory = "Not enough memory for the output matrix";
}  // namespace packsymText
extern const KernelText packsymTexts[];

// packsym: S = (W + W') / 2 for the cols-by-cols matrix W of a pattern (rowIndex, colStart) and its
// values, on the union of the pattern and its transpose. The steps, in the gateway's order:
//   1. packsymPatternFault: the lists must form a valid pattern (nonzeroCount entries).
//   2. packsymPatternSymmetric, with work.start (cols + 1 entries) as its only work storage.
//   3. A pattern that is not symmetric: packsymTranspose, with work.index and work.value
//      (nonzeroCount entries each), gives the number of entries of S.
//   4. packsymKernel fills S's storage: cols + 1 column starts and that many entries (the
//      pattern's own count when it is symmetric, with work.index and work.value null).
enum {
  kPackPatternSound,
  kPackStartsBroken,      // colStart[0] != 0, a decrease, or colStart[cols] != nonzeroCount
  kPackRowOutOfRange,     // a row index at or above cols (a negative int32 one included)
  kPackRowsNotAscending,  // a row index not above the one before it in its column
};
int packsymPatternFault(int32_t cols, const uint32_t* rowIndex, const uint32_t* colStart,
                        int64_t nonzeroCount);
struct PacksymWork {
  uint32_t* start;  // cols + 1 entries
  uint32_t* index;  // nonzeroCount entries, or null for a symmetric pattern
  double* value;    // nonzeroCount entries, or null for a symmetric pattern
};
bool packsymPatternSymmetric(int32_t cols, const uint32_t* rowIndex, const uint32_t* colStart,
                             PacksymWork work);
int64_t packsymTranspose(int32_t cols, const uint32_t* rowIndex, const uint32_t* colStart,
                         const double* values, PacksymWork work);
template <class Index>
void packsymKernel(int32_t cols, const uint32_t* rowIndex, const uint32_t* colStart,
                   const double* values, PacksymWork work, Index* outColStart, Index* outRowIndex,
                   double* outValues);
// The text of a fault that packsymPatternFault reports, or null for kPackPatternSound.
const char* packsymFaultText(int fault);

#endif
