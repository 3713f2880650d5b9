// The pixel graph over a window, weighed from the edge map and applied as an operator
// (windowgraph.h).
#include "windowgraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "pathpeak.h"  // pathpeakKernel, pathpeakWideWalkAvailable
#include "symscale.h"  // symscaleFactors

// The product has a wide form (AVX: four doubles an operation, the same multiplications and
// additions in the same order, so the same bits) where the compiler can target it for one
// function alone (GCC and Clang on x86) and the CPU runs it; every other build has the portable
// form alone.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(WINDOWGRAPH_PORTABLE_ONLY)
#define WINDOWGRAPH_WIDE 1
#include <immintrin.h>
#define WINDOWGRAPH_AVX __attribute__((target("avx")))
#else
#define WINDOWGRAPH_WIDE 0
#define WINDOWGRAPH_AVX
#endif
// The product's loops are written once and inlined into both forms.
#if defined(__GNUC__)
#define WINDOWGRAPH_INLINE inline __attribute__((always_inline))
#else
#define WINDOWGRAPH_INLINE inline
#endif

namespace {

// Pixels weighed in one call of pathpeak: enough entries for its wide walk (65536 or more at
// radius 2 and above) and few enough that the block's pattern and weights stay in cache.
constexpr int64_t kBlockPixels = 8192;

// Row and column steps of forward offset o (windowgraph.h).
struct Offset {
  int32_t dr, dc;
};
inline Offset offsetOf(const WindowGrid& g, int64_t o) {
  const int64_t a = g.rowRadius;
  if (o < a) return {static_cast<int32_t>(o + 1), 0};
  const int64_t t = o - a, side = 2 * a + 1;
  return {static_cast<int32_t>(t % side - a), static_cast<int32_t>(1 + t / side)};
}

// The first offset of column step dc (at least 1), whose row step is -rowRadius.
inline int64_t columnBase(const WindowGrid& g, int64_t dc) {
  return g.rowRadius + (dc - 1) * (2 * int64_t(g.rowRadius) + 1);
}

int64_t blockCols(const WindowGrid& g) {
  return std::min<int64_t>(g.cols, std::max<int64_t>(1, kBlockPixels / g.rows));
}

// The parts of the work storage.
struct Work {
  uint32_t* start;  // the block's pattern: starts, entries, and the weight each entry serves
  uint32_t* index;
  uint32_t* slot;
  double* walk;  // pathpeak's weights of the entries
  double* sum;   // the two affinities of every pair of the block, added
};

int64_t blockEntries(const WindowGrid& g) {
  return 2 * windowgraphOffsets(g) * g.rows * blockCols(g);
}

Work workOf(const WindowGrid& g, void* storage) {
  const int64_t entries = blockEntries(g);
  const int64_t local = int64_t(g.rows) * std::min<int64_t>(g.cols, blockCols(g) + g.colRadius);
  Work w;
  w.walk = static_cast<double*>(storage);
  w.sum = w.walk + entries;
  w.start = reinterpret_cast<uint32_t*>(w.sum + entries / 2);
  w.index = w.start + local + 1;
  w.slot = w.index + entries;
  return w;
}

// The pattern of a block of `width` columns followed by `halo` columns, numbered from the block's
// first pixel: every pixel of the block lists its forward pairs, and every pixel (of the block or
// its halo) the pixels of the block that have it as a forward pair, so that each pair of the block
// is weighed in both directions. Each list ascends, as boxreach's do, so that pathpeak takes its
// wide walk away from the top and bottom rows. slot is the place of the pair in the block's
// weights (pixel x H + offset). Returns the number of entries.
int64_t blockPattern(const WindowGrid& g, int64_t width, int64_t halo, const Work& w) {
  const int64_t m = g.rows, h = windowgraphOffsets(g);
  int64_t j = 0;
  for (int64_t cx = 0; cx < width + halo; ++cx)
    for (int64_t r = 0; r < m; ++r) {
      const int64_t x = r + m * cx;
      w.start[x] = static_cast<uint32_t>(j);
      for (int64_t o = h - 1; o >= 0; --o) {  // descending offsets: ascending pixels
        const Offset d = offsetOf(g, o);
        const int64_t yc = cx - d.dc, yr = r - d.dr;
        if (yc < 0 || yc >= width || yr < 0 || yr >= m) continue;
        w.index[j] = static_cast<uint32_t>(yr + m * yc);
        w.slot[j++] = static_cast<uint32_t>((yr + m * yc) * h + o);
      }
      if (cx >= width) continue;
      for (int64_t o = 0; o < h; ++o) {
        const Offset d = offsetOf(g, o);
        const int64_t qc = cx + d.dc, qr = r + d.dr;
        if (qc >= width + halo || qr < 0 || qr >= m) continue;
        w.index[j] = static_cast<uint32_t>(qr + m * qc);
        w.slot[j++] = static_cast<uint32_t>(x * h + o);
      }
    }
  w.start[m * (width + halo)] = static_cast<uint32_t>(j);
  return j;
}

// The valid rows steps of a column step for a pixel in row r: from lo to hi.
struct RowSpan {
  int64_t lo, hi;
};
inline RowSpan rowSpan(const WindowGrid& g, int64_t r, int64_t from) {
  return {std::max<int64_t>(from, -r), std::min<int64_t>(g.rowRadius, g.rows - 1 - r)};
}

// sum[J - B .. V - B) (+)= w x x[J .. V), written out element by element so that the sums stay
// in registers.
template <int J, int V, int B = 0>
struct Each {
  static inline void set(double* sum, double w, const double* x) {
    sum[J - B] = w * x[J];
    Each<J + 1, V, B>::set(sum, w, x);
  }
  static inline void add(double* sum, double w, const double* x) {
    sum[J - B] += w * x[J];
    Each<J + 1, V, B>::add(sum, w, x);
  }
};
template <int V, int B>
struct Each<V, V, B> {
  static inline void set(double*, double, const double*) {}
  static inline void add(double*, double, const double*) {}
};

// A row of Y summed in registers: V fixed at compile time where it is small (0: any).
template <int V>
struct Row {
  double sum[V];
  inline void set(double w, const double* x, int32_t) { Each<0, V>::set(sum, w, x); }
  inline void add(double w, const double* x, int32_t) { Each<0, V>::add(sum, w, x); }
  inline void store(double* y, int32_t) const {
    for (int j = 0; j < V; ++j) y[j] = sum[j];
  }
};
// One or two vectors: a single chain of additions a row would wait on each addition, so the row
// is summed in four parts, weight after weight in turn, added at the end.
template <int V>
struct RowInParts {
  double part[4][V];
  unsigned turn;
  inline void set(double w, const double* x, int32_t) {
    for (int j = 0; j < V; ++j) {
      part[0][j] = w * x[j];
      part[1][j] = part[2][j] = part[3][j] = 0.0;
    }
    turn = 1;
  }
  inline void add(double w, const double* x, int32_t) {
    double* sum = part[turn++ & 3];
    for (int j = 0; j < V; ++j) sum[j] += w * x[j];
  }
  inline void store(double* y, int32_t) const {
    for (int j = 0; j < V; ++j) y[j] = (part[0][j] + part[1][j]) + (part[2][j] + part[3][j]);
  }
};
template <>
struct Row<1> : RowInParts<1> {};
template <>
struct Row<2> : RowInParts<2> {};

template <>
struct Row<0> {
  double* y;
  inline void set(double w, const double* x, int32_t v) {
    for (int32_t j = 0; j < v; ++j) y[j] = w * x[j];
  }
  inline void add(double w, const double* x, int32_t v) {
    for (int32_t j = 0; j < v; ++j) y[j] += w * x[j];
  }
  inline void store(double*, int32_t) const {}
};

#if WINDOWGRAPH_WIDE
// Four sums an operation from J on, the last V % 4 one by one.
template <int J, int V, bool Four = (V - J >= 4)>
struct EachWide {
  WINDOWGRAPH_AVX static inline void set(__m256d* four, double* one, __m256d w, const double* x) {
    four[J / 4] = _mm256_mul_pd(w, _mm256_loadu_pd(x + J));
    EachWide<J + 4, V>::set(four, one, w, x);
  }
  WINDOWGRAPH_AVX static inline void add(__m256d* four, double* one, __m256d w, const double* x) {
    four[J / 4] = _mm256_add_pd(four[J / 4], _mm256_mul_pd(w, _mm256_loadu_pd(x + J)));
    EachWide<J + 4, V>::add(four, one, w, x);
  }
};
template <int J, int V>
struct EachWide<J, V, false> {
  WINDOWGRAPH_AVX static inline void set(__m256d*, double* one, __m256d w, const double* x) {
    Each<J, V, J>::set(one, _mm256_cvtsd_f64(w), x);
  }
  WINDOWGRAPH_AVX static inline void add(__m256d*, double* one, __m256d w, const double* x) {
    Each<J, V, J>::add(one, _mm256_cvtsd_f64(w), x);
  }
};

template <int V>
struct RowWide {
  static constexpr int kFours = V / 4, kOnes = V % 4;
  __m256d four[kFours > 0 ? kFours : 1];
  double one[kOnes > 0 ? kOnes : 1];
  WINDOWGRAPH_AVX inline void set(double w, const double* x, int32_t) {
    EachWide<0, V>::set(four, one, _mm256_set1_pd(w), x);
  }
  WINDOWGRAPH_AVX inline void add(double w, const double* x, int32_t) {
    EachWide<0, V>::add(four, one, _mm256_set1_pd(w), x);
  }
  WINDOWGRAPH_AVX inline void store(double* y, int32_t) const {
    for (int i = 0; i < kFours; ++i) _mm256_storeu_pd(y + 4 * i, four[i]);
    for (int j = 0; j < kOnes; ++j) y[4 * kFours + j] = one[j];
  }
};
#endif

// The rows of Y, in the order windowgraph.h gives, summed in RowSum.
template <class RowSum, class Weight>
WINDOWGRAPH_INLINE void applyRows(const WindowGrid& g, const Weight* weights, const double* factors,
                                  int32_t vectors, const double* x, int64_t first, int64_t end,
                                  double* y) {
  const int64_t m = g.rows, n = g.cols, a = g.rowRadius, b = g.colRadius;
  const int64_t h = windowgraphOffsets(g), v = vectors;
  int64_t r = first % m, c = first / m;
  for (int64_t p = first; p < end; ++p, ++r) {
    if (r == m) {
      r = 0;
      ++c;
    }
    RowSum row;
    if constexpr (std::is_same<RowSum, Row<0>>::value) row.y = y + p * v;
    row.set(factors[p] * factors[p], x + p * v, vectors);
    // Backward pairs: pixel p - offset, whose forward offset p is.
    for (int64_t dc = std::min(b, c); dc >= 1; --dc) {
      const RowSpan s = rowSpan(g, m - 1 - r, -a);  // rows r - dr in the grid
      const int64_t base = columnBase(g, dc) + a;
      for (int64_t dr = s.hi; dr >= s.lo; --dr) {
        const int64_t q = p - dr - m * dc;
        row.add(static_cast<double>(weights[q * h + base + dr]), x + q * v, vectors);
      }
    }
    for (int64_t dr = std::min(a, r); dr >= 1; --dr) {
      const int64_t q = p - dr;
      row.add(static_cast<double>(weights[q * h + dr - 1]), x + q * v, vectors);
    }
    // Forward pairs.
    const Weight* own = weights + p * h;
    for (int64_t dr = 1, hi = std::min(a, m - 1 - r); dr <= hi; ++dr)
      row.add(static_cast<double>(own[dr - 1]), x + (p + dr) * v, vectors);
    for (int64_t dc = 1, last = std::min(b, n - 1 - c); dc <= last; ++dc) {
      const RowSpan s = rowSpan(g, r, -a);
      const Weight* w = own + columnBase(g, dc) + a;
      const double* xq = x + (p + m * dc) * v;
      for (int64_t dr = s.lo; dr <= s.hi; ++dr)
        row.add(static_cast<double>(w[dr]), xq + dr * v, vectors);
    }
    row.store(y + p * v, vectors);
  }
}

}  // namespace

