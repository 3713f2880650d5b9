// pathpeak's wide walk: runs of pixels whose ranges are one pattern moved down a row at a time,
// weighed four pixels to a vector with AVX2, with the portable walk's results bit for bit.
#include "pathpeak_walk.h"

#if PATHPEAK_WIDE_WALK
#include <cpuid.h>
#include <immintrin.h>

namespace {

// The wide walk weighs a run of up to 32 pixels p, p + 1, ... of one column at once when their
// ranges are the same pattern moved down by 0, 1, 2 ... rows, as boxreach makes them away from
// the grid's border: the ranges follow one another with one length, and entry i of the range of
// p + l is entry i of p's range plus l. The pairs (p + l, q + l) then have the same distances,
// axis and slope, and their samples k lie in consecutive rows: one path is worked out for all of
// them, and four pixels' samples are read in one load. Other pixels take the portable walk.
//
// Each lane does exactly the arithmetic of the portable walk, in the same order and with the
// same roundings: the target enables AVX2 alone (no FMA, so no fused multiply-add can be
// formed), and max(x, v) is x > v ? x : v, so NaN and -0.0 never replace v. Rows, columns and
// pixel numbers are whole numbers below 2^32, exact in doubles.
#define PATHPEAK_AVX2 __attribute__((target("avx2")))
#define PATHPEAK_XSAVE __attribute__((target("xsave")))

// AVX2 needs the CPU's flag and the system's saving of the 256-bit registers (OSXSAVE, and the
// SSE and AVX state in XCR0, which xgetbv reads only where OSXSAVE is set).
PATHPEAK_XSAVE bool cpuHasAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const unsigned osxsave = 1u << 27, avx = 1u << 28;
  if ((c & (osxsave | avx)) != (osxsave | avx)) return false;
  if ((_xgetbv(0) & 6u) != 6u) return false;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return (b & (1u << 5)) != 0;
}

// The largest of the count entries from e, count at least 1.
PATHPEAK_AVX2 uint32_t largestEntry(const uint32_t* e, uint32_t count) {
  __m256i largest = _mm256_setzero_si256();
  uint32_t j = 0;
  for (; count - j >= 8; j += 8)
    largest =
        _mm256_max_epu32(largest, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e + j)));
  __m128i half =
      _mm_max_epu32(_mm256_castsi256_si128(largest), _mm256_extracti128_si256(largest, 1));
  half = _mm_max_epu32(half, _mm_shuffle_epi32(half, 0x4e));
  half = _mm_max_epu32(half, _mm_shuffle_epi32(half, 0xb1));
  uint32_t most = static_cast<uint32_t>(_mm_cvtsi128_si32(half));
  for (; j < count; ++j) most = e[j] > most ? e[j] : most;
  return most;
}

// The most pixels the wide walk weighs together.
constexpr int32_t kRun = 32;

// The pixels from p, at most kRun and at most the rows left in p's column (m - rp), that can be
// weighed together, in fours: their ranges follow one another with one length, and pixel
// p + l's range holds p's entries plus l, that is the entries of pixel p + l - 1 plus 1.
// Returns 0 when fewer than four are. With Checked, the run's ranges lie within the total entries
// and hold pixel numbers below pixels, and its entries are read only once their range is known to
// lie there; a pixel whose range does not is never in a run. p's range [begin, stop) is the one
// the walk read, not read again.
template <bool Checked>
PATHPEAK_AVX2 int32_t runFrom(const uint32_t* pairIndex, const uint32_t* pairStart, int32_t p,
                              uint32_t begin, uint32_t stop, int32_t rowsLeft, int32_t pixels,
                              uint64_t total, uint32_t& length) {
  if (rowsLeft < 4 || stop <= begin) return 0;
  if (Checked && stop > total) return 0;
  length = stop - begin;
  int32_t most = rowsLeft < kRun ? rowsLeft : kRun;
  // Ranges that follow one another from begin lie within the entries for so many pixels.
  if (Checked && (total - begin) / length < static_cast<uint64_t>(most))
    most = static_cast<int32_t>((total - begin) / length);
  const __m256i one = _mm256_set1_epi32(1);
  int32_t run = 0;
  for (; run + 4 <= most; run += 4) {
    bool moved = true;
    for (int32_t l = run + 1; l <= run + 4 && moved; ++l)
      moved = pairStart[p + l] == static_cast<uint64_t>(begin) + static_cast<uint64_t>(l) * length;
    if (!moved) break;
    // The entries of pixels run to run + 3 (after the first) against those of the pixel above.
    const uint32_t* e = pairIndex + begin + static_cast<size_t>(run == 0 ? 1 : run) * length;
    const uint32_t* const end = pairIndex + begin + static_cast<size_t>(run + 4) * length;
    for (; end - e >= 8 && moved; e += 8)
      moved = _mm256_movemask_epi8(_mm256_cmpeq_epi32(
                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e)),
                  _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(e - length)),
                                   one))) == -1;
    for (; e < end && moved; ++e) moved = e[0] == e[-static_cast<ptrdiff_t>(length)] + 1;
    if (!moved) break;
  }
  if (Checked && run > 0) {
    // Pixel p + l's entries are p's plus l, below pixels for every l < pixels - (p's largest).
    const uint32_t largest = largestEntry(pairIndex + begin, length);
    if (largest >= static_cast<uint32_t>(pixels)) return 0;
    const uint32_t room = static_cast<uint32_t>(pixels) - largest;
    if (room < static_cast<uint32_t>(run)) run = static_cast<int32_t>(room / 4 * 4);
  }
  return run;
}

