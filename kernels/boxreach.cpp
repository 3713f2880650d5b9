// boxreach's kernel: for every pixel of an M-by-N grid, the pixels inside a window around it.
#include "boxreach.h"

#include <algorithm>
#include <cstdint>

using namespace boxreachText;

const KernelText boxreachTexts[] = {
    PIXELGRAPH_TEXT(kTwoInputs),    PIXELGRAPH_TEXT(kTooManyOutputs),
    PIXELGRAPH_TEXT(kRadiusArray),  PIXELGRAPH_TEXT(kRadiusPositive),
    PIXELGRAPH_TEXT(kDouble),       PIXELGRAPH_TEXT(kSamp1Full),
    PIXELGRAPH_TEXT(kGridNegative), PIXELGRAPH_TEXT(kGridTooLarge),
    PIXELGRAPH_TEXT(kSamp2Match),   PIXELGRAPH_TEXT(kSamp2Full),
    PIXELGRAPH_TEXT(kNoSpace),      {nullptr, nullptr}};

namespace {

// The lists of the pixels of columns first to stop - 1 of a grid of m rows and cols columns.
// With List, written from pairIndex on, and each pixel's start into perPixel (one more after
// the last); without, only their lengths, into perPixel. Returns the number of entries. With
// Bounded, no entry is written at or beyond capacity: the walk stops before the first that
// would be, and returns -1.
template <bool List, bool Bounded = false>
int64_t windowLists(int32_t rowRadius, int32_t colRadius, int64_t m, int64_t cols, int64_t first,
                    int64_t stop, const double* samp1, const double* samp2, uint32_t* pairIndex,
                    uint32_t* perPixel, int64_t capacity = 0) {
  int64_t t = 0;
  uint32_t* at = perPixel;
  // Without rows there is nothing to visit, however many empty columns there are.
  if (m == 0) stop = first;
  for (int64_t j = first; j < stop; ++j) {
    const int64_t j0 = std::max<int64_t>(0, j - colRadius);
    const int64_t j1 = std::min<int64_t>(cols, j + colRadius + 1);
    for (int64_t i = 0; i < m; ++i, ++at) {
      const int64_t p = j * m + i;
      const int64_t before = t;
      if (List) *at = static_cast<uint32_t>(t);
      if (!(samp1 && samp1[p] == 0)) {
        const int64_t i0 = std::max<int64_t>(0, i - rowRadius);
        const int64_t i1 = std::min<int64_t>(m, i + rowRadius + 1);
        const uint32_t run = static_cast<uint32_t>(i1 - i0);
        uint32_t base = static_cast<uint32_t>(j0 * m + i0);
        if (!samp2) {
          // Each window column is one contiguous run of pixel numbers.
          for (int64_t jj = j0; jj < j1; ++jj, base += static_cast<uint32_t>(m)) {
            if (Bounded && t + run > capacity) return -1;
            if (List) {
              uint32_t* out = pairIndex + t;
              for (uint32_t k = 0; k < run; ++k) out[k] = base + k;
            }
            t += run;
          }
        } else {
          for (int64_t jj = j0; jj < j1; ++jj, base += static_cast<uint32_t>(m)) {
            if (Bounded && t + run > capacity) {
              // Near the end of the room: entry by entry (elsewhere the loop below, unchanged).
              for (uint32_t k = 0; k < run; ++k) {
                const uint32_t q = base + k;
                if (samp2[q] != 0) {
                  if (t >= capacity) return -1;
                  if (List) pairIndex[t] = q;
                  ++t;
                }
              }
              continue;
            }
            for (uint32_t k = 0; k < run; ++k) {
              const uint32_t q = base + k;
              if (samp2[q] != 0) {
                if (List) pairIndex[t] = q;
                ++t;
              }
            }
          }
        }
      }
      if (!List) *at = static_cast<uint32_t>(t - before);
    }
  }
  if (List) *at = static_cast<uint32_t>(t);
  return t;
}

}  // namespace

int32_t boxreachKernel(int32_t rowRadius, int32_t colRadius, int32_t rows, int32_t cols,
                       const double* samp1, const double* samp2, uint32_t* pairIndex,
                       uint32_t* pairStart) {
  return static_cast<int32_t>(windowLists<true>(rowRadius, colRadius, rows, cols, 0, cols, samp1,
                                                samp2, pairIndex, pairStart));
}

int64_t boxreachListLengths(int32_t rowRadius, int32_t colRadius, int32_t rows, int32_t cols,
                            int32_t first, int32_t stop, const double* samp1, const double* samp2,
                            uint32_t* lengths) {
  return windowLists<false>(rowRadius, colRadius, rows, cols, first, stop, samp1, samp2, nullptr,
                            lengths);
}

int64_t boxreachKernelLines(int32_t rowRadius, int32_t colRadius, int32_t rows, int32_t cols,
                            int32_t first, int32_t stop, const double* samp1, const double* samp2,
                            uint32_t* pairIndex, uint32_t* pairStart, int64_t capacity) {
  return windowLists<true, true>(rowRadius, colRadius, rows, cols, first, stop, samp1, samp2,
                                 pairIndex, pairStart, capacity);
}

int64_t boxreachCountNonzero(const double* values, int64_t count) {
  int64_t c = 0;
  for (int64_t k = 0; k < count; ++k) c += values[k] != 0;
  return c;
}

int64_t boxreachPairCapacity(int32_t rowRadius, int32_t colRadius, int64_t pixels,
                             const double* samp1, const double* samp2) {
  constexpr int64_t kInt32Max = 2147483647;
  // Each side is clipped to 2^31 - 1, more than P, so the product cannot overflow and its
  // smaller with P is unchanged.
  const int64_t window = std::min<int64_t>(2 * int64_t(rowRadius) + 1, kInt32Max) *
                         std::min<int64_t>(2 * int64_t(colRadius) + 1, kInt32Max);
  const int64_t windowBound = std::min(window, pixels);
  const int64_t admitted = samp2 ? boxreachCountNonzero(samp2, pixels) : pixels;
  const int64_t active = samp1 ? boxreachCountNonzero(samp1, pixels) : pixels;
  // Both products stay below 2^62.
  return std::min(active * std::min(windowBound, admitted), admitted * windowBound);
}