int64_t windowgraphOffsets(const WindowGrid& g) {
  return g.rowRadius + int64_t(g.colRadius) * (2 * int64_t(g.rowRadius) + 1);
}

size_t windowgraphWorkBytes(const WindowGrid& g) {
  const int64_t entries = blockEntries(g);
  // pathpeak counts a block's entries in 32 bits.
  if (entries > std::numeric_limits<int32_t>::max()) return 0;
  const int64_t local = int64_t(g.rows) * std::min<int64_t>(g.cols, blockCols(g) + g.colRadius);
  return static_cast<size_t>(entries * sizeof(double) + (entries / 2) * sizeof(double) +
                             (local + 1 + 2 * entries) * sizeof(uint32_t));
}

template <class Weight>
void windowgraphWeigh(const WindowGrid& g, const double* edges, double sigma, int32_t firstCol,
                      int32_t endCol, Weight* weights, void* work) {
  const int64_t m = g.rows, h = windowgraphOffsets(g), step = blockCols(g);
  const Work w = workOf(g, work);
  const double divisor = -sigma;  // exp(w / -sigma), as pixelaffinity computes it
  int64_t width = -1, halo = -1, entries = 0;
  for (int64_t c0 = firstCol; c0 < endCol; c0 += step) {
    const int64_t c1 = std::min<int64_t>(endCol, c0 + step);
    const int64_t ce = std::min<int64_t>(g.cols, c1 + g.colRadius);
    if (c1 - c0 != width || ce - c1 != halo) {  // blocks of one shape share their pattern
      width = c1 - c0;
      halo = ce - c1;
      entries = blockPattern(g, width, halo, w);
    }
    // The block and its halo as a grid of their own (kWindowgraphMaxRowRadius says why the
    // weights are the whole grid's).
    pathpeakKernel(g.rows, static_cast<int32_t>(m * (ce - c0)), edges + c0 * m, w.index, w.start,
                   nullptr, w.walk, static_cast<int32_t>(entries));
    const int64_t cells = width * m * h;
    std::fill(w.sum, w.sum + cells, 0.0);
    for (int64_t j = 0; j < entries; ++j) w.sum[w.slot[j]] += std::exp(w.walk[j] / divisor);
    Weight* out = weights + c0 * m * h;
    for (int64_t e = 0; e < cells; ++e) out[e] = static_cast<Weight>(w.sum[e] / 2.0);
  }
}