// The weight of the pair (p, q) by the portable walk; first is max(valueMap[p], +0).
inline double weighOne(const double* valueMap, int32_t m, int32_t p, int32_t rp, int32_t cp,
                       int32_t q, const double* mask, double first) {
  if (q == p || (mask && mask[p] > 0.0 && mask[q] == mask[p])) return 0.0;
  const int32_t cq = q / m;
  return 0.5 * pathPeak(valueMap, m, rp, cp, q - cq * m, cq, first);
}

// The longest path the wide walk takes itself has 4 x kChunks + 1 samples; longer ones go the
// portable way.
constexpr int32_t kChunks = 16;

// The sample pixels of chunk c (samples 4c + 1 to 4c + 4) of the path of entry I of a group, for
// lane 0; lane l's samples lie at the same pixel numbers plus l. Samples past the path's last take
// the last again, which leaves its maximum as it is. Returns the lanes, one per sample, whose
// minor coordinate was within rounding of a whole number.
template <int I>
PATHPEAK_AVX2 inline __m256d samplePixels(const double (*path)[4], __m256d k, int32_t* at) {
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d kv = _mm256_min_pd(k, _mm256_broadcast_sd(&path[5][I]));
  const __m256d t = _mm256_add_pd(_mm256_mul_pd(_mm256_broadcast_sd(&path[0][I]), kv), half);
  // t + b0 with t's fraction at most 1 - 2^-21 truncates to floor(t) + b0 for every whole b0
  // below 2^31, the rounding of the sum being below 2^-23: the lanes' minor coordinates along
  // the columns, b0 = rp + l, are then consecutive (along the rows they are equal, b0 = cp).
  const __m256d fraction =
      _mm256_sub_pd(t, _mm256_round_pd(t, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
  const __m256d b = _mm256_round_pd(_mm256_add_pd(t, _mm256_broadcast_sd(&path[1][I])),
                                    _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d pixel =
      _mm256_add_pd(_mm256_add_pd(_mm256_broadcast_sd(&path[2][I]),
                                  _mm256_mul_pd(kv, _mm256_broadcast_sd(&path[3][I]))),
                    _mm256_mul_pd(b, _mm256_broadcast_sd(&path[4][I])));
  _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm256_cvttpd_epi32(pixel));
  return _mm256_cmp_pd(fraction, _mm256_set1_pd(1.0 - 1.0 / (1 << 21)), _CMP_GT_OQ);
}

// Four entries i to i + 3 of a run's ranges, on their way through the three stages below.
struct Group {
  // The paths of the four entries, one per lane: slope, b0, base, stride, unit, n - 1 (see
  // samplePixels).
  alignas(32) double path[6][4];
  alignas(16) int32_t q[4];
  uint32_t i;
  int32_t chunks;
  int32_t last;  // the samples of the last chunk that any of the four paths takes, 1 to 4
  bool apart;    // weighed pixel by pixel
  alignas(16) int32_t at[kChunks][4][4];
};

// A run of pixels p to p + lanes - 1 (lanes a multiple of 4, at most kRun) of rows rp onwards
// of column cp, whose ranges of length entries each follow one another from begin, and hold
// p's entries plus 0, 1, 2 ... (see runFrom). The pairs (p + l, q + l) of one entry share their
// distances, axis and slope, so one path serves them all, and the samples of step k lie in
// consecutive rows: one load per four pixels. Each entry is read once and used as read, no
// larger than pixels - lanes (the bound runFrom made sure of, which an entry changed since by
// another thread may break: it then weighs another pair, but reads nothing beyond the grid).
template <bool Labelled>
class Run {
 public:
  PATHPEAK_AVX2 Run(const double* valueMap, int32_t m, int32_t p, int32_t rp, int32_t cp,
                    int32_t lanes, int32_t pixels, const uint32_t* pairIndex, uint32_t begin,
                    uint32_t length, const double* mask, double* pairWeight, uint64_t total)
      : valueMap_(valueMap),
        pairIndex_(pairIndex + begin),
        mask_(mask),
        pairWeight_(pairWeight + begin),
        entries_(total > begin ? total - begin : 0),
        m_(m),
        p_(p),
        rp_(rp),
        cp_(cp),
        fours_(lanes / 4),
        length_(length),
        qMost_(static_cast<uint32_t>(pixels - lanes)) {
    const __m256d zero = _mm256_setzero_pd();
    for (int32_t h = 0; h < fours_; ++h) {
      // Every path samples its own first pixel, so its maximum leaves +0.0 only for a larger
      // value.
      first_[h] = _mm256_max_pd(_mm256_loadu_pd(valueMap + p + 4 * h), zero);
      label_[h] = labelled_[h] = zero;
      if (Labelled) {
        label_[h] = _mm256_loadu_pd(mask + p + 4 * h);
        labelled_[h] = _mm256_cmp_pd(label_[h], zero, _CMP_GT_OQ);
      }
    }
    m4_ = _mm256_set1_pd(m);
    inverseM4_ = _mm256_set1_pd(1.0 / m);
    rp4_ = _mm256_set1_pd(rp);
    cp4_ = _mm256_set1_pd(cp);
    colStart4_ = _mm256_set1_pd(static_cast<double>(cp) * m);
    lastRows4_ = _mm256_set1_pd(m - lanes);
    qMost4_ = _mm_set1_epi32(static_cast<int>(qMost_));
  }

  // Entries four at a time, the last four overlapping the ones before (weighed again to the
  // same values). Each group passes through three stages, and the stages of consecutive groups
  // run side by side, so that no group waits on its own division and loads.
  PATHPEAK_AVX2 void weigh() {
    if (length_ < 4) {
      for (uint32_t i = 0; i < length_; ++i) {
        const uint32_t q = pairIndex_[i];
        weighApart(i, static_cast<int32_t>(q < qMost_ ? q : qMost_));
      }
      return;
    }
    Group groups[3];
    Group* a = &groups[0];  // set up in this turn
    Group* b = &groups[1];  // sampled
    Group* c = &groups[2];  // finished
    const uint32_t count = (length_ + 3) / 4;
    for (uint32_t g = 0; g < count + 2; ++g) {
      if (g < count) setUp(*a, 4 * g < length_ - 4 ? 4 * g : length_ - 4);
      if (g >= 1 && g <= count) sample(*b);
      if (g >= 2) {
        // The samples that no path of the group takes are not read.
        switch (c->last) {
          case 1:
            finish<1>(*c);
            break;
          case 2:
            finish<2>(*c);
            break;
          case 3:
            finish<3>(*c);
            break;
          default:
            finish<4>(*c);
        }
      }
      Group* const t = c;
      c = b;
      b = a;
      a = t;
    }
  }

 private:
  // The paths of entries i to i + 3.
  PATHPEAK_AVX2 void setUp(Group& group, uint32_t i) const {
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d half = _mm256_set1_pd(0.5), signBit = _mm256_set1_pd(-0.0);
    group.i = i;
    // The weights go out some entries later: their lines are asked for now, every other group
    // (within the pattern's entries).
    if ((i & 4) == 0)
      for (int32_t l = 0; l < 4 * fours_; ++l) {
        const uint64_t later = static_cast<uint64_t>(l) * length_ + i + 16;
        if (later < entries_) __builtin_prefetch(pairWeight_ + later, 1, 3);
      }
    const __m128i qi =
        _mm_min_epu32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairIndex_ + i)), qMost4_);
    _mm_store_si128(reinterpret_cast<__m128i*>(group.q), qi);
    // Column and row of q: (q + 0.5) / m lies 0.5 / m or more from a whole number, far more
    // than the product with the rounded reciprocal errs for q below 2^31.
    const __m256d q = _mm256_cvtepi32_pd(qi);
    const __m256d cq = _mm256_round_pd(_mm256_mul_pd(_mm256_add_pd(q, half), inverseM4_),
                                       _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d rq = _mm256_sub_pd(q, _mm256_mul_pd(cq, m4_));
    const __m256d rowDelta = _mm256_sub_pd(rq, rp4_), colDelta = _mm256_sub_pd(cq, cp4_);
    const __m256d dr = _mm256_andnot_pd(signBit, rowDelta);
    const __m256d dc = _mm256_andnot_pd(signBit, colDelta);
    const __m256d n = _mm256_max_pd(dr, dc);
    // Along the columns (ties too) the major coordinate is the column, and the pixel number
    // grows by m a step and by 1 a row; along the rows the other way round.
    const __m256d columns = _mm256_cmp_pd(dc, dr, _CMP_GE_OQ);
    _mm256_store_pd(group.path[0], _mm256_div_pd(_mm256_blendv_pd(colDelta, rowDelta, columns),
                                                 _mm256_max_pd(n, one)));
    _mm256_store_pd(group.path[1], _mm256_blendv_pd(cp4_, rp4_, columns));
    _mm256_store_pd(group.path[2], _mm256_blendv_pd(rp4_, colStart4_, columns));
    const __m256d majorUnit = _mm256_blendv_pd(one, m4_, columns);
    const __m256d majorDelta = _mm256_blendv_pd(rowDelta, colDelta, columns);
    _mm256_store_pd(group.path[3], _mm256_or_pd(majorUnit, _mm256_and_pd(signBit, majorDelta)));
    _mm256_store_pd(group.path[4], _mm256_blendv_pd(m4_, one, columns));
    _mm256_store_pd(group.path[5], _mm256_max_pd(_mm256_sub_pd(n, one), zero));
    // Chunks of four samples after the first, enough for the longest of the four paths.
    __m256d longest = _mm256_max_pd(n, _mm256_permute2f128_pd(n, n, 1));
    longest = _mm256_max_pd(longest, _mm256_permute_pd(longest, 5));
    const double samples = _mm256_cvtsd_f64(longest);
    // A q + l that would lie in the next column, or a path too long: pixel by pixel.
    group.apart = _mm256_movemask_pd(_mm256_cmp_pd(rq, lastRows4_, _CMP_GT_OQ)) != 0 ||
                  samples > 4 * kChunks + 1;
    group.chunks = group.apart ? 0 : (static_cast<int32_t>(samples) + 2) / 4;
    group.last = group.chunks > 0 ? static_cast<int32_t>(samples) - 1 - 4 * (group.chunks - 1) : 4;
  }

  // The sample pixels of the four paths.
  PATHPEAK_AVX2 void sample(Group& group) const {
    if (group.apart) return;
    __m256d inexact = _mm256_setzero_pd();
    __m256d k = _mm256_setr_pd(1, 2, 3, 4);
    for (int32_t c = 0; c < group.chunks; ++c) {
      inexact = _mm256_or_pd(inexact, samplePixels<0>(group.path, k, group.at[c][0]));
      inexact = _mm256_or_pd(inexact, samplePixels<1>(group.path, k, group.at[c][1]));
      inexact = _mm256_or_pd(inexact, samplePixels<2>(group.path, k, group.at[c][2]));
      inexact = _mm256_or_pd(inexact, samplePixels<3>(group.path, k, group.at[c][3]));
      k = _mm256_add_pd(k, _mm256_set1_pd(4));
    }
    group.apart = _mm256_movemask_pd(inexact) != 0;
  }

  // The samples' maxima, and the weights, four pixels at a time.
  template <int Last>
  PATHPEAK_AVX2 void finish(const Group& group) const {
    if (group.apart) {
      for (uint32_t e = 0; e < 4; ++e) weighApart(group.i + e, group.q[e]);
      return;
    }
    const __m256d zero = _mm256_setzero_pd(), half = _mm256_set1_pd(0.5);
    const __m256d allOnes = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    // The group's share of the next run's entries (which follow this run's 4 x fours_ ranges),
    // asked for a line at a time between the loads of each four pixels, within the pattern.
    const uint64_t ahead = static_cast<uint64_t>(4 * fours_) * (length_ + group.i);
    for (int32_t h = 0; h < fours_; ++h) {
      const double* const map = valueMap_ + 4 * h;
      if (ahead + 16 * h < entries_) __builtin_prefetch(pairIndex_ + ahead + 16 * h, 0, 3);
      // Each lane's maximum in two halves, then of both: the same value as one after the other.
      __m256d w[4] = {first_[h], first_[h], first_[h], first_[h]};
      __m256d v[4] = {zero, zero, zero, zero};
      int32_t c = 0;
      for (; c < group.chunks - 1; ++c) {
        const int32_t(*const at)[4] = group.at[c];
        gather<4>(map, at[0], w[0], v[0]);
        gather<4>(map, at[1], w[1], v[1]);
        gather<4>(map, at[2], w[2], v[2]);
        gather<4>(map, at[3], w[3], v[3]);
      }
      if (c < group.chunks) {
        const int32_t(*const at)[4] = group.at[c];
        gather<Last>(map, at[0], w[0], v[0]);
        gather<Last>(map, at[1], w[1], v[1]);
        gather<Last>(map, at[2], w[2], v[2]);
        gather<Last>(map, at[3], w[3], v[3]);
      }
      for (int32_t e = 0; e < 4; ++e) {
        const int32_t q = group.q[e];
        __m256d zeroLanes = q == p_ ? allOnes : zero;
        if (Labelled)
          zeroLanes = _mm256_or_pd(
              zeroLanes,
              _mm256_and_pd(labelled_[h], _mm256_cmp_pd(_mm256_loadu_pd(mask_ + q + 4 * h),
                                                        label_[h], _CMP_EQ_OQ)));
        w[e] = _mm256_andnot_pd(zeroLanes, _mm256_mul_pd(half, _mm256_max_pd(v[e], w[e])));
      }
      // Entries by pixel, so that each pixel's four weights go out in one store.
      const __m256d t0 = _mm256_unpacklo_pd(w[0], w[1]), t1 = _mm256_unpackhi_pd(w[0], w[1]);
      const __m256d t2 = _mm256_unpacklo_pd(w[2], w[3]), t3 = _mm256_unpackhi_pd(w[2], w[3]);
      double* const out = pairWeight_ + static_cast<size_t>(4 * h) * length_ + group.i;
      _mm256_storeu_pd(out, _mm256_permute2f128_pd(t0, t2, 0x20));
      _mm256_storeu_pd(out + length_, _mm256_permute2f128_pd(t1, t3, 0x20));
      _mm256_storeu_pd(out + 2 * length_, _mm256_permute2f128_pd(t0, t2, 0x31));
      _mm256_storeu_pd(out + 3 * length_, _mm256_permute2f128_pd(t1, t3, 0x31));
    }
  }

  // The first Count samples at of four pixels into their two maxima.
  template <int Count>
  PATHPEAK_AVX2 static PATHPEAK_INLINE void gather(const double* map, const int32_t* at, __m256d& w,
                                                   __m256d& v) {
    w = _mm256_max_pd(_mm256_loadu_pd(map + at[0]), w);
    if (Count > 1) v = _mm256_max_pd(_mm256_loadu_pd(map + at[1]), v);
    if (Count > 2) w = _mm256_max_pd(_mm256_loadu_pd(map + at[2]), w);
    if (Count > 3) v = _mm256_max_pd(_mm256_loadu_pd(map + at[3]), v);
  }

  // The pairs of entry i on their own, by the portable walk.
  void weighApart(uint32_t i, int32_t q) const {
    for (int32_t l = 0; l < 4 * fours_; ++l) {
      const double own = valueMap_[p_ + l];
      pairWeight_[i + static_cast<size_t>(l) * length_] =
          weighOne(valueMap_, m_, p_ + l, rp_ + l, cp_, q + l, Labelled ? mask_ : nullptr,
                   own > 0.0 ? own : 0.0);
    }
  }

  const double* valueMap_;
  const uint32_t* pairIndex_;
  const double* mask_;
  double* pairWeight_;
  uint64_t entries_;  // the pattern's entries from the run's first on
  int32_t m_, p_, rp_, cp_, fours_;
  uint32_t length_;
  uint32_t qMost_;  // the largest entry the run reads as it is
  __m128i qMost4_;
  __m256d first_[kRun / 4], label_[kRun / 4], labelled_[kRun / 4];
  __m256d m4_, inverseM4_, rp4_, cp4_, colStart4_, lastRows4_;
};

