// pathpeak's kernel, texts and host-free checks: path-maximum weights for the pairs of a pixel
// pattern. The kernel's two walks: kernels/pathpeak.cpp (the portable one, and the choice),
// kernels/pathpeak_wide.cpp (AVX2), with what both share in kernels/pathpeak_walk.h.
#ifndef KERNELS_PATHPEAK_H
#define KERNELS_PATHPEAK_H

#include <cstdint>

#include "texts.h"

namespace pathpeakText {
const char* const kFourInputs = "Four input arguments required";
const char* const kTooManyOutputs = "Too many output arguments";
const char* const kDimensions = "Dimension mismatches between the inputs";
const char* const kIndexClass = "Index pair shall be of type UINT32";
const char* const kMask = "Incorrect size or type for mask";
const char* const kValueMapClass = "Value map shall be a full matrix of type DOUBLE";
const char* const kMaskFull = "Mask shall be a full matrix";
const char* const kRangeBeyondList = "Index pair ranges shall not reach beyond pairIndex";
const char* const kEntryBeyondGrid = "Index pair entries shall be below the number of pixels";
const char* const kNoMemory = "Not enough memory for the output matrix";
}  // namespace pathpeakText
extern const KernelText pathpeakTexts[];

// Path-maximum weight of every pair of a pattern over a map of pixels values (rows per column).
void pathpeakKernel(int32_t rows, int32_t pixels, const double* valueMap, const uint32_t* pairIndex,
                    const uint32_t* pairStart, const double* mask, double* pairWeight,
                    int32_t pairCount);

// pathpeakKernel has two walks with the same results, bit for bit: a portable one, and a wide
// one (AVX2) that it takes for patterns of 65536 entries or more (with a mask, of more than 9
// entries a pixel on average) wherever the build has it and the CPU runs it (pathpeakPatternFault
// likewise, for 65536 entries or more). pathpeakKernelWalk runs the walk named, the portable one
// where the wide one cannot run.
enum PathpeakWalk { kPathpeakWalkPortable, kPathpeakWalkWide };
bool pathpeakWideWalkAvailable();
void pathpeakKernelWalk(PathpeakWalk walk, int32_t rows, int32_t pixels, const double* valueMap,
                        const uint32_t* pairIndex, const uint32_t* pairStart, const double* mask,
                        double* pairWeight, int32_t pairCount);

// What pathpeakKernel trusts of a pattern: every non-empty range within the pairCount entries
// and holding pixel numbers below pixels. Returns the fault of the first pixel whose range
// breaks it (a range beyond the entries before its entries), or kPatternSound.
enum { kPatternSound, kPatternRangeBeyondList, kPatternEntryBeyondGrid };
int pathpeakPatternFault(int32_t pixels, const uint32_t* pairIndex, const uint32_t* pairStart,
                         int64_t pairCount);
// The same on the walk named (see pathpeakKernelWalk).
int pathpeakPatternFaultWalk(PathpeakWalk walk, int32_t pixels, const uint32_t* pairIndex,
                             const uint32_t* pairStart, int64_t pairCount);

// pathpeakKernel with pathpeakPatternFault's check on the way, in one pass over the pattern: each
// pixel's range is made sure of just before it is weighed, and the walk stops at the first fault
// and returns it, as pathpeakPatternFault would (kPatternSound when there is none). The weights of
// the pixels before that one are written, those of the pixels after it are not, and of its own
// range some may be.
int pathpeakKernelChecked(int32_t rows, int32_t pixels, const double* valueMap,
                          const uint32_t* pairIndex, const uint32_t* pairStart, const double* mask,
                          double* pairWeight, int64_t pairCount);
// The same on the walk named (see pathpeakKernelWalk).
int pathpeakKernelCheckedWalk(PathpeakWalk walk, int32_t rows, int32_t pixels,
                              const double* valueMap, const uint32_t* pairIndex,
                              const uint32_t* pairStart, const double* mask, double* pairWeight,
                              int64_t pairCount);

#endif