template <class Weight>
void windowgraphDegrees(const WindowGrid& g, const Weight* weights, int64_t first, int64_t end,
                        double* degrees, double* factors) {
  const int64_t m = g.rows, n = g.cols, a = g.rowRadius, b = g.colRadius;
  const int64_t h = windowgraphOffsets(g);
  int64_t r = first % m, c = first / m;
  for (int64_t p = first; p < end; ++p, ++r) {
    if (r == m) {
      r = 0;
      ++c;
    }
    // In ascending order of the other pixel, from +0: the order of symscale's sums.
    double d = 0.0;
    for (int64_t dc = std::min(b, c); dc >= 1; --dc) {
      const RowSpan s = rowSpan(g, m - 1 - r, -a);
      const int64_t base = columnBase(g, dc) + a;
      for (int64_t dr = s.hi; dr >= s.lo; --dr)
        d += static_cast<double>(weights[(p - dr - m * dc) * h + base + dr]);
    }
    for (int64_t dr = std::min(a, r); dr >= 1; --dr)
      d += static_cast<double>(weights[(p - dr) * h + dr - 1]);
    d += 1.0;
    const Weight* own = weights + p * h;
    for (int64_t dr = 1, hi = std::min(a, m - 1 - r); dr <= hi; ++dr)
      d += static_cast<double>(own[dr - 1]);
    for (int64_t dc = 1, last = std::min(b, n - 1 - c); dc <= last; ++dc) {
      const RowSpan s = rowSpan(g, r, -a);
      const Weight* w = own + columnBase(g, dc) + a;
      for (int64_t dr = s.lo; dr <= s.hi; ++dr) d += static_cast<double>(w[dr]);
    }
    degrees[p] = d;
  }
  // Every degree is 1 or more (pathpeak's weights are never NaN nor negative): symscale's
  // factors cannot refuse one.
  if (end > first)
    symscaleFactors(static_cast<int32_t>(end - first), degrees + first, factors + first);
}

