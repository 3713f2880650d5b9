// pathpeak: the kernel on plain arrays and the gateway through the host layer.
#include "pathpeak.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "frame.h"
#include "testutil.h"

namespace {

using List = std::vector<uint32_t>;
using Values = std::vector<double>;

// The 3-by-4 map of the example, column by column (pixel p = row + 3 x column).
const Values kMap = {2, 4, -2, 1, 3, 6, 9, 8, 7, 0, 1, 5};
const List kStart = {0, 6, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8, 9};
const List kIndex = {0, 1, 4, 5, 7, 11, 5, 2, 0};
const Values kWeights = {0, 1, 1, 1.5, 1.5, 4, 0, 3, 4};
// Pixels 0 and 4 carry the label 3, pixels 2 and 5 the label -1, the rest 0.
const Values kMask = {3, 0, -1, 0, 3, -1, 0, 0, 0, 0, 0, 0};
const Values kMaskedWeights = {0, 1, 0, 1.5, 1.5, 4, 0, 3, 4};

// The weights from the definition of the walk (tests/support/reference.h).
Values reference(int32_t m, const Values& map, const List& index, const List& start,
                 const Values* mask) {
  Values w;
  support::pathpeakWeights(m, static_cast<int64_t>(map.size()), map.data(), index.data(),
                           static_cast<int64_t>(index.size()), start.data(),
                           mask ? mask->data() : nullptr, &w);
  return w;
}

// Runs the kernel on the walk named, on storage that holds zeros, as the host creates it; the
// kernel that checks the pattern on its way must find it sound and give the same bits.
Values runKernel(PathpeakWalk walk, int32_t m, const Values& map, const List& index,
                 const List& start, const Values* mask) {
  Values w(index.size(), 0.0), checked(index.size(), 0.0);
  pathpeakKernelWalk(walk, m, static_cast<int32_t>(map.size()), map.data(), index.data(),
                     start.data(), mask ? mask->data() : nullptr, w.data(),
                     static_cast<int32_t>(index.size()));
  EXPECT_EQ(pathpeakKernelCheckedWalk(walk, m, static_cast<int32_t>(map.size()), map.data(),
                                      index.data(), start.data(), mask ? mask->data() : nullptr,
                                      checked.data(), static_cast<int64_t>(index.size())),
            kPatternSound);
  EXPECT_TRUE(sameBitsMemcmp(checked, w));
  return w;
}

// The kernel that checks the pattern on its way, over an m-row map of pixels values: its fault,
// and in w the weights it wrote.
int runChecked(PathpeakWalk walk, int32_t m, int32_t pixels, const List& index, const List& start,
               Values& w) {
  const Values map(static_cast<size_t>(pixels), 1.0);
  w.assign(index.size(), 0.0);
  return pathpeakKernelCheckedWalk(walk, m, pixels, map.data(), index.data(), start.data(), nullptr,
                                   w.data(), static_cast<int64_t>(index.size()));
}

// One pair (p, q) on an m-by-n grid; returns its weight.
double weightOf(PathpeakWalk walk, int32_t m, const Values& map, uint32_t p, uint32_t q) {
  List start(map.size() + 1, 0);
  for (size_t k = p + 1; k < start.size(); ++k) start[k] = 1;
  return runKernel(walk, m, map, List{q}, start, nullptr)[0];
}

struct Rng {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
};

// A map of values in [-10, 10] in steps of 0.01, so that equal values are common, with NaN,
// +-infinity, -0.0 and +0.0 among them (one in ten).
Values randomMap(Rng& rng, size_t pixels) {
  static const Values special = {kNaN, kInf, -kInf, -0.0, 0.0};
  Values map(pixels);
  for (auto& v : map)
    v = rng.below(10) == 0 ? special[rng.below(5)]
                           : static_cast<double>(rng.below(2001)) / 100.0 - 10.0;
  return map;
}

// Labels NaN, -1, 0, 1, 2, 3, in blocks of rows of random length, as regions give them.
Values randomLabels(Rng& rng, size_t pixels) {
  static const Values labels = {kNaN, -1, 0, 1, 2, 3};
  Values mask(pixels);
  for (size_t p = 0; p < pixels;) {
    const double label = labels[rng.below(6)];
    for (size_t end = std::min(pixels, p + 1 + rng.below(12)); p < end; ++p) mask[p] = label;
  }
  return mask;
}

struct Pattern {
  List index, start;
};

// For every pixel that has one (all when has is empty), the pixels of the window of the given
// radii around it that lie in the m-by-n grid, in ascending order, as boxreach lists them.
Pattern windows(int32_t m, int32_t n, int32_t rowRadius, int32_t colRadius,
                const std::vector<bool>& has = {}) {
  Pattern pat;
  pat.start.push_back(0);
  for (int32_t p = 0; p < m * n; ++p) {
    const int32_t rp = p % m, cp = p / m;
    if (has.empty() || has[static_cast<size_t>(p)])
      for (int32_t c = std::max(0, cp - colRadius); c <= std::min(n - 1, cp + colRadius); ++c)
        for (int32_t r = std::max(0, rp - rowRadius); r <= std::min(m - 1, rp + rowRadius); ++r)
          pat.index.push_back(static_cast<uint32_t>(r + m * c));
    pat.start.push_back(static_cast<uint32_t>(pat.index.size()));
  }
  return pat;
}

// The walk a test runs on; the wide one is skipped where this build or CPU has none.
class PathpeakWalkTest : public ::testing::TestWithParam<PathpeakWalk> {
 protected:
  void SetUp() override {
    if (GetParam() == kPathpeakWalkWide && !pathpeakWideWalkAvailable())
      GTEST_SKIP() << "no wide walk in this build or on this CPU";
  }
  PathpeakWalk walk() const { return GetParam(); }
  Values run(int32_t m, const Values& map, const List& index, const List& start,
             const Values* mask) const {
    return runKernel(walk(), m, map, index, start, mask);
  }
  double weightOf(int32_t m, const Values& map, uint32_t p, uint32_t q) const {
    return ::weightOf(walk(), m, map, p, q);
  }
};

std::string walkName(const ::testing::TestParamInfo<PathpeakWalk>& info) {
  return info.param == kPathpeakWalkWide ? "wide" : "portable";
}

}  // namespace

using PathpeakKernel = PathpeakWalkTest;
INSTANTIATE_TEST_SUITE_P(Walks, PathpeakKernel,
                         ::testing::Values(kPathpeakWalkPortable, kPathpeakWalkWide), walkName);
