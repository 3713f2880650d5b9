#include "windowgraph_block.h"

#include <algorithm>

#include "windowgraph.h"  // windowgraphWideAvailable

// A wide form (AVX, four doubles an operation) where the compiler can target it for one function
// alone (GCC and Clang on x86) and the CPU runs it; the portable form everywhere else. Both sum
// each entry over the pixels in ascending order, the wide one in four parts of a chunk
// of pixels at a time, so they may differ in the last bits.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define WINDOWGRAPH_BLOCK_WIDE 1
#include <immintrin.h>
#define WINDOWGRAPH_BLOCK_AVX __attribute__((target("avx")))
#else
#define WINDOWGRAPH_BLOCK_WIDE 0
#endif

namespace {

void innerPortable(const double* a, int32_t ca, const double* b, int32_t cb, int64_t first,
                   int64_t end, double* out) {
  for (int64_t p = first; p < end; ++p) {
    const double* ap = a + p * ca;
    const double* bp = b + p * cb;
    for (int32_t i = 0; i < ca; ++i) {
      const double s = ap[i];
      double* o = out + int64_t(i) * cb;
      for (int32_t j = 0; j < cb; ++j) o[j] += s * bp[j];
    }
  }
}

void timesPortable(const double* a, int32_t ca, const double* c, int32_t cb, int64_t first,
                   int64_t end, double* y) {
  for (int64_t p = first; p < end; ++p) {
    const double* ap = a + p * ca;
    double* yp = y + p * cb;
    for (int32_t j = 0; j < cb; ++j) yp[j] = 0.0;
    for (int32_t i = 0; i < ca; ++i) {
      const double s = ap[i];
      const double* ci = c + int64_t(i) * cb;
      for (int32_t j = 0; j < cb; ++j) yp[j] += s * ci[j];
    }
  }
}

#if WINDOWGRAPH_BLOCK_WIDE
// Tiles of 4 x 4 entries of out held in registers over a chunk of pixels that stays in the
// first-level cache; the entries outside whole tiles the portable way, chunk by chunk.
WINDOWGRAPH_BLOCK_AVX void innerWide(const double* a, int32_t ca, const double* b, int32_t cb,
                                     int64_t first, int64_t end, double* out) {
  const int64_t chunk = 64;
  const int32_t ci = ca & ~3, cj = cb & ~3;
  for (int64_t p0 = first; p0 < end; p0 += chunk) {
    const int64_t p1 = std::min(end, p0 + chunk);
    for (int32_t i0 = 0; i0 < ci; i0 += 4)
      for (int32_t j0 = 0; j0 < cj; j0 += 4) {
        __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
        for (int64_t p = p0; p < p1; ++p) {
          const double* ap = a + p * ca + i0;
          const __m256d bp = _mm256_loadu_pd(b + p * cb + j0);
          s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_set1_pd(ap[0]), bp));
          s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_set1_pd(ap[1]), bp));
          s2 = _mm256_add_pd(s2, _mm256_mul_pd(_mm256_set1_pd(ap[2]), bp));
          s3 = _mm256_add_pd(s3, _mm256_mul_pd(_mm256_set1_pd(ap[3]), bp));
        }
        double* o = out + int64_t(i0) * cb + j0;
        _mm256_storeu_pd(o, _mm256_add_pd(_mm256_loadu_pd(o), s0));
        _mm256_storeu_pd(o + cb, _mm256_add_pd(_mm256_loadu_pd(o + cb), s1));
        _mm256_storeu_pd(o + 2 * cb, _mm256_add_pd(_mm256_loadu_pd(o + 2 * cb), s2));
        _mm256_storeu_pd(o + 3 * cb, _mm256_add_pd(_mm256_loadu_pd(o + 3 * cb), s3));
      }
    for (int32_t i = 0; i < ca; ++i)
      for (int32_t j = i < ci ? cj : 0; j < cb; ++j) {
        double s = 0.0;
        for (int64_t p = p0; p < p1; ++p) s += a[p * ca + i] * b[p * cb + j];
        out[int64_t(i) * cb + j] += s;
      }
  }
}

// Each row of y as whole vectors of four held in registers over the rows of c.
WINDOWGRAPH_BLOCK_AVX void timesWide(const double* a, int32_t ca, const double* c, int32_t cb,
                                     int64_t first, int64_t end, double* y) {
  const int32_t cj = cb & ~3;
  for (int64_t p = first; p < end; ++p) {
    const double* ap = a + p * ca;
    double* yp = y + p * cb;
    for (int32_t j0 = 0; j0 < cj; j0 += 4) {
      __m256d s = _mm256_setzero_pd();
      for (int32_t i = 0; i < ca; ++i)
        s = _mm256_add_pd(
            s, _mm256_mul_pd(_mm256_set1_pd(ap[i]), _mm256_loadu_pd(c + int64_t(i) * cb + j0)));
      _mm256_storeu_pd(yp + j0, s);
    }
    for (int32_t j = cj; j < cb; ++j) {
      double s = 0.0;
      for (int32_t i = 0; i < ca; ++i) s += ap[i] * c[int64_t(i) * cb + j];
      yp[j] = s;
    }
  }
}
#endif

}  // namespace

void windowgraphBlockInner(const double* a, int32_t ca, const double* b, int32_t cb, int64_t first,
                           int64_t end, double* out) {
#if WINDOWGRAPH_BLOCK_WIDE
  if (windowgraphWideAvailable()) return innerWide(a, ca, b, cb, first, end, out);
#endif
  innerPortable(a, ca, b, cb, first, end, out);
}

void windowgraphBlockTimes(const double* a, int32_t ca, const double* c, int32_t cb, int64_t first,
                           int64_t end, double* y) {
#if WINDOWGRAPH_BLOCK_WIDE
  if (windowgraphWideAvailable()) return timesWide(a, ca, c, cb, first, end, y);
#endif
  timesPortable(a, ca, c, cb, first, end, y);
}