template <class Weight>
void windowgraphNormalise(const WindowGrid& g, const double* factors, int64_t first, int64_t end,
                          Weight* weights) {
  const int64_t m = g.rows, n = g.cols, a = g.rowRadius, b = g.colRadius;
  const int64_t h = windowgraphOffsets(g);
  int64_t r = first % m, c = first / m;
  for (int64_t p = first; p < end; ++p, ++r) {
    if (r == m) {
      r = 0;
      ++c;
    }
    const double fp = factors[p];
    Weight* own = weights + p * h;
    for (int64_t dr = 1, hi = std::min(a, m - 1 - r); dr <= hi; ++dr)
      own[dr - 1] = static_cast<Weight>((fp * factors[p + dr]) * static_cast<double>(own[dr - 1]));
    for (int64_t dc = 1, last = std::min(b, n - 1 - c); dc <= last; ++dc) {
      const RowSpan s = rowSpan(g, r, -a);
      Weight* w = own + columnBase(g, dc) + a;
      const double* f = factors + p + m * dc;
      for (int64_t dr = s.lo; dr <= s.hi; ++dr)
        w[dr] = static_cast<Weight>((fp * f[dr]) * static_cast<double>(w[dr]));
    }
  }
}

namespace {

template <int V, class Weight>
void applyPortable(const WindowGrid& g, const Weight* weights, const double* factors,
                   int32_t vectors, const double* x, int64_t first, int64_t end, double* y) {
  applyRows<Row<V>>(g, weights, factors, vectors, x, first, end, y);
}

#if WINDOWGRAPH_WIDE
template <int V, class Weight>
WINDOWGRAPH_AVX void applyWide(const WindowGrid& g, const Weight* weights, const double* factors,
                               int32_t vectors, const double* x, int64_t first, int64_t end,
                               double* y) {
  applyRows<RowWide<V>>(g, weights, factors, vectors, x, first, end, y);
}
#endif

// The form for V vectors: wide where it runs, V fixed at compile time up to 16.
template <int V, class Weight>
void applyFixed(bool wide, const WindowGrid& g, const Weight* weights, const double* factors,
                int32_t vectors, const double* x, int64_t first, int64_t end, double* y) {
#if WINDOWGRAPH_WIDE
  if (wide && V > 2) return applyWide<V>(g, weights, factors, vectors, x, first, end, y);
#endif
  (void)wide;
  applyPortable<V>(g, weights, factors, vectors, x, first, end, y);
}

template <int V, class Weight>
void applyUpTo(bool wide, const WindowGrid& g, const Weight* weights, const double* factors,
               int32_t vectors, const double* x, int64_t first, int64_t end, double* y) {
  if constexpr (V == 0) {
    applyPortable<0>(g, weights, factors, vectors, x, first, end, y);
  } else {
    if (vectors == V) return applyFixed<V>(wide, g, weights, factors, vectors, x, first, end, y);
    applyUpTo<V - 1>(wide, g, weights, factors, vectors, x, first, end, y);
  }
}

}  // namespace