using PathpeakPatternFault = PathpeakWalkTest;
INSTANTIATE_TEST_SUITE_P(Walks, PathpeakPatternFault,
                         ::testing::Values(kPathpeakWalkPortable, kPathpeakWalkWide), walkName);

TEST_P(PathpeakKernel, ExampleWithAndWithoutMask) {
  EXPECT_TRUE(sameBitsMemcmp(run(3, kMap, kIndex, kStart, nullptr), kWeights));
  EXPECT_TRUE(sameBitsMemcmp(run(3, kMap, kIndex, kStart, &kMask), kMaskedWeights));
}

TEST_P(PathpeakKernel, RoundingSensitivePathsFollowTheRule) {
  // (row 1, column 0) towards (row 0, column 6): slope -1/6, and at column 3 the product
  // rounds to -0.5, so the sample lies on row 1. A slope held in single precision would pick
  // row 0.
  {
    const int32_t m = 2;
    Values map(2 * 7, 0.0);
    map[1 + m * 3] = 10;  // row 1, column 3
    map[0 + m * 3] = 20;  // row 0, column 3
    EXPECT_EQ(weightOf(m, map, 1 + m * 0, 0 + m * 6), 5.0);
  }
  // (row 0, column 0) towards (row 13, column 22): 13/22 x 11 rounds to 6.5, so the sample at
  // column 11 lies on row 7. Extended precision would keep 6.4999... and pick row 6.
  {
    const int32_t m = 14;
    Values map(14 * 23, 0.0);
    map[7 + m * 11] = 10;
    map[6 + m * 11] = 20;
    EXPECT_EQ(weightOf(m, map, 0, 13 + m * 22), 5.0);
  }
}

TEST_P(PathpeakKernel, SamplesAndTheirMaximum) {
  // A 5-by-6 grid of zeros; each case sets some values and weighs one pair.
  const int32_t m = 5;
  const auto at = [m](int32_t r, int32_t c) { return static_cast<uint32_t>(r + m * c); };
  struct Case {
    const char* name;
    uint32_t p, q;
    std::vector<std::pair<uint32_t, double>> values;
    double weight;
  };
  const std::vector<Case> cases = {
      {"neighbour: first value only", at(2, 2), at(3, 3), {{at(2, 2), 6}, {at(3, 3), 100}}, 3},
      {"neighbour: negative first", at(2, 2), at(2, 3), {{at(2, 2), -6}, {at(2, 3), 100}}, 0},
      {"q is never sampled", at(0, 0), at(0, 3), {{at(0, 3), 100}, {at(0, 2), 1}}, 0.5},
      {"diagonal on a tie", at(0, 0), at(3, 3), {{at(1, 1), 4}, {at(0, 1), 9}, {at(1, 0), 9}}, 2},
      {"row axis", at(0, 0), at(4, 1), {{at(2, 0), 9}, {at(2, 1), 4}}, 2},
      {"half-way goes to the larger row", at(0, 0), at(1, 2), {{at(1, 1), 8}, {at(0, 1), 2}}, 4},
      {"walking left", at(4, 5), at(0, 1), {{at(3, 4), 8}, {at(2, 3), 2}, {at(1, 2), 1}}, 4},
      {"walking up the rows", at(4, 0), at(0, 1), {{at(2, 0), 2}, {at(2, 1), 7}}, 3.5},
      {"negatives, -0 and NaN never count",
       at(0, 0),
       at(0, 4),
       {{at(0, 0), -1}, {at(0, 1), -0.0}, {at(0, 2), kNaN}, {at(0, 3), -kInf}},
       0},
      {"NaN does not hide a later value", at(0, 0), at(0, 4), {{at(0, 1), kNaN}, {at(0, 3), 2}}, 1},
      {"+inf counts", at(0, 0), at(0, 4), {{at(0, 2), kInf}}, kInf},
  };
  for (const auto& c : cases) {
    Values map(static_cast<size_t>(m * 6), 0.0);
    for (const auto& [pix, v] : c.values) map[pix] = v;
    const double w = weightOf(m, map, c.p, c.q);
    EXPECT_TRUE(sameBitsMemcmp({w}, {c.weight})) << c.name << ": " << w;
  }
}

TEST_P(PathpeakKernel, SelfPairsAndLabels) {
  // A 6-by-1 grid. Pixel 0 holds NaN: a self pair never reads it. Pixel 1 pairs with itself and
  // pixels 2, 3 and 4, of which only pixel 2 has its label; equal labels that are not positive
  // do not zero a pair.
  const Values map = {kNaN, 8, 6, 6, 6, 6};
  const List start = {0, 1, 5, 7, 9, 9, 9};
  const List index = {0, 1, 2, 3, 4, 3, 5, 2, 5};
  const Values labels = {1, 2, 2, 7, 9, 0};
  EXPECT_TRUE(sameBitsMemcmp(run(6, map, index, start, &labels), {0, 0, 0, 4, 4, 3, 3, 3, 3}));
  const Values lowLabels = {1, 0, -1, -1, kNaN, kNaN};
  EXPECT_TRUE(sameBitsMemcmp(run(6, map, index, start, &lowLabels), {0, 0, 4, 4, 4, 3, 3, 3, 3}));
  EXPECT_TRUE(sameBitsMemcmp(run(6, map, index, start, nullptr), {0, 0, 4, 4, 4, 3, 3, 3, 3}));
}

TEST_P(PathpeakKernel, WritesOnlyInsideRanges) {
  // A 4-by-1 grid. Pixel 0 covers entries 1 and 2, pixel 2 entries 2 and 3, so entry 2 keeps
  // pixel 2's weight; the decreasing starts of pixels 1 and 3 make empty ranges, and entries
  // 0, 4, 5 and 6 lie in no range.
  const Values map = {2, 4, 6, 8};
  const List start = {1, 3, 2, 4, 3};
  const List index = {99, 1, 0, 2, 99, 99, 99};
  Values w(index.size(), -7.0);
  pathpeakKernelWalk(walk(), 4, 4, map.data(), index.data(), start.data(), nullptr, w.data(),
                     static_cast<int32_t>(index.size()));
  EXPECT_TRUE(sameBitsMemcmp(w, {-7, 1, 3, 0, -7, -7, -7}));
}

