// What the two walks of pathpeak's kernel share (kernels/pathpeak.cpp, the portable walk;
// kernels/pathpeak_wide.cpp, the wide one): the weighing of one pixel's range, written once and
// inlined into both, the check of a range, and the wide walk's entry points.
#ifndef KERNELS_PATHPEAK_WALK_H
#define KERNELS_PATHPEAK_WALK_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pathpeak.h"

// The wide walk needs GCC or Clang on x86 (a function attribute enables AVX2 for it alone, so the
// rest of the module keeps the build's baseline); every other compiler and machine, and a build
// with PATHPEAK_PORTABLE_ONLY defined, has the portable walk alone.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(PATHPEAK_PORTABLE_ONLY)
#define PATHPEAK_WIDE_WALK 1
#else
#define PATHPEAK_WIDE_WALK 0
#endif

// The weighing of one pixel's range is written once and inlined into both walks.
#if defined(__GNUC__)
#define PATHPEAK_INLINE inline __attribute__((always_inline))
#else
#define PATHPEAK_INLINE inline
#endif

namespace {

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;

// The column of a pixel number without a division instruction: with c = ceil(2^63 / m),
// floor(q / m) = floor(q x c / 2^63) exactly whenever q x m < 2^63, true for q and m below 2^31.
class ColumnOf {
 public:
  explicit ColumnOf(int32_t m)
      : c_(((uint64_t(1) << 63) + static_cast<uint64_t>(m) - 1) / static_cast<uint64_t>(m)) {}
  int32_t operator()(int32_t q) const {
    return static_cast<int32_t>((Wide(static_cast<uint32_t>(q)) * c_) >> 63);
  }

 private:
  uint64_t c_;
};
#else
class ColumnOf {
 public:
  explicit ColumnOf(int32_t m) : m_(m) {}
  int32_t operator()(int32_t q) const { return q / m_; }

