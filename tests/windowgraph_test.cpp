// The window graph (kernels/windowgraph.h) against the sparse matrices it stands for: boxreach's
// pattern, pathpeak's weights, their affinities averaged as packsym averages, and symscale's
// degrees, factors and normalised values.
#include "windowgraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "boxreach.h"
#include "compare.h"
#include "pathpeak.h"
#include "symscale.h"

namespace {

using Values = std::vector<double>;

// pixelaffinity's W and symscale's A, column by column (64-bit indices), from the modules'
// kernels on the whole grid.
struct Sparse {
  std::vector<int64_t> colStart, rowIndex;
  Values w, a, degrees, factors;
};

Sparse reference(const WindowGrid& g, const Values& edges, double sigma) {
  const int64_t pixels = g.pixels();
  std::vector<uint32_t> start(static_cast<size_t>(pixels) + 1);
  std::vector<uint32_t> index(static_cast<size_t>(pixels * (2 * g.rowRadius + 1) *
                                                  static_cast<int64_t>(2 * g.colRadius + 1)));
  const int32_t entries = boxreachKernel(g.rowRadius, g.colRadius, g.rows, g.cols, nullptr, nullptr,
                                         index.data(), start.data());
  index.resize(static_cast<size_t>(entries));
  Values e(index.size(), 0.0);
  pathpeakKernel(g.rows, static_cast<int32_t>(pixels), edges.data(), index.data(), start.data(),
                 nullptr, e.data(), entries);
  for (double& v : e) v = std::exp(v / -sigma);
  // The pattern is symmetric: W(q, p) is the entry p in q's ascending list.
  Sparse s;
  s.colStart.assign(start.begin(), start.end());
  s.rowIndex.assign(index.begin(), index.end());
  s.w.resize(index.size());
  for (int64_t p = 0; p < pixels; ++p)
    for (uint32_t j = start[p]; j < start[p + 1]; ++j) {
      const uint32_t q = index[j];
      const auto at = std::lower_bound(index.begin() + start[q], index.begin() + start[q + 1],
                                       static_cast<uint32_t>(p));
      s.w[j] = (e[j] + e[static_cast<size_t>(at - index.begin())]) / 2.0;
    }
  const int32_t n = static_cast<int32_t>(pixels);
  s.degrees.resize(static_cast<size_t>(pixels));
  s.factors.resize(static_cast<size_t>(pixels));
  EXPECT_TRUE(symscaleDegrees<int64_t>(n, s.colStart.data(), s.rowIndex.data(), s.w.data(),
                                       s.degrees.data()));
  EXPECT_TRUE(symscaleFactors(n, s.degrees.data(), s.factors.data()));
  std::vector<int64_t> outStart(s.colStart.size()), outIndex(s.rowIndex.size());
  s.a.resize(s.w.size());
  EXPECT_TRUE(symscaleKernel<int64_t>(n, s.colStart.data(), s.rowIndex.data(), s.w.data(),
                                      s.factors.data(), outStart.data(), outIndex.data(),
                                      s.a.data(), nullptr));
  return s;
}

// An edge map with every kind of value pathpeak meets: zeros, ties, and a spread of strengths.
Values edgeMap(const WindowGrid& g, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> level(0, 40);
  Values e(static_cast<size_t>(g.pixels()));
  for (double& v : e) {
    const int l = level(random);
    v = l < 10 ? 0.0 : l / 40.0;  // a quarter zeros, the rest in 31 levels
  }
  return e;
}

template <class Weight>
std::vector<Weight> weigh(const WindowGrid& g, const Values& edges, double sigma,
                          const std::vector<int32_t>& cuts) {
  const int64_t h = windowgraphOffsets(g);
  std::vector<Weight> weights(static_cast<size_t>(g.pixels() * h), Weight(-1));
  Values work(windowgraphWorkBytes(g) / sizeof(double) + 1);
  for (size_t i = 0; i + 1 < cuts.size(); ++i)
    windowgraphWeigh<Weight>(g, edges.data(), sigma, cuts[i], cuts[i + 1], weights.data(),
                             work.data());
  return weights;
}

// The pixel of forward offset o from p, or -1 outside the grid.
int64_t partner(const WindowGrid& g, int64_t p, int64_t o) {
  const int64_t a = g.rowRadius, side = 2 * a + 1;
  const int64_t dr = o < a ? o + 1 : (o - a) % side - a, dc = o < a ? 0 : 1 + (o - a) / side;
  const int64_t r = p % g.rows + dr, c = p / g.rows + dc;
  return r < 0 || r >= g.rows || c >= g.cols ? -1 : r + g.rows * c;
}

struct Case {
  WindowGrid grid;
  double sigma;
  std::vector<int32_t> cuts;  // column ranges weighed by separate calls
};

class WindowGraph : public ::testing::TestWithParam<Case> {};

// Several blocks of one shape and a narrower last one (8192 / 2100 = 3 columns a block), row
// radius 21 (the largest a block's own grid weighs as the whole grid does), grids narrower and
// lower than the window, and ranges weighed by separate calls.
INSTANTIATE_TEST_SUITE_P(
    Grids, WindowGraph,
    ::testing::Values(Case{{2100, 10, 5, 5}, 0.04, {0, 10}},
                      Case{{2100, 10, 5, 5}, 0.3, {0, 4, 10}}, Case{{400, 45, 21, 1}, 0.1, {0, 45}},
                      Case{{7, 9, 2, 3}, 0.2, {0, 9}}, Case{{3, 2, 5, 4}, 0.5, {0, 1, 2}},
                      Case{{1, 6, 1, 2}, 0.2, {0, 6}}, Case{{6, 1, 3, 1}, 0.2, {0, 1}},
                      Case{{300, 80, 1, 7}, 0.05, {0, 33, 80}}));

TEST_P(WindowGraph, WeightsAreTheSparseEntriesBitForBit) {
  const Case& c = GetParam();
  const WindowGrid& g = c.grid;
  const Values edges = edgeMap(g, 7);
  const Sparse s = reference(g, edges, c.sigma);
  const std::vector<double> weights = weigh<double>(g, edges, c.sigma, c.cuts);
  const int64_t h = windowgraphOffsets(g);
  int64_t pairs = 0;
  for (int64_t p = 0; p < g.pixels(); ++p)
    for (int64_t o = 0; o < h; ++o) {
      const double w = weights[static_cast<size_t>(p * h + o)];
      const int64_t q = partner(g, p, o);
      if (q < 0) {
        ASSERT_TRUE(support::sameBitsMemcmp(w, 0.0)) << "pixel " << p << " offset " << o;
        continue;
      }
      ++pairs;
      const auto begin = s.rowIndex.begin() + s.colStart[p];
      const auto at = std::lower_bound(begin, s.rowIndex.begin() + s.colStart[p + 1], q);
      ASSERT_TRUE(support::sameBitsMemcmp(w, s.w[static_cast<size_t>(at - s.rowIndex.begin())]))
          << "pixel " << p << " offset " << o;
    }
  // Every stored pair but the pixels' own, once.
  EXPECT_EQ(2 * pairs + g.pixels(), static_cast<int64_t>(s.w.size()));
}

TEST_P(WindowGraph, DegreesFactorsAndProductAreSymscales) {
  const Case& c = GetParam();
  const WindowGrid& g = c.grid;
  const int64_t pixels = g.pixels();
  const Values edges = edgeMap(g, 11);
  const Sparse s = reference(g, edges, c.sigma);
  std::vector<double> weights = weigh<double>(g, edges, c.sigma, c.cuts);
  Values degrees(static_cast<size_t>(pixels)), factors(degrees.size());
  // In two ranges, as two threads would.
  const int64_t half = pixels / 2;
  windowgraphDegrees<double>(g, weights.data(), 0, half, degrees.data(), factors.data());
  windowgraphDegrees<double>(g, weights.data(), half, pixels, degrees.data(), factors.data());
  EXPECT_EQ(support::listDifference(degrees, s.degrees, support::sameBitsMemcmp), "");
  EXPECT_EQ(support::listDifference(factors, s.factors, support::sameBitsMemcmp), "");
  windowgraphNormalise<double>(g, factors.data(), 0, half, weights.data());
  windowgraphNormalise<double>(g, factors.data(), half, pixels, weights.data());

  // Y = A X against the sparse A, for blocks of several widths; a row is the same bits whichever
  // range computes it.
  std::mt19937 random(3);
  std::normal_distribution<double> normal;
  for (int32_t v : {1, 3, 4, 9, 17}) {
    Values x(static_cast<size_t>(pixels * v));
    for (double& e : x) e = normal(random);
    Values want(x.size(), 0.0), y(x.size()), split(x.size());
    for (int64_t col = 0; col < pixels; ++col)
      for (int64_t k = s.colStart[col]; k < s.colStart[col + 1]; ++k)
        for (int32_t j = 0; j < v; ++j)
          want[size_t(s.rowIndex[k] * v + j)] += s.a[size_t(k)] * x[size_t(col * v + j)];
    windowgraphApply<double>(g, weights.data(), factors.data(), v, x.data(), 0, pixels, y.data());
    windowgraphApply<double>(g, weights.data(), factors.data(), v, x.data(), 0, half, split.data());
    windowgraphApply<double>(g, weights.data(), factors.data(), v, x.data(), half, pixels,
                             split.data());
    EXPECT_EQ(support::listDifference(split, y, support::sameBitsMemcmp), "") << v << " vectors";
    // Both forms of the product, the same bits.
    Values portable(x.size());
    windowgraphApplyForm<double>(false, g, weights.data(), factors.data(), v, x.data(), 0, pixels,
                                 portable.data());
    EXPECT_EQ(support::listDifference(portable, y, support::sameBitsMemcmp), "") << v;
    double largest = 0;
    for (size_t k = 0; k < y.size(); ++k) largest = std::max(largest, std::abs(y[k] - want[k]));
    EXPECT_LT(largest, 1e-13) << v << " vectors";
  }
}

TEST_P(WindowGraph, SinglePrecisionWeightsStayWithinTheirRounding) {
  const Case& c = GetParam();
  const WindowGrid& g = c.grid;
  const int64_t pixels = g.pixels(), h = windowgraphOffsets(g);
  const Values edges = edgeMap(g, 5);
  const std::vector<double> exact = weigh<double>(g, edges, c.sigma, c.cuts);
  std::vector<float> weights = weigh<float>(g, edges, c.sigma, c.cuts);
  for (int64_t e = 0; e < pixels * h; ++e)
    ASSERT_EQ(weights[size_t(e)], static_cast<float>(exact[size_t(e)]));
  Values degrees(static_cast<size_t>(pixels)), factors(degrees.size());
  Values exactDegrees(degrees.size()), exactFactors(degrees.size());
  windowgraphDegrees<float>(g, weights.data(), 0, pixels, degrees.data(), factors.data());
  windowgraphDegrees<double>(g, exact.data(), 0, pixels, exactDegrees.data(), exactFactors.data());
  for (int64_t p = 0; p < pixels; ++p)
    ASSERT_NEAR(degrees[size_t(p)], exactDegrees[size_t(p)], 1e-6 * exactDegrees[size_t(p)]);
  windowgraphNormalise<float>(g, factors.data(), 0, pixels, weights.data());
  std::vector<double> exactA = exact;
  windowgraphNormalise<double>(g, exactFactors.data(), 0, pixels, exactA.data());
  Values x(static_cast<size_t>(pixels * 2), 1.0), y(x.size()), want(x.size());
  for (size_t k = 0; k < x.size(); k += 3) x[k] = -0.5;
  windowgraphApply<float>(g, weights.data(), factors.data(), 2, x.data(), 0, pixels, y.data());
  windowgraphApply<double>(g, exactA.data(), exactFactors.data(), 2, x.data(), 0, pixels,
                           want.data());
  for (size_t k = 0; k < y.size(); ++k) ASSERT_NEAR(y[k], want[k], 1e-6);
}

TEST(WindowGraphWeigh, EdgesOfAnyValueGiveAffinitiesFrom0To1) {
  // NaN and negative samples never count, an infinite one gives the affinity 0.
  const WindowGrid g{5, 4, 1, 1};
  Values edges(20, -1.0);
  edges[7] = std::nan("");
  edges[12] = INFINITY;
  const std::vector<double> weights = weigh<double>(g, edges, 0.1, {0, 4});
  for (double w : weights) EXPECT_TRUE(w >= 0.0 && w <= 1.0);
  EXPECT_EQ(*std::min_element(weights.begin(), weights.end()), 0.0);
  EXPECT_EQ(weights[0], 1.0);  // pixel 0 with pixel 1: no positive edge in either direction
  Values degrees(20), factors(20);
  windowgraphDegrees<double>(g, weights.data(), 0, 20, degrees.data(), factors.data());
  for (double d : degrees) EXPECT_TRUE(d >= 1.0 && d <= 9.0);
}

// What the weighing in blocks relies on: along a path of up to 21 rows, (slope x k + 0.5) + b0
// truncates to floor(slope x k + 0.5) + b0 for every whole b0 (pathpeak's rule, its arithmetic).
TEST(WindowGraphWeigh, PathsOfUpTo21RowsSampleTheSameColumnsFromAnyFirstColumn) {
  auto shortOfWhole = [](int n, int db, int k) {
    const double t = (static_cast<double>(db) / static_cast<double>(n)) * k + 0.5;
    return t - std::floor(t) > 1.0 - 1.0 / (1 << 21);
  };
  for (int n = 2; n <= kWindowgraphMaxRowRadius; ++n)
    for (int db = -n; db <= n; ++db)
      for (int k = 1; k < n; ++k)
        ASSERT_FALSE(shortOfWhole(n, db, k)) << n << " " << db << " " << k;
  EXPECT_TRUE(shortOfWhole(22, 15, 11));
  const double t = (15.0 / 22.0) * 11 + 0.5;
  EXPECT_NE(static_cast<int>(t + 0.0), static_cast<int>(t + 100.0) - 100);
}

// The dense steps of the block iteration: the sums in the order of the rows, so that any form
// of them gives these bits.
TEST(WindowGraphBlocks, InnerAndTimesAreTheirSums) {
  const int32_t ca = 7, cb = 5;
  const int64_t rows = 101;
  std::mt19937 random(9);
  std::normal_distribution<double> normal;
  Values a(size_t(rows * ca)), b(size_t(rows * cb)), c(size_t(ca * cb));
  for (Values* v : {&a, &b, &c})
    for (double& e : *v) e = normal(random);
  Values inner(size_t(ca * cb), 0.0), want(inner.size(), 0.0);
  windowgraphBlockInner(a.data(), ca, b.data(), cb, 0, 40, inner.data());
  windowgraphBlockInner(a.data(), ca, b.data(), cb, 40, rows, inner.data());
  for (int64_t p = 0; p < rows; ++p)
    for (int32_t i = 0; i < ca; ++i)
      for (int32_t j = 0; j < cb; ++j)
        want[size_t(i * cb + j)] += a[size_t(p * ca + i)] * b[size_t(p * cb + j)];
  EXPECT_EQ(support::listDifference(inner, want, support::sameBitsMemcmp), "");
  Values y(size_t(rows * cb)), wantY(y.size(), 0.0);
  windowgraphBlockTimes(a.data(), ca, c.data(), cb, 0, rows, y.data());
  for (int64_t p = 0; p < rows; ++p)
    for (int32_t i = 0; i < ca; ++i)
      for (int32_t j = 0; j < cb; ++j)
        wantY[size_t(p * cb + j)] += a[size_t(p * ca + i)] * c[size_t(i * cb + j)];
  EXPECT_EQ(support::listDifference(y, wantY, support::sameBitsMemcmp), "");
}

TEST(WindowGraphWeigh, WorkIsRefusedWhenAColumnHasTooManyPairs) {
  EXPECT_EQ(windowgraphWorkBytes({1 << 20, 2, 30, 30}), 0u);
  EXPECT_GT(windowgraphWorkBytes({1 << 20, 2, 5, 5}), 0u);
}

}  // namespace