TEST_P(PathpeakKernel, MatchesTheDefinitionOnRandomPatterns) {
  Rng rng{42};
  const Values special = {kNaN, kInf, -kInf, -0.0, 0.0};
  // Grids with paths of every direction and length; on the tallest and widest only near
  // pairs, whose pixel numbers still run up to two million.
  struct Grid {
    int32_t m, n;
    bool far;
  };
  for (const Grid g : {Grid{1, 1, true}, Grid{1, 40, true}, Grid{40, 1, true}, Grid{7, 9, true},
                       Grid{64, 61, true}, Grid{300, 3, true}, Grid{3, 300, true},
                       Grid{1500, 1400, true}, Grid{700001, 3, false}, Grid{3, 700001, false}}) {
    const int32_t pixels = g.m * g.n;
    Values map(static_cast<size_t>(pixels)), mask(map.size());
    for (auto& v : map) {
      const uint32_t r = rng.below(20);
      v = r < 2 ? special[rng.below(5)] : static_cast<double>(rng.below(2001)) / 100.0 - 10.0;
    }
    const Values labels = {kNaN, -1, 0, 1, 2, 3};
    for (auto& v : mask) v = labels[rng.below(6)];
    // Pairs near and far, with self pairs; then starts in ascending order, and starts in any
    // order (overlapping, empty and decreasing ranges).
    const size_t pairs = std::min<size_t>(20000, static_cast<size_t>(pixels) * 12);
    List index(pairs);
    for (size_t j = 0; j < pairs; ++j) {
      const uint32_t p = static_cast<uint32_t>(uint64_t(j) * uint64_t(pixels) / pairs);
      const uint32_t kind = rng.below(4);
      // Near pairs lie up to four rows and columns away.
      const int32_t rn = std::clamp<int32_t>(
          static_cast<int32_t>(p) % g.m + static_cast<int32_t>(rng.below(9)) - 4, 0, g.m - 1);
      const int32_t cn = std::clamp<int32_t>(
          static_cast<int32_t>(p) / g.m + static_cast<int32_t>(rng.below(9)) - 4, 0, g.n - 1);
      const uint32_t near = static_cast<uint32_t>(rn + g.m * cn);
      index[j] = kind == 0            ? p
                 : kind == 1 && g.far ? rng.below(static_cast<uint32_t>(pixels))
                                      : near;
    }
    List ascending(static_cast<size_t>(pixels) + 1), anyOrder(ascending.size());
    for (size_t p = 0; p <= static_cast<size_t>(pixels); ++p) {
      ascending[p] = static_cast<uint32_t>(uint64_t(p) * pairs / uint64_t(pixels));
      // Starts that begin a range move by up to three either way: ranges overlap, and some
      // are empty or decreasing.
      const bool begins = p == 0 || ascending[p] != ascending[p - 1];
      const int64_t moved =
          static_cast<int64_t>(ascending[p]) + (begins ? int64_t(rng.below(7)) - 3 : 0);
      anyOrder[p] =
          static_cast<uint32_t>(std::clamp<int64_t>(moved, 0, static_cast<int64_t>(pairs)));
    }
    for (const List* start : {&ascending, &anyOrder}) {
      for (const Values* m :
           {static_cast<const Values*>(nullptr), static_cast<const Values*>(&mask)}) {
        EXPECT_TRUE(
            sameBitsMemcmp(run(g.m, map, index, *start, m), reference(g.m, map, index, *start, m)))
            << g.m << "-by-" << g.n << (m ? " with mask" : "")
            << (start == &anyOrder ? ", starts in any order" : "");
      }
    }
  }
}

// Window patterns as boxreach makes them, whose ranges run on down each column as the same
// pattern moved by one row: the wide walk weighs them many pixels at once. Grids with columns
// shorter and longer than such runs, windows clipped by every border, pixels without a range,
// and labels in blocks and in single pixels; 11-by-13 windows, clipped by the left and right
// borders to runs of every shorter length.
TEST_P(PathpeakKernel, WindowPatternsMatchTheDefinition) {
  Rng rng{7};
  struct Case {
    int32_t m, n, rowRadius, colRadius;
  };
  for (const Case c : {Case{1, 30, 2, 2}, Case{3, 20, 1, 1}, Case{4, 9, 1, 2}, Case{7, 9, 2, 2},
                       Case{37, 40, 1, 1}, Case{37, 40, 5, 5}, Case{70, 12, 3, 0},
                       Case{70, 12, 0, 4}, Case{64, 5, 6, 2}, Case{100, 3, 2, 9},
                       Case{45, 45, 0, 0}, Case{33, 6, 1, 0}, Case{80, 20, 5, 6}}) {
    const size_t pixels = static_cast<size_t>(c.m) * static_cast<size_t>(c.n);
    const Values map = randomMap(rng, pixels);
    Values labels = randomLabels(rng, pixels);
    for (size_t p = 0; p < pixels; p += 1 + rng.below(40)) labels[p] = 1;  // lone labels
    std::vector<bool> some(pixels);
    for (size_t p = 0; p < pixels; ++p) some[p] = rng.below(50) != 0;
    for (const Pattern& pat : {windows(c.m, c.n, c.rowRadius, c.colRadius),
                               windows(c.m, c.n, c.rowRadius, c.colRadius, some)}) {
      for (const Values* mask :
           {static_cast<const Values*>(nullptr), static_cast<const Values*>(&labels)}) {
        EXPECT_TRUE(sameBitsMemcmp(run(c.m, map, pat.index, pat.start, mask),
                                   reference(c.m, map, pat.index, pat.start, mask)))
            << c.m << "-by-" << c.n << ", radii " << c.rowRadius << " and " << c.colRadius
            << (pat.index.size() < pixels ? "" : "") << (mask ? " with labels" : "");
      }
    }
  }
}