// The wide walk; with Checked, like portableWalk's.
template <bool Checked>
PATHPEAK_AVX2 int wideWalk(int32_t rows, int32_t pixels, const double* valueMap,
                           const uint32_t* pairIndex, const uint32_t* pairStart, const double* mask,
                           double* pairWeight, uint64_t total) {
  const int32_t m = rows;
  const ColumnOf columnOf(m);
  int fault = kPatternSound;
  int32_t rp = 0, cp = 0;
  for (int32_t p = 0; p < pixels;) {
    const uint32_t begin = pairStart[p], end = pairStart[p + 1];
    // With labels the portable code passes pairs of one label at the cost of a comparison; on
    // ranges too short to hold more than a pixel's neighbours (radius 1), which take no samples
    // as boxreach makes them, that beats a run's fixed cost.
    const bool fewEntries = mask && end - begin <= 9;
    uint32_t length = 0;
    const int32_t run = fewEntries ? 0
                                   : runFrom<Checked>(pairIndex, pairStart, p, begin, end, m - rp,
                                                      pixels, total, length);
    if (run > 0) {
      if (mask)
        Run<true>(valueMap, m, p, rp, cp, run, pixels, pairIndex, begin, length, mask, pairWeight,
                  total)
            .weigh();
      else
        Run<false>(valueMap, m, p, rp, cp, run, pixels, pairIndex, begin, length, nullptr,
                   pairWeight, total)
            .weigh();
      p += run;
      rp += run;
    } else {
      // The pixel on its own, as the portable walk weighs it.
      fault = weighPixel<Checked>(valueMap, m, pixels, columnOf, p, rp, cp, pairIndex, pairStart,
                                  mask, pairWeight, total);
      if (Checked && fault != kPatternSound) break;
      ++p;
      ++rp;
    }
    if (rp == m) {
      rp = 0;
      ++cp;
    }
  }
  return fault;
}

