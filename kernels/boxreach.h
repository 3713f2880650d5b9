// boxreach's kernel, texts and host-free checks: the window neighbour lists of a grid.
#ifndef KERNELS_BOXREACH_H
#define KERNELS_BOXREACH_H

#include <cstdint>

#include "texts.h"

namespace boxreachText {
const char* const kTwoInputs = "Two input arguments required";
const char* const kTooManyOutputs = "Too many output arguments.";
const char* const kRadiusArray = "r should be a nonempty full double array";
const char* const kRadiusPositive = "r should be positive";
const char* const kDouble = "arguments should be double";
const char* const kSamp1Full = "samp1 should be a full matrix";
const char* const kGridNegative = "grid size should be nonnegative";
const char* const kGridTooLarge = "grid size too large";
const char* const kSamp2Match = "samp2 should be a double matrix that matches samp1";
const char* const kSamp2Full = "samp2 should be a full matrix";
const char* const kNoSpace = "Not enough space for the output matrix.";
}  // namespace boxreachText
extern const KernelText boxreachTexts[];

// Window neighbour lists of a rows-by-cols grid; returns the number of entries written. samp1
// (pixels where it is 0 have empty lists) and samp2 (pixels where it is 0 are in no list) may be
// null. pairStart takes rows x cols + 1 entries, pairIndex boxreachPairCapacity's.
int32_t boxreachKernel(int32_t rowRadius, int32_t colRadius, int32_t rows, int32_t cols,
                       const double* samp1, const double* samp2, uint32_t* pairIndex,
                       uint32_t* pairStart);

// The length of every list boxreachKernel makes for the pixels of columns first to stop - 1, in
// pixel order, without making the lists: lengths takes (stop - first) x rows entries. Returns
// their sum, which may exceed 32 bits.
int64_t boxreachListLengths(int32_t rowRadius, int32_t colRadius, int32_t rows, int32_t cols,
                            int32_t first, int32_t stop, const double* samp1, const double* samp2,
                            uint32_t* lengths);

// boxreachKernel's lists of the pixels of columns first to stop - 1 alone (the same pixel
// numbers), written from pairIndex on, with their starts counted from 0 in pairStart ((stop -
// first) x rows + 1 entries), never an entry at or beyond capacity: returns the number of
// entries, or -1 when the lists need more room (the masks read are then those of another call,
// or changed during this one). For front ends whose callers may change the masks meanwhile, and
// for lines written into a pattern that other calls fill at the same time.
int64_t boxreachKernelLines(int32_t rowRadius, int32_t colRadius, int32_t rows, int32_t cols,
                            int32_t first, int32_t stop, const double* samp1, const double* samp2,
                            uint32_t* pairIndex, uint32_t* pairStart, int64_t capacity);

// The entries of a mask that are not zero (NaN included).
int64_t boxreachCountNonzero(const double* values, int64_t count);

// The room boxreachKernel's lists need for a grid of pixels pixels, whatever values the masks
// carry (null: no mask): only the pixels samp1 keeps have lists, none longer than the window or
// than the pixels samp2 admits; and an admitted pixel is listed only by the pixels of its own
// window. The smaller of the two bounds; may exceed 32 bits.
int64_t boxreachPairCapacity(int32_t rowRadius, int32_t colRadius, int64_t pixels,
                             const double* samp1, const double* samp2);

#endif