// Every direction and every slope of up to 32 steps, from runs of 32 pixels down a column whose
// ranges hold the same offsets: rows 0 to 31 with the rows below, rows 18 to 49 with the rows
// from 18 above, rows 40 to 71 with the full window. Among the paths are the three whose
// (slope x k + 0.5) falls a rounding error short of a whole number where the rows of
// neighbouring pixels differ by two: 15/22 at k = 11 and 15/26 at k = 13 (t = 7.999999999999999:
// + 0 truncates to 7, + 1 to 9), and -18/28 at k = 21 from rows 29 and 30 (to 15 and 17).
TEST_P(PathpeakKernel, EveryDirectionAndSlopeUpTo32) {
  const int32_t m = 110, n = 70;
  struct Block {
    int32_t column, firstRow, rowsAbove;
  };
  const Block blocks[] = {{34, 0, 0}, {35, 18, 18}, {36, 40, 32}};
  Pattern pat;
  pat.start.push_back(0);
  for (int32_t p = 0; p < m * n; ++p) {
    const int32_t rp = p % m, cp = p / m;
    for (const Block& b : blocks)
      if (cp == b.column && rp >= b.firstRow && rp < b.firstRow + 32)
        for (int32_t dc = -32; dc <= 32; ++dc)
          for (int32_t dr = -b.rowsAbove; dr <= 32; ++dr)
            pat.index.push_back(static_cast<uint32_t>(p + dr + m * dc));
    pat.start.push_back(static_cast<uint32_t>(pat.index.size()));
  }
  Rng rng{11};
  Values rising(static_cast<size_t>(m * n)), falling(rising.size());
  for (size_t p = 0; p < rising.size(); ++p) {
    rising[p] = static_cast<double>(p);
    falling[p] = -static_cast<double>(p) + static_cast<double>(m * n);
  }
  for (const Values& map :
       {randomMap(rng, rising.size()), randomMap(rng, rising.size()), rising, falling}) {
    EXPECT_TRUE(sameBitsMemcmp(run(m, map, pat.index, pat.start, nullptr),
                               reference(m, map, pat.index, pat.start, nullptr)));
  }
}

// Patterns that look like runs but are not quite: entries at fixed offsets that carry on into
// the next column (q + l leaves q's column), ranges with a hole in one pixel, paths longer than
// 65 samples, and ranges of one to five entries.
TEST_P(PathpeakKernel, AlmostRunsMatchTheDefinition) {
  Rng rng{5};
  // Offsets -2 to 2 rows and -1 to 1 columns, kept when inside the grid's pixel numbers only:
  // in columns of 10 and of 6 rows, the ranges of a column's last rows and the next column's
  // first are the same pattern moved too.
  for (const int32_t m : {10, 6}) {
    const int32_t n = 9, pixels = m * n;
    Pattern pat;
    pat.start.push_back(0);
    for (int32_t p = 0; p < pixels; ++p) {
      for (int32_t dc = -1; dc <= 1; ++dc)
        for (int32_t dr = -2; dr <= 2; ++dr) {
          const int32_t q = p + dr + m * dc;
          if (q >= 0 && q < pixels) pat.index.push_back(static_cast<uint32_t>(q));
        }
      pat.start.push_back(static_cast<uint32_t>(pat.index.size()));
    }
    const Values map = randomMap(rng, static_cast<size_t>(pixels));
    EXPECT_TRUE(sameBitsMemcmp(run(m, map, pat.index, pat.start, nullptr),
                               reference(m, map, pat.index, pat.start, nullptr)))
        << m << " rows";
  }
  // A hole, and strangers: the window of one pixel in each column lacks its fourth entry, or has
  // p itself in place of its first, fourth or last entry. Runs start at row 2, so rows 17 and 18
  // end and begin a run's four pixels.
  struct Change {
    int32_t row;
    uint32_t entry;  // of 25
    bool stranger;
  };
  for (const Change change : {Change{17, 3, false}, Change{17, 3, true}, Change{17, 24, true},
                              Change{18, 0, true}, Change{18, 3, true}}) {
    const int32_t m = 40, n = 8;
    Pattern full = windows(m, n, 2, 2), changed;
    changed.start.push_back(0);
    for (int32_t p = 0; p < m * n; ++p) {
      const uint32_t begin = full.start[static_cast<size_t>(p)];
      for (uint32_t j = begin; j < full.start[static_cast<size_t>(p) + 1]; ++j) {
        if (p % m != change.row || j != begin + change.entry)
          changed.index.push_back(full.index[j]);
        else if (change.stranger)
          changed.index.push_back(static_cast<uint32_t>(p));
      }
      changed.start.push_back(static_cast<uint32_t>(changed.index.size()));
    }
    const Values map = randomMap(rng, static_cast<size_t>(m * n));
    EXPECT_TRUE(sameBitsMemcmp(run(m, map, changed.index, changed.start, nullptr),
                               reference(m, map, changed.index, changed.start, nullptr)))
        << (change.stranger ? "stranger" : "hole") << " in row " << change.row << ", entry "
        << change.entry;
  }
  // Windows of one size whose shape changes at row 18, the first of a run's four pixels: rows
  // -2 to 2 around the rows above it, -1 to 3 from it on.
  {
    const int32_t m = 40, n = 8;
    Pattern pat;
    pat.start.push_back(0);
    for (int32_t p = 0; p < m * n; ++p) {
      const int32_t rp = p % m, cp = p / m, up = rp < 18 ? 2 : 1;
      if (rp >= up && rp + 4 - up < m && cp >= 2 && cp < n - 2)
        for (int32_t dc = -2; dc <= 2; ++dc)
          for (int32_t dr = -up; dr <= 4 - up; ++dr)
            pat.index.push_back(static_cast<uint32_t>(p + dr + m * dc));
      pat.start.push_back(static_cast<uint32_t>(pat.index.size()));
    }
    const Values map = randomMap(rng, static_cast<size_t>(m * n));
    EXPECT_TRUE(sameBitsMemcmp(run(m, map, pat.index, pat.start, nullptr),
                               reference(m, map, pat.index, pat.start, nullptr)))
        << "shape changing at row 18";
  }
  // Starts moved by one: in each column the range of row 19 (or 34) takes the last entry of row
  // 18's (or 33's, the last of a run of 32 from row 2), or gives its first to it, so both have a
  // length other than their neighbours'.
  struct Move {
    int32_t row, by;
  };
  for (const Move move : {Move{19, -1}, Move{34, -1}, Move{34, 1}}) {
    const int32_t m = 40, n = 8;
    Pattern pat = windows(m, n, 2, 2);
    for (int32_t c = 0; c < n; ++c)
      pat.start[static_cast<size_t>(move.row + m * c)] += static_cast<uint32_t>(move.by);
    const Values map = randomMap(rng, static_cast<size_t>(m * n));
    EXPECT_TRUE(sameBitsMemcmp(run(m, map, pat.index, pat.start, nullptr),
                               reference(m, map, pat.index, pat.start, nullptr)))
        << "start of row " << move.row << " moved by " << move.by;
  }
  // Long paths: 8 pixels of the first column each paired with every 7th pixel of its row and
  // the rows near it, up to 190 columns away.
  {
    const int32_t m = 12, n = 191;
    Pattern pat;
    pat.start.push_back(0);
    for (int32_t p = 0; p < m * n; ++p) {
      if (p >= 2 && p < 10)
        for (int32_t c = 0; c < n; c += 7)
          for (int32_t r = p - 2; r <= p + 2; ++r)
            pat.index.push_back(static_cast<uint32_t>(r + m * c));
      pat.start.push_back(static_cast<uint32_t>(pat.index.size()));
    }
    const Values map = randomMap(rng, static_cast<size_t>(m * n));
    EXPECT_TRUE(sameBitsMemcmp(run(m, map, pat.index, pat.start, nullptr),
                               reference(m, map, pat.index, pat.start, nullptr)));
  }
  // Ranges of 1 to 5 entries: rows 0 to 4 of the window's first column.
  for (int32_t rows = 1; rows <= 5; ++rows) {
    const int32_t m = 30, n = 4;
    Pattern pat;
    pat.start.push_back(0);
    for (int32_t p = 0; p < m * n; ++p) {
      const int32_t rp = p % m, cp = p / m;
      if (cp >= 1 && rp >= 2 && rp + rows < m)
        for (int32_t r = 0; r < rows; ++r)
          pat.index.push_back(static_cast<uint32_t>(p - 2 + r - m));
      pat.start.push_back(static_cast<uint32_t>(pat.index.size()));
    }
    const Values map = randomMap(rng, static_cast<size_t>(m * n));
    EXPECT_TRUE(sameBitsMemcmp(run(m, map, pat.index, pat.start, nullptr),
                               reference(m, map, pat.index, pat.start, nullptr)))
        << rows << " entries a range";
  }
}