 private:
  int32_t m_;
};
#endif

// The largest of peak and the values sampled after the first on the path from (rp, cp) towards
// (rq, cq), another pixel of a grid of m rows. The minor coordinate of the sample k steps along
// the major axis is truncToInt32((slope x (a - a0) + 0.5) + b0); with a - a0 = k x s that is
// ((db / n) x k + 0.5) + b0 for the same bits, as dividing by -n or multiplying by -k only flips
// a sign and rounding is symmetric in sign. The sum is never negative nor beyond the grid, so a
// plain conversion truncates it.
inline double pathPeak(const double* valueMap, int32_t m, int32_t rp, int32_t cp, int32_t rq,
                       int32_t cq, double peak) {
  const int32_t rowDelta = rq - rp, colDelta = cq - cp;
  const int32_t dr = std::abs(rowDelta), dc = std::abs(colDelta);
  // A neighbour at row and column distance at most 1: p is the only sample.
  if (dr <= 1 && dc <= 1) return peak;
  if (dc >= dr) {  // ties step along the columns
    const double slope = static_cast<double>(rowDelta) / static_cast<double>(dc);
    const double b0 = rp;
    const ptrdiff_t step = static_cast<ptrdiff_t>(colDelta > 0 ? m : -m);
    const double* column = valueMap + static_cast<ptrdiff_t>(cp) * m;
    const double* const last = column + static_cast<ptrdiff_t>(colDelta) * m;
    double k = 0.0;
    while ((column += step) != last) {
      k += 1.0;
      const double x = column[static_cast<ptrdiff_t>((slope * k + 0.5) + b0)];
      peak = x > peak ? x : peak;
    }
  } else {
    const double slope = static_cast<double>(colDelta) / static_cast<double>(dr);
    const double b0 = cp;
    const ptrdiff_t step = static_cast<ptrdiff_t>(rowDelta > 0 ? 1 : -1);
    const double* row = valueMap + rp;
    const double* const last = row + rowDelta;
    double k = 0.0;
    while ((row += step) != last) {
      k += 1.0;
      const double x = row[static_cast<ptrdiff_t>((slope * k + 0.5) + b0) * m];
      peak = x > peak ? x : peak;
    }
  }
  return peak;
}

// The weights of one pixel's range; with Labelled, pairs whose label equals label weigh 0. With
// Checked, each entry is made sure of before it is used, and the first at or beyond pixels stops
// the range: returns false then, true otherwise.
template <bool Labelled, bool Checked>
PATHPEAK_INLINE bool weighRange(const double* valueMap, int32_t m, int32_t pixels,
                                ColumnOf columnOf, int32_t p, int32_t rp, int32_t cp,
                                const uint32_t* pairIndex, uint32_t begin, uint32_t end,
                                const double* mask, double label, double* pairWeight) {
  // Every path samples p first, so the running maximum leaves +0.0 only for a larger value.
  const double own = valueMap[p];
  const double first = own > 0.0 ? own : 0.0;
  for (uint32_t j = begin; j < end; ++j) {
    // Read once, and used as checked.
    const uint32_t entry = pairIndex[j];
    if (Checked && entry >= static_cast<uint32_t>(pixels)) return false;
    const int32_t q = static_cast<int32_t>(entry);
    if (q == p || (Labelled && mask[q] == label)) {
      pairWeight[j] = 0.0;
      continue;
    }
    const int32_t cq = columnOf(q);
    const int32_t rq = q - cq * m;
    pairWeight[j] = 0.5 * pathPeak(valueMap, m, rp, cp, rq, cq, first);
  }
  return true;
}

// The weights of pixel p's range, with mask's label of p when it is positive. With Checked, the
// range is made sure of first as portableFault checks it, and its fault is returned.
template <bool Checked>
PATHPEAK_INLINE int weighPixel(const double* valueMap, int32_t m, int32_t pixels, ColumnOf columnOf,
                               int32_t p, int32_t rp, int32_t cp, const uint32_t* pairIndex,
                               const uint32_t* pairStart, const double* mask, double* pairWeight,
                               uint64_t total) {
  const uint32_t begin = pairStart[p], end = pairStart[p + 1];
  if (begin >= end) return kPatternSound;
  if (Checked && end > total) return kPatternRangeBeyondList;
  const bool sound =
      mask && mask[p] > 0.0
          ? weighRange<true, Checked>(valueMap, m, pixels, columnOf, p, rp, cp, pairIndex, begin,
                                      end, mask, mask[p], pairWeight)
          : weighRange<false, Checked>(valueMap, m, pixels, columnOf, p, rp, cp, pairIndex, begin,
                                       end, nullptr, 0.0, pairWeight);
  return sound ? kPatternSound : kPatternEntryBeyondGrid;
}

// The check of the ranges of pixels from to to - 1, range by range.
inline int portableFault(int32_t pixels, int32_t from, int32_t to, const uint32_t* pairIndex,
                         const uint32_t* pairStart, uint64_t total) {
  for (int32_t p = from; p < to; ++p) {
    const uint32_t begin = pairStart[p], end = pairStart[p + 1];
    if (begin >= end) continue;
    if (end > total) return kPatternRangeBeyondList;
    // The largest entry of the range decides; four running maxima keep the pass from waiting
    // on one chain of comparisons.
    uint32_t a = 0, b = 0, c = 0, d = 0;
    uint32_t j = begin;
    for (; end - j >= 4; j += 4) {
      a = pairIndex[j] > a ? pairIndex[j] : a;
      b = pairIndex[j + 1] > b ? pairIndex[j + 1] : b;
      c = pairIndex[j + 2] > c ? pairIndex[j + 2] : c;
      d = pairIndex[j + 3] > d ? pairIndex[j + 3] : d;
    }
    for (; j < end; ++j) a = pairIndex[j] > a ? pairIndex[j] : a;
    a = b > a ? b : a;
    c = d > c ? d : c;
    if ((c > a ? c : a) >= static_cast<uint32_t>(pixels)) return kPatternEntryBeyondGrid;
  }
  return kPatternSound;
}

}  // namespace

#if PATHPEAK_WIDE_WALK
// The wide walk (kernels/pathpeak_wide.cpp), for a CPU and system with AVX2: with checked, like
// the portable walk with Checked; total is the number of entries of pairIndex.
bool pathpeakWideRuns();
int pathpeakWideWalk(bool checked, int32_t rows, int32_t pixels, const double* valueMap,
                     const uint32_t* pairIndex, const uint32_t* pairStart, const double* mask,
                     double* pairWeight, uint64_t total);
int pathpeakWideFault(int32_t pixels, const uint32_t* pairIndex, const uint32_t* pairStart,
                      uint64_t total);
#endif

#endif