template <class Weight>
void windowgraphApply(const WindowGrid& g, const Weight* weights, const double* factors,
                      int32_t vectors, const double* x, int64_t first, int64_t end, double* y) {
  windowgraphApplyForm(windowgraphWideAvailable(), g, weights, factors, vectors, x, first, end, y);
}

template <class Weight>
void windowgraphApplyForm(bool wide, const WindowGrid& g, const Weight* weights,
                          const double* factors, int32_t vectors, const double* x, int64_t first,
                          int64_t end, double* y) {
  // Up to 16 vectors each sum stays in a register; more go through the row in memory.
  applyUpTo<16>(wide, g, weights, factors, vectors, x, first, end, y);
}

namespace {

// o[j] += s x v[j]: out[i][j] += a[p][i] x b[p][j], and y[p][j] += a[p][i] x c[i][j].
struct AddScaled {
  static inline void add(double* o, double s, const double* v, int32_t count) {
    for (int32_t j = 0; j < count; ++j) o[j] += s * v[j];
  }
};
#if WINDOWGRAPH_WIDE
struct AddScaledWide {  // four j at a time, the same operations
  WINDOWGRAPH_AVX static inline void add(double* o, double s, const double* v, int32_t count) {
    int32_t j = 0;
    const __m256d s4 = _mm256_set1_pd(s);
    for (; j + 4 <= count; j += 4)
      _mm256_storeu_pd(
          o + j, _mm256_add_pd(_mm256_loadu_pd(o + j), _mm256_mul_pd(s4, _mm256_loadu_pd(v + j))));
    for (; j < count; ++j) o[j] += s * v[j];
  }
};
#endif

template <class W>
WINDOWGRAPH_INLINE void blockInnerRows(const double* a, int32_t ca, const double* b, int32_t cb,
                                       int64_t first, int64_t end, double* out) {
  for (int64_t p = first; p < end; ++p)
    for (int32_t i = 0; i < ca; ++i) W::add(out + int64_t(i) * cb, a[p * ca + i], b + p * cb, cb);
}

template <class W>
WINDOWGRAPH_INLINE void blockTimesRows(const double* a, int32_t ca, const double* c, int32_t cb,
                                       int64_t first, int64_t end, double* y) {
  for (int64_t p = first; p < end; ++p) {
    double* yp = y + p * cb;
    std::fill(yp, yp + cb, 0.0);
    for (int32_t i = 0; i < ca; ++i) W::add(yp, a[p * ca + i], c + int64_t(i) * cb, cb);
  }
}

#if WINDOWGRAPH_WIDE
WINDOWGRAPH_AVX void blockInnerWide(const double* a, int32_t ca, const double* b, int32_t cb,
                                    int64_t first, int64_t end, double* out) {
  blockInnerRows<AddScaledWide>(a, ca, b, cb, first, end, out);
}
WINDOWGRAPH_AVX void blockTimesWide(const double* a, int32_t ca, const double* c, int32_t cb,
                                    int64_t first, int64_t end, double* y) {
  blockTimesRows<AddScaledWide>(a, ca, c, cb, first, end, y);
}
#endif

}  // namespace