// Both walks side by side on one larger grid, labels in use.
TEST(PathpeakWalks, WideAndPortableGiveTheSameBits) {
  if (!pathpeakWideWalkAvailable()) GTEST_SKIP() << "no wide walk in this build or on this CPU";
  Rng rng{3};
  const int32_t m = 150, n = 60;
  const Pattern pat = windows(m, n, 4, 6);
  const Values map = randomMap(rng, static_cast<size_t>(m * n));
  const Values labels = randomLabels(rng, map.size());
  for (const Values* mask :
       {static_cast<const Values*>(nullptr), static_cast<const Values*>(&labels)})
    EXPECT_TRUE(
        sameBitsMemcmp(runKernel(kPathpeakWalkWide, m, map, pat.index, pat.start, mask),
                       runKernel(kPathpeakWalkPortable, m, map, pat.index, pat.start, mask)))
        << (mask ? "with labels" : "without labels");
}

TEST_P(PathpeakPatternFault, RangesAndEntries) {
  struct Case {
    const char* name;
    int32_t pixels;
    List index, start;
    int fault;
  };
  const uint32_t big = 0xFFFFFFFFu;
  const std::vector<Case> cases = {
      {"sound", 3, {0, 1, 2, 2}, {0, 2, 3, 4}, kPatternSound},
      {"no entries, empty ranges", 3, {}, {0, 0, 0, 0}, kPatternSound},
      {"entries outside every range are not checked", 3, {9, 1, big}, {1, 1, 2, 2}, kPatternSound},
      {"starts beyond the entries in empty ranges", 3, {0}, {9, 9, 9, 1}, kPatternSound},
      {"entry equal to P", 3, {0, 3}, {0, 2, 2, 2}, kPatternEntryBeyondGrid},
      {"entry negative as int32", 3, {0, 1, 0x80000000u}, {0, 1, 3, 3}, kPatternEntryBeyondGrid},
      {"range beyond the entries", 3, {0, 1}, {0, 1, 3, 3}, kPatternRangeBeyondList},
      {"last start beyond the entries", 3, {0, 1}, {0, 1, 2, 9}, kPatternRangeBeyondList},
      {"first faulty pixel decides: entry", 3, {7, 1}, {0, 1, 5, 5}, kPatternEntryBeyondGrid},
      {"first faulty pixel decides: range", 3, {0, 7}, {0, 4, 4, 5}, kPatternRangeBeyondList},
      {"range before entries of one pixel", 3, {7}, {0, 2, 2, 2}, kPatternRangeBeyondList},
  };
  Values w;
  for (const auto& c : cases) {
    EXPECT_EQ(pathpeakPatternFaultWalk(walk(), c.pixels, c.index.data(), c.start.data(),
                                       static_cast<int64_t>(c.index.size())),
              c.fault)
        << c.name;
    EXPECT_EQ(runChecked(walk(), c.pixels, c.pixels, c.index, c.start, w), c.fault) << c.name;
  }
}

// Patterns of up to 700 pixels with ranges of every length, empty and decreasing ones among
// them, and up to two faults anywhere: the first faulty pixel's fault, as read range by range.
TEST_P(PathpeakPatternFault, FirstFaultOnRandomPatterns) {
  Rng rng{19};
  for (int round = 0; round < 400; ++round) {
    const int32_t pixels = 1 + static_cast<int32_t>(rng.below(700));
    List start(static_cast<size_t>(pixels) + 1), index;
    for (int32_t p = 0; p <= pixels; ++p) {
      start[static_cast<size_t>(p)] = static_cast<uint32_t>(index.size());
      if (p == pixels) break;
      const uint32_t length = rng.below(4) == 0 ? rng.below(40) : rng.below(12);
      for (uint32_t k = 0; k < length; ++k)
        index.push_back(rng.below(static_cast<uint32_t>(pixels)));
    }
    // Starts moved back make decreasing (empty) and overlapping ranges.
    for (int32_t k = 0; k < pixels / 50; ++k) {
      const size_t p = 1 + rng.below(static_cast<uint32_t>(pixels));
      start[p] = start[p] >= 5 ? start[p] - 5 : 0;
    }
    for (uint32_t faults = rng.below(3); faults > 0; --faults) {
      const size_t p = rng.below(static_cast<uint32_t>(pixels));
      if (rng.below(2) == 0 && start[p] < start[p + 1]) {
        index[start[p] + rng.below(start[p + 1] - start[p])] =
            rng.below(2) == 0 ? static_cast<uint32_t>(pixels) : 0xFFFFFFF0u + rng.below(16);
      } else {
        start[p + 1] = static_cast<uint32_t>(index.size()) + 1 + rng.below(3);
      }
    }
    int expected = kPatternSound;
    for (size_t p = 0; p < static_cast<size_t>(pixels) && expected == kPatternSound; ++p) {
      if (start[p] >= start[p + 1]) continue;
      if (start[p + 1] > index.size()) {
        expected = kPatternRangeBeyondList;
        break;
      }
      for (uint32_t j = start[p]; j < start[p + 1]; ++j)
        if (index[j] >= static_cast<uint32_t>(pixels)) expected = kPatternEntryBeyondGrid;
    }
    EXPECT_EQ(pathpeakPatternFaultWalk(walk(), pixels, index.data(), start.data(),
                                       static_cast<int64_t>(index.size())),
              expected)
        << "round " << round;
    Values w;
    EXPECT_EQ(runChecked(walk(), pixels, pixels, index, start, w), expected) << "round " << round;
  }
}