// The check of the pattern, 64 pixels at a time: their ranges' bounds, then the largest of all
// their entries, eight at a time. A block with a fault is checked again range by range, which
// finds the first.
PATHPEAK_AVX2 int wideFault(int32_t pixels, const uint32_t* pairIndex, const uint32_t* pairStart,
                            uint64_t total) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int32_t from = 0; from < pixels;) {
    const int32_t to = pixels - from > 64 ? from + 64 : pixels;
    bool sound = true;
    for (int32_t p = from; p < to; ++p)
      sound &= pairStart[p] >= pairStart[p + 1] || pairStart[p + 1] <= total;
    if (sound) {
      __m256i largest = _mm256_setzero_si256();
      for (int32_t p = from; p < to; ++p) {
        const uint32_t begin = pairStart[p], end = pairStart[p + 1];
        uint32_t j = begin;
        for (; begin < end && end - j >= 8; j += 8)
          largest = _mm256_max_epu32(
              largest, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairIndex + j)));
        if (j < end) {
          const __m256i left =
              _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(end - j)), lanes);
          largest = _mm256_max_epu32(
              largest, _mm256_maskload_epi32(reinterpret_cast<const int*>(pairIndex + j), left));
        }
      }
      // Every entry is below pixels when none reaches it: max(entry, pixels - 1) is pixels - 1.
      const __m256i limit = _mm256_set1_epi32(pixels - 1);
      sound =
          _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(largest, limit), limit)) == -1;
    }
    if (!sound) {
      const int fault = portableFault(pixels, from, to, pairIndex, pairStart, total);
      if (fault != kPatternSound) return fault;
    }
    from = to;
  }
  return kPatternSound;
}

}  // namespace

bool pathpeakWideRuns() { return cpuHasAvx2(); }

int pathpeakWideWalk(bool checked, int32_t rows, int32_t pixels, const double* valueMap,
                     const uint32_t* pairIndex, const uint32_t* pairStart, const double* mask,
                     double* pairWeight, uint64_t total) {
  return checked
             ? wideWalk<true>(rows, pixels, valueMap, pairIndex, pairStart, mask, pairWeight, total)
             : wideWalk<false>(rows, pixels, valueMap, pairIndex, pairStart, mask, pairWeight,
                               total);
}

int pathpeakWideFault(int32_t pixels, const uint32_t* pairIndex, const uint32_t* pairStart,
                      uint64_t total) {
  return wideFault(pixels, pairIndex, pairStart, total);
}
#endif