void windowgraphBlockInner(const double* a, int32_t ca, const double* b, int32_t cb, int64_t first,
                           int64_t end, double* out) {
#if WINDOWGRAPH_WIDE
  if (windowgraphWideAvailable()) return blockInnerWide(a, ca, b, cb, first, end, out);
#endif
  blockInnerRows<AddScaled>(a, ca, b, cb, first, end, out);
}

void windowgraphBlockTimes(const double* a, int32_t ca, const double* c, int32_t cb, int64_t first,
                           int64_t end, double* y) {
#if WINDOWGRAPH_WIDE
  if (windowgraphWideAvailable()) return blockTimesWide(a, ca, c, cb, first, end, y);
#endif
  blockTimesRows<AddScaled>(a, ca, c, cb, first, end, y);
}

bool windowgraphWideAvailable() {
#if WINDOWGRAPH_WIDE
  return pathpeakWideWalkAvailable();  // AVX2, which holds AVX
#else
  return false;
#endif
}

template void windowgraphWeigh<double>(const WindowGrid&, const double*, double, int32_t, int32_t,
                                       double*, void*);
template void windowgraphWeigh<float>(const WindowGrid&, const double*, double, int32_t, int32_t,
                                      float*, void*);
template void windowgraphDegrees<double>(const WindowGrid&, const double*, int64_t, int64_t,
                                         double*, double*);
template void windowgraphDegrees<float>(const WindowGrid&, const float*, int64_t, int64_t, double*,
                                        double*);
template void windowgraphNormalise<double>(const WindowGrid&, const double*, int64_t, int64_t,
                                           double*);
template void windowgraphNormalise<float>(const WindowGrid&, const double*, int64_t, int64_t,
                                          float*);
template void windowgraphApply<double>(const WindowGrid&, const double*, const double*, int32_t,
                                       const double*, int64_t, int64_t, double*);
template void windowgraphApply<float>(const WindowGrid&, const float*, const double*, int32_t,
                                      const double*, int64_t, int64_t, double*);
template void windowgraphApplyForm<double>(bool, const WindowGrid&, const double*, const double*,
                                           int32_t, const double*, int64_t, int64_t, double*);
template void windowgraphApplyForm<float>(bool, const WindowGrid&, const float*, const double*,
                                          int32_t, const double*, int64_t, int64_t, double*);