// Faults in patterns whose ranges make runs, as boxreach's do, for the kernel that checks on its
// way: its fault is the first faulty pixel's, the pixels before that one have their weights and
// the pixels after it none.
TEST_P(PathpeakPatternFault, FaultsAmongRuns) {
  struct Case {
    const char* name;
    int32_t m, n;
    Pattern pat;
    size_t entries;  // the pattern's entries: the first so many of pat.index
  };
  std::vector<Case> cases;
  // Pixel p of the first column (40 rows, 80 pixels) paired with p + 50 to p + 54: every range is
  // its neighbour's moved by one row, the entries of pixel 26 and after reach beyond the grid.
  {
    Pattern pat;
    pat.start.push_back(0);
    for (uint32_t p = 0; p < 80; ++p) {
      for (uint32_t k = 0; p < 40 && k < 5; ++k) pat.index.push_back(p + 50 + k);
      pat.start.push_back(static_cast<uint32_t>(pat.index.size()));
    }
    cases.push_back({"runs reaching beyond the grid", 40, 2, pat, pat.index.size()});
  }
  // 5-by-5 windows on 40 rows, the pattern cut short in the range of row 20 of column 3, or with
  // one entry of that range (its first or a later one) beyond the grid.
  const int32_t m = 40, n = 8;
  const Pattern windows55 = windows(m, n, 2, 2);
  const uint32_t begin = windows55.start[20 + 3 * m];
  cases.push_back({"pattern cut short", m, n, windows55, begin + 3});
  for (const uint32_t j : {begin, begin + 7}) {
    Pattern pat = windows55;
    pat.index[j] = static_cast<uint32_t>(m * n) + j % 2 * 0x7FFFFFFFu;
    cases.push_back({"an entry beyond the grid", m, n, pat, pat.index.size()});
  }
  for (const Case& c : cases) {
    const int32_t pixels = c.m * c.n;
    const List index(c.pat.index.begin(),
                     c.pat.index.begin() + static_cast<std::ptrdiff_t>(c.entries));
    const int fault = pathpeakPatternFaultWalk(walk(), pixels, index.data(), c.pat.start.data(),
                                               static_cast<int64_t>(index.size()));
    ASSERT_NE(fault, kPatternSound) << c.name;
    Values w;
    EXPECT_EQ(runChecked(walk(), c.m, pixels, index, c.pat.start, w), fault) << c.name;
    // The first faulty pixel; the weights of those before it, from the pattern without it and
    // the pixels after it; and no weight of a pixel after it (weights of ones are 0.5).
    const auto sound = [&](size_t p) {
      const uint32_t from = c.pat.start[p], to = c.pat.start[p + 1];
      bool entries = from >= to || to <= index.size();
      for (uint32_t j = from; j < to && entries; ++j)
        entries = index[j] < static_cast<uint32_t>(pixels);
      return entries;
    };
    size_t first = 0;
    while (sound(first)) ++first;
    List before = c.pat.start;
    for (size_t p = first + 1; p < before.size(); ++p) before[p] = before[first];
    const Values map(static_cast<size_t>(pixels), 1.0);
    const Values want = reference(c.m, map, index, before, nullptr);
    const size_t written = before[first];
    ASSERT_GT(written, 100u) << c.name;
    EXPECT_TRUE(
        sameBitsMemcmp(Values(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(written)),
                       Values(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(written))))
        << c.name << ", first faulty pixel " << first;
    for (size_t j = c.pat.start[first + 1]; j < w.size(); ++j)
      ASSERT_EQ(w[j], 0.0) << c.name << ", entry " << j << " after the first faulty pixel";
  }
}

class PathpeakGateway : public HostTest {};

namespace {

mxArray* uint32Array(size_t m, size_t n, const List& v) {
  return makeTyped<uint32_t>(mxUINT32_CLASS, m, n, v);
}
mxArray* zeros(size_t m, size_t n) { return makeDouble(m, n, Values(m * n, 0.0)); }
mxArray* exampleMap() { return makeDouble(3, 4, kMap); }
mxArray* exampleMask() { return makeDouble(3, 4, kMask); }
std::vector<const mxArray*> exampleInputs() {
  return {exampleMap(), makeDouble(3, 4, Values(12, kNaN)), makeUint32Column(kIndex),
          makeUint32Column(kStart)};
}
std::vector<const mxArray*> with(std::vector<const mxArray*> in,
                                 const std::vector<const mxArray*>& more) {
  in.insert(in.end(), more.begin(), more.end());
  return in;
}

}  // namespace

TEST_F(PathpeakGateway, ExampleWithAndWithoutMask) {
  for (int nOut : {0, 1}) {
    auto r = callModule(nOut, exampleInputs());
    ASSERT_TRUE(succeeds(r)) << nOut;
    ASSERT_EQ(r.out.size(), 1u);
    EXPECT_EQ(mxGetClassID(r.out[0]), mxDOUBLE_CLASS);
    EXPECT_FALSE(mxIsComplex(r.out[0]));
    EXPECT_EQ(mxGetM(r.out[0]), 9u);
    EXPECT_EQ(mxGetN(r.out[0]), 1u);
    EXPECT_TRUE(sameBitsMemcmp(realOf(r.out[0]), kWeights)) << nOut;
  }
  auto masked = callModule(1, with(exampleInputs(), {exampleMask()}));
  ASSERT_TRUE(succeeds(masked));
  EXPECT_TRUE(sameBitsMemcmp(realOf(masked.out[0]), kMaskedWeights));
}

