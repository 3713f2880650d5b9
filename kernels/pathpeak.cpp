// pathpeak's kernel: the weight of every pair of a pattern, half the largest value of the map
// met on the straight path from the pair's first pixel towards its second. The portable walk and
// the choice of walk; the wide walk is in kernels/pathpeak_wide.cpp.
#include "pathpeak.h"

#include <cstdint>

#include "pathpeak_walk.h"

using namespace pathpeakText;

const KernelText pathpeakTexts[] = {PIXELGRAPH_TEXT(kFourInputs),
                                    PIXELGRAPH_TEXT(kTooManyOutputs),
                                    PIXELGRAPH_TEXT(kDimensions),
                                    PIXELGRAPH_TEXT(kIndexClass),
                                    PIXELGRAPH_TEXT(kMask),
                                    PIXELGRAPH_TEXT(kValueMapClass),
                                    PIXELGRAPH_TEXT(kMaskFull),
                                    PIXELGRAPH_TEXT(kRangeBeyondList),
                                    PIXELGRAPH_TEXT(kEntryBeyondGrid),
                                    PIXELGRAPH_TEXT(kNoMemory),
                                    {nullptr, nullptr}};

namespace {

// The portable walk: pixel by pixel, pair by pair, sample by sample. With Checked, each range is
// made sure of before it is weighed, and the walk stops at the first fault and returns it.
template <bool Checked>
int portableWalk(int32_t rows, int32_t pixels, const double* valueMap, const uint32_t* pairIndex,
                 const uint32_t* pairStart, const double* mask, double* pairWeight,
                 uint64_t total) {
  const int32_t m = rows;
  const ColumnOf columnOf(m);
  int32_t rp = 0, cp = 0;  // row and column of p, stepped along instead of divided
  for (int32_t p = 0; p < pixels; ++p, ++rp) {
    if (rp == m) {
      rp = 0;
      ++cp;
    }
    const int fault = weighPixel<Checked>(valueMap, m, pixels, columnOf, p, rp, cp, pairIndex,
                                          pairStart, mask, pairWeight, total);
    if (Checked && fault != kPatternSound) return fault;
  }
  return kPatternSound;
}

// Asking the CPU costs little on bare hardware but up to some 15 microseconds a question in a
// virtual machine, where cpuid traps to the hypervisor. The walk that chooses for itself asks
// only for patterns with at least this many entries, where the wide walk's gain outweighs that.
constexpr int64_t kWideFrom = int64_t(1) << 16;

// Whether the wide walk can run here: built in, and the CPU and the system have AVX2.
bool wideRuns() {
#if PATHPEAK_WIDE_WALK
  return pathpeakWideRuns();
#else
  return false;
#endif
}

// Whether the walk that chooses for itself takes the wide one for a pattern of pairCount entries
// over pixels pixels, with labels or not. With labels, ranges of at most 9 entries on average (as
// boxreach makes them at radius 1) are weighed pixel by pixel on either walk, faster on the
// portable one.
bool wideFor(int64_t pairCount, int32_t pixels, const double* mask) {
  if (pairCount < kWideFrom) return false;
  if (mask && pairCount <= int64_t(9) * pixels) return false;
  return wideRuns();
}

// The walk chosen; with Checked, the pattern is made sure of on the way (see portableWalk).
// Without, pairCount bounds only what the wide walk asks to have in cache ahead of its reads.
template <bool Checked>
int weighOn(bool wide, int32_t rows, int32_t pixels, const double* valueMap,
            const uint32_t* pairIndex, const uint32_t* pairStart, const double* mask,
            double* pairWeight, int64_t pairCount) {
  const uint64_t total = static_cast<uint64_t>(pairCount > 0 ? pairCount : 0);
#if PATHPEAK_WIDE_WALK
  if (wide)
    return pathpeakWideWalk(Checked, rows, pixels, valueMap, pairIndex, pairStart, mask, pairWeight,
                            total);
#else
  (void)wide;
#endif
  return portableWalk<Checked>(rows, pixels, valueMap, pairIndex, pairStart, mask, pairWeight,
                               total);
}

int faultOn(bool wide, int32_t pixels, const uint32_t* pairIndex, const uint32_t* pairStart,
            int64_t pairCount) {
  const uint64_t total = static_cast<uint64_t>(pairCount);
#if PATHPEAK_WIDE_WALK
  if (wide) return pathpeakWideFault(pixels, pairIndex, pairStart, total);
#else
  (void)wide;
#endif
  return portableFault(pixels, 0, pixels, pairIndex, pairStart, total);
}

}  // namespace

bool pathpeakWideWalkAvailable() { return wideRuns(); }

void pathpeakKernelWalk(PathpeakWalk walk, int32_t rows, int32_t pixels, const double* valueMap,
                        const uint32_t* pairIndex, const uint32_t* pairStart, const double* mask,
                        double* pairWeight, int32_t pairCount) {
  weighOn<false>(walk == kPathpeakWalkWide && wideRuns(), rows, pixels, valueMap, pairIndex,
                 pairStart, mask, pairWeight, pairCount);
}

int pathpeakPatternFaultWalk(PathpeakWalk walk, int32_t pixels, const uint32_t* pairIndex,
                             const uint32_t* pairStart, int64_t pairCount) {
  return faultOn(walk == kPathpeakWalkWide && wideRuns(), pixels, pairIndex, pairStart, pairCount);
}

int pathpeakPatternFault(int32_t pixels, const uint32_t* pairIndex, const uint32_t* pairStart,
                         int64_t pairCount) {
  return faultOn(pairCount >= kWideFrom && wideRuns(), pixels, pairIndex, pairStart, pairCount);
}

void pathpeakKernel(int32_t rows, int32_t pixels, const double* valueMap, const uint32_t* pairIndex,
                    const uint32_t* pairStart, const double* mask, double* pairWeight,
                    int32_t pairCount) {
  weighOn<false>(wideFor(pairCount, pixels, mask), rows, pixels, valueMap, pairIndex, pairStart,
                 mask, pairWeight, pairCount);
}

int pathpeakKernelCheckedWalk(PathpeakWalk walk, int32_t rows, int32_t pixels,
                              const double* valueMap, const uint32_t* pairIndex,
                              const uint32_t* pairStart, const double* mask, double* pairWeight,
                              int64_t pairCount) {
  return weighOn<true>(walk == kPathpeakWalkWide && wideRuns(), rows, pixels, valueMap, pairIndex,
                       pairStart, mask, pairWeight, pairCount);
}

int pathpeakKernelChecked(int32_t rows, int32_t pixels, const double* valueMap,
                          const uint32_t* pairIndex, const uint32_t* pairStart, const double* mask,
                          double* pairWeight, int64_t pairCount) {
  return weighOn<true>(wideFor(pairCount, pixels, mask), rows, pixels, valueMap, pairIndex,
                       pairStart, mask, pairWeight, pairCount);
}