TEST_F(PathpeakGateway, InputsThatGiveTheExample) {
  const auto sparseLogical = [] { return hostlayer::makeSparseLogical(1, 1, {0, 1}, {0}, {true}); };
  struct Case {
    const char* name;
    std::vector<const mxArray*> in;
    const Values& weights;
  };
  const std::vector<Case> cases = {
      {"index and starts as rows and matrices",
       {exampleMap(), zeros(3, 4), uint32Array(1, 9, kIndex), uint32Array(1, 13, kStart)},
       kWeights},
      {"index as a 3-by-3 matrix",
       {exampleMap(), zeros(3, 4), uint32Array(3, 3, kIndex), makeUint32Column(kStart)},
       kWeights},
      {"secondMap of any class, sparse too",
       {exampleMap(), hostlayer::makeSparseLogical(3, 4, {0, 0, 0, 0, 0}, {}, {}),
        makeUint32Column(kIndex), makeUint32Column(kStart)},
       kWeights},
      {"0-by-0 mask", with(exampleInputs(), {emptyDouble()}), kWeights},
      {"0-by-5 mask", with(exampleInputs(), {emptyDouble(0, 5)}), kWeights},
      {"empty mask of another class",
       with(exampleInputs(), {makeTyped<float>(mxSINGLE_CLASS, 0, 3, {})}), kWeights},
      {"sixth input not read", with(exampleInputs(), {exampleMask(), sparseLogical()}),
       kMaskedWeights},
      {"complex map: its real part",
       {makeDouble(3, 4, kMap, Values(12, 50)), zeros(3, 4), makeUint32Column(kIndex),
        makeUint32Column(kStart)},
       kWeights},
      {"complex mask: its real part",
       with(exampleInputs(), {makeDouble(3, 4, kMask, {0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3})}),
       kMaskedWeights},
  };
  for (const auto& c : cases) {
    auto r = callModule(1, c.in);
    ASSERT_TRUE(succeeds(r)) << c.name;
    EXPECT_TRUE(sameBitsMemcmp(realOf(r.out[0]), c.weights)) << c.name;
  }
}

TEST_F(PathpeakGateway, EmptyAndUncoveredEntries) {
  // No entries at all: a 0-by-1 column.
  auto none = callModule(
      1, {makeScalar(5), makeScalar(0), uint32Array(0, 0, {}), uint32Array(1, 2, {0, 0})});
  ASSERT_TRUE(succeeds(none));
  EXPECT_EQ(mxGetM(none.out[0]), 0u);
  EXPECT_EQ(mxGetN(none.out[0]), 1u);
  // Entries that no range covers stay 0, even when they are no pixel numbers.
  auto gaps = callModule(1, {makeDouble(1, 2, {6, 2}), zeros(1, 2),
                             makeUint32Column({77, 1, 0xFFFFFFFFu}), makeUint32Column({1, 2, 2})});
  ASSERT_TRUE(succeeds(gaps));
  EXPECT_TRUE(sameBitsMemcmp(realOf(gaps.out[0]), {0, 3, 0}));
}

TEST_F(PathpeakGateway, Errors) {
  const auto idx = [] { return makeUint32Column(kIndex); };
  const auto st = [] { return makeUint32Column(kStart); };
  const auto map = [] { return exampleMap(); };
  const auto second = [] { return zeros(3, 4); };
  const auto doubleIndex = [] { return makeDouble(9, 1, Values(9, 0)); };
  const auto singleMap = [] {
    return makeTyped<float>(mxSINGLE_CLASS, 3, 4, std::vector<float>(12));
  };
  const auto sparseMap = [] { return hostlayer::makeSparse(3, 4, {0, 1, 1, 1, 1}, {0}, {2}); };
  const auto sparseMask = [] { return hostlayer::makeSparse(3, 4, {0, 1, 1, 1, 1}, {0}, {3}); };
  const char* const four = "Four input arguments required";
  const char* const outputs = "Too many output arguments";
  const char* const dims = "Dimension mismatches between the inputs";
  const char* const uint32 = "Index pair shall be of type UINT32";
  const char* const mask = "Incorrect size or type for mask";
  const char* const mapClass = "Value map shall be a full matrix of type DOUBLE";
  const char* const maskFull = "Mask shall be a full matrix";
  const char* const range = "Index pair ranges shall not reach beyond pairIndex";
  const char* const entry = "Index pair entries shall be below the number of pixels";
  List startBeyond = kStart;
  startBeyond.back() = 10;
  List entryP = kIndex;
  entryP[3] = 12;
  List entryNegative = kIndex;
  entryNegative[8] = 0x80000000u;
  const std::vector<ErrorCase> cases = {
      {"no inputs", 1, {}, four},
      {"three inputs, two outputs", 2, {map(), second(), idx()}, four},
      {"two outputs", 2, {map(), second(), idx(), st()}, outputs},
      {"two outputs, five inputs", 2, {map(), second(), idx(), st(), exampleMask()}, outputs},
      {"secondMap rows", 1, {map(), zeros(2, 4), idx(), st()}, dims},
      {"secondMap columns", 1, {map(), zeros(3, 5), idx(), st()}, dims},
      {"secondMap 4-by-3", 1, {map(), zeros(4, 3), idx(), st()}, dims},
      {"secondMap P-by-1", 1, {map(), zeros(12, 1), idx(), st()}, dims},
      {"pairStart P + 2 elements",
       1,
       {map(), second(), idx(), makeUint32Column(List(14, 0))},
       dims},
      {"pairStart P elements", 1, {map(), second(), idx(), makeUint32Column(List(12, 0))}, dims},
      {"pairStart one element",
       1,
       {emptyDouble(), emptyDouble(), idx(), makeUint32Column({0})},
       dims},
      {"pairStart empty", 1, {emptyDouble(), emptyDouble(), idx(), uint32Array(0, 0, {})}, dims},
      {"empty valueMap",
       1,
       {emptyDouble(0, 4), emptyDouble(0, 4), idx(), makeUint32Column({0})},
       dims},
      {"sizes before classes", 1, {map(), zeros(4, 3), doubleIndex(), st()}, dims},
      {"pairIndex double", 1, {map(), second(), doubleIndex(), st()}, uint32},
      {"pairStart int32",
       1,
       {map(), second(), idx(), makeTyped<int32_t>(mxINT32_CLASS, 13, 1, std::vector<int32_t>(13))},
       uint32},
      {"pairIndex before mask", 1, {map(), second(), doubleIndex(), st(), zeros(2, 2)}, uint32},
      {"mask rows", 1, {map(), second(), idx(), st(), makeDouble(2, 4, Values(8, 1))}, mask},
      {"mask columns", 1, {map(), second(), idx(), st(), makeDouble(3, 1, Values(3, 1))}, mask},
      {"mask P-by-1", 1, {map(), second(), idx(), st(), makeDouble(12, 1, Values(12, 1))}, mask},
      {"mask single",
       1,
       {map(), second(), idx(), st(),
        makeTyped<float>(mxSINGLE_CLASS, 3, 4, std::vector<float>(12))},
       mask},
      {"mask logical",
       1,
       {map(), second(), idx(), st(), hostlayer::makeLogical(3, 4, std::vector<int>(12, 1))},
       mask},
      {"sparse logical mask: class first",
       1,
       {map(), second(), idx(), st(), hostlayer::makeSparseLogical(3, 4, {0, 0, 0, 0, 0}, {}, {})},
       mask},
      {"mask before the map's class", 1, {singleMap(), second(), idx(), st(), makeScalar(1)}, mask},
      {"valueMap single", 1, {singleMap(), second(), idx(), st()}, mapClass},
      {"valueMap int32",
       1,
       {makeTyped<int32_t>(mxINT32_CLASS, 3, 4, std::vector<int32_t>(12)), second(), idx(), st()},
       mapClass},
      {"valueMap logical",
       1,
       {hostlayer::makeLogical(3, 4, std::vector<int>(12, 1)), second(), idx(), st()},
       mapClass},
      {"valueMap sparse", 1, {sparseMap(), second(), idx(), st()}, mapClass},
      {"mask sparse", 1, {map(), second(), idx(), st(), sparseMask()}, maskFull},
      {"map class before sparse mask",
       1,
       {singleMap(), second(), idx(), st(), sparseMask()},
       mapClass},
      // The pattern is made sure of as the weights are computed, so they have been created.
      {"range beyond pairIndex",
       1,
       {map(), second(), idx(), makeUint32Column(startBeyond)},
       range,
       1},
      {"entry equal to P", 1, {map(), second(), makeUint32Column(entryP), st()}, entry, 1},
      {"entry negative as int32",
       1,
       {map(), second(), makeUint32Column(entryNegative), st()},
       entry,
       1},
      {"sparse mask before the pattern",
       1,
       {map(), second(), makeUint32Column(entryP), st(), sparseMask()},
       maskFull},
      {"map class before the pattern",
       1,
       {singleMap(), second(), idx(), makeUint32Column(startBeyond)},
       mapClass},
  };
  expectErrors(cases);
}

// Patterns of 65536 entries or more take the wide walk and the wide check where the CPU has
// them (the test's other binary, test_pathpeak_portable_*, has the portable ones alone): the
// weights are those of the portable walk, and a faulty pattern gives the first faulty pixel's
// text.
TEST_F(PathpeakGateway, LargePatterns) {
  const int32_t m = 128, n = 100;
  const Pattern pat = windows(m, n, 2, 2);
  ASSERT_GE(pat.index.size(), 65536u);
  Rng rng{23};
  const Values map = randomMap(rng, static_cast<size_t>(m * n));
  const Values labels = randomLabels(rng, map.size());
  for (const Values* mask :
       {static_cast<const Values*>(nullptr), static_cast<const Values*>(&labels)}) {
    std::vector<const mxArray*> in = {makeDouble(m, n, map), zeros(m, n),
                                      makeUint32Column(pat.index), makeUint32Column(pat.start)};
    if (mask) in.push_back(makeDouble(m, n, *mask));
    auto r = callModule(1, in);
    ASSERT_TRUE(succeeds(r));
    EXPECT_TRUE(sameBitsMemcmp(
        realOf(r.out[0]), runKernel(kPathpeakWalkPortable, m, map, pat.index, pat.start, mask)))
        << (mask ? "with labels" : "without labels");
  }
  const char* const range = "Index pair ranges shall not reach beyond pairIndex";
  const char* const entry = "Index pair entries shall be below the number of pixels";
  List entryFault = pat.index;
  entryFault[pat.start[5000] + 7] = static_cast<uint32_t>(m * n);
  List rangeFault = pat.start;
  rangeFault.back() = static_cast<uint32_t>(pat.index.size()) + 1;
  struct Case {
    const char* name;
    const List& index;
    const List& start;
    const char* text;
  };
  for (const Case& c : {Case{"entry in pixel 5000", entryFault, pat.start, entry},
                        Case{"range of the last pixel", pat.index, rangeFault, range},
                        Case{"both: the entry's pixel first", entryFault, rangeFault, entry}}) {
    auto r = callModule(1, {makeDouble(m, n, map), zeros(m, n), makeUint32Column(c.index),
                            makeUint32Column(c.start)});
    EXPECT_TRUE(failsWith(r, c.text)) << c.name;
  }
}

// Without memory for the weights, a faulty pattern still gives its own text.
TEST_F(PathpeakGateway, OutOfMemory) {
  List startBeyond = kStart, entryP = kIndex;
  startBeyond.back() = 10;
  entryP[3] = 12;
  const struct {
    List index, start;
    const char* text;
  } cases[] = {{kIndex, kStart, "Not enough memory for the output matrix"},
               {kIndex, startBeyond, "Index pair ranges shall not reach beyond pairIndex"},
               {entryP, kStart, "Index pair entries shall be below the number of pixels"}};
  for (const auto& c : cases) {
    hostlayer::clearCounters();
    hostlayer::failCreation(1);
    auto r = callModule(
        1, {exampleMap(), zeros(3, 4), makeUint32Column(c.index), makeUint32Column(c.start)});
    EXPECT_TRUE(failsWith(r, c.text));
    EXPECT_EQ(hostlayer::creationCount(), 1) << c.text;
    EXPECT_EQ(r.out[0], nullptr) << c.text;
  }
}

TEST_F(PathpeakGateway, RepeatedCallsAgree) {
  auto first = callModule(1, with(exampleInputs(), {exampleMask()}));
  auto second = callModule(1, exampleInputs());
  auto third = callModule(1, with(exampleInputs(), {exampleMask()}));
  ASSERT_TRUE(succeeds(first));
  ASSERT_TRUE(succeeds(second));
  ASSERT_TRUE(succeeds(third));
  EXPECT_TRUE(sameBitsMemcmp(realOf(second.out[0]), kWeights));
  EXPECT_TRUE(sameBitsMemcmp(realOf(first.out[0]), realOf(third.out[0])));
}
