// boxreach: the kernel on plain arrays and the gateway through the host layer.
#include "boxreach.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "testutil.h"

namespace {

using List = std::vector<uint32_t>;

// index holds all pixel lists end to end, and start holds one offset per pixel plus the total, so
// pixel p's list is index[start[p] .. start[p+1]).
struct Pattern {
  List index, start;
};

// The lists from the definition of the window (tests/support/reference.h).
Pattern reference(int a, int b, int m, int n, const std::vector<double>* s1,
                  const std::vector<double>* s2) {
  // A null mask stands for no mask, both here and in the kernel.
  support::PairLists l =
      support::boxreachLists(a, b, m, n, s1 ? s1->data() : nullptr, s2 ? s2->data() : nullptr);
  return {l.index, l.start};
}

// The index is prefilled with 0xDEADBEEF so that a write past the returned count shows up. Start
// is sized to P + 1.
Pattern runKernel(int a, int b, int m, int n, const std::vector<double>* s1,
                  const std::vector<double>* s2, size_t capacity) {
  Pattern p;
  p.index.assign(capacity, 0xDEADBEEF);
  p.start.assign(static_cast<size_t>(m * n + 1), 0xDEADBEEF);
  int32_t t = boxreachKernel(a, b, m, n, s1 ? s1->data() : nullptr, s2 ? s2->data() : nullptr,
                             p.index.data(), p.start.data());
  // The kernel's count must fit the room given, and every slot past it must still hold the fill
  // value.
  EXPECT_LE(static_cast<size_t>(t), capacity);
  for (size_t k = static_cast<size_t>(t); k < capacity; ++k) EXPECT_EQ(p.index[k], 0xDEADBEEF);
  p.index.resize(static_cast<size_t>(t));
  return p;
}

// These are the lists for a 3-by-2 grid with radius 1, pixels numbered down columns (p = row +
// 3*col). Pixel 0 at row 0, column 0 reaches rows 0-1 of columns 0-1, giving 0, 1, 3, 4. Pixel 1
// in the middle row reaches all six pixels. So the starts run 0, 4, 10, 14, 18, 24, 28.
const List kExampleIndex = {0, 1, 3, 4, 0, 1, 2, 3, 4, 5, 1, 2, 4, 5,
                            0, 1, 3, 4, 0, 1, 2, 3, 4, 5, 1, 2, 4, 5};
const List kExampleStart = {0, 4, 10, 14, 18, 24, 28};

}  // namespace

TEST(BoxreachKernel, ThreeByTwoGridWithAndWithoutMasks) {
  // A room of 36 (6 by 6) is the most any pixel list can need on this grid.
  Pattern plain = runKernel(1, 1, 3, 2, nullptr, nullptr, 36);
  EXPECT_EQ(plain.index, kExampleIndex);
  EXPECT_EQ(plain.start, kExampleStart);

  // samp2 zero at pixel 1 removes pixel 1 from every list. Pixel 0's list shrinks to 0, 3, 4,
  // giving the first start step of 3.
  std::vector<double> samp2 = {1, 0, 1, 1, 1, 1};
  Pattern admitted = runKernel(1, 1, 3, 2, nullptr, &samp2, 30);
  EXPECT_EQ(admitted.index,
            (List{0, 3, 4, 0, 2, 3, 4, 5, 2, 4, 5, 0, 3, 4, 0, 2, 3, 4, 5, 2, 4, 5}));
  EXPECT_EQ(admitted.start, (List{0, 3, 8, 11, 14, 19, 22}));

  // samp1 zero at pixel 4 empties that pixel's own list, so start[4] = start[5] = 18. The first 18
  // entries are unchanged, and pixel 5's list 1, 2, 4, 5 follows directly.
  std::vector<double> samp1 = {1, 1, 1, 1, 0, 1};
  Pattern active = runKernel(1, 1, 3, 2, &samp1, nullptr, 36);
  EXPECT_EQ(active.start, (List{0, 4, 10, 14, 18, 18, 22}));
  List expected(kExampleIndex.begin(), kExampleIndex.begin() + 18);
  expected.insert(expected.end(), {1, 2, 4, 5});
  EXPECT_EQ(active.index, expected);
}

TEST(BoxreachKernel, UnequalRadii) {
  // Radii 2 (rows) and 1 (columns) on a 4-by-3 grid give 98 entries, within the 144 (12 by 12)
  // room.
  Pattern p = runKernel(2, 1, 4, 3, nullptr, nullptr, 144);
  EXPECT_EQ(p.index.size(), 98u);
  EXPECT_EQ(p.start, (List{0, 6, 14, 22, 28, 37, 49, 61, 70, 76, 84, 92, 98}));
  EXPECT_EQ(p.index, reference(2, 1, 4, 3, nullptr, nullptr).index);
}

TEST(BoxreachKernel, WindowCoveringTheGridListsEveryPixel) {
  // Each radius reaches the whole 5-by-3 grid, so each of the 15 pixels lists all 15 (start[p] =
  // 15p). The int32 maximum checks that the window size does not overflow.
  for (int radius : {4, 5, 1000, std::numeric_limits<int32_t>::max()}) {
    Pattern p = runKernel(radius, radius, 5, 3, nullptr, nullptr, 225);
    ASSERT_EQ(p.index.size(), 225u);
    for (uint32_t pix = 0; pix <= 15; ++pix) EXPECT_EQ(p.start[pix], pix * 15);
  }
}

TEST(BoxreachKernel, MatchesTheDefinitionOnMaskedGrids) {
  // Masks with zeros, NaN and other non-zero values, over several shapes and radii.
  for (int m : {1, 2, 5, 7}) {
    for (int n : {1, 3, 6}) {
      std::vector<double> s1(static_cast<size_t>(m * n)), s2(s1.size());
      for (size_t k = 0; k < s1.size(); ++k) {
        // s1 has zeros where k % 3 == 1 and NaN where k % 5 == 0 otherwise. s2 has zeros where k %
        // 4 == 2 and -0.5 where k % 7 == 3. Every non-zero value, NaN included, counts as set.
        s1[k] = (k % 3 == 1) ? 0.0 : (k % 5 == 0 ? kNaN : 1.0);
        s2[k] = (k % 4 == 2) ? 0.0 : (k % 7 == 3 ? -0.5 : 1.0);
      }
      for (auto [a, b] : {std::pair{1, 1}, {2, 1}, {1, 3}, {9, 9}}) {
        // P squared is the most any grid can list, so the kernel always has room.
        const size_t cap = static_cast<size_t>(m * n * m * n);
        // Bit 0 of masks selects s1 and bit 1 selects s2, so all four combinations of present and
        // absent masks run.
        for (int masks = 0; masks < 4; ++masks) {
          const auto* p1 = (masks & 1) ? &s1 : nullptr;
          const auto* p2 = (masks & 2) ? &s2 : nullptr;
          Pattern want = reference(a, b, m, n, p1, p2);
          Pattern got = runKernel(a, b, m, n, p1, p2, cap);
          EXPECT_EQ(got.index, want.index) << m << "x" << n << " r " << a << "," << b;
          EXPECT_EQ(got.start, want.start) << m << "x" << n << " r " << a << "," << b;
        }
      }
    }
  }
}

// The list lengths counted without listing, for every range of columns, and the room the
// capacity bound leaves, against the lists themselves on masked grids.
TEST(BoxreachKernel, ListLengthsAndCapacityHoldTheLists) {
  for (int m : {1, 4, 7}) {
    for (int n : {1, 3, 6}) {
      const size_t pixels = static_cast<size_t>(m * n);
      std::vector<double> s1(pixels), s2(pixels);
      for (size_t k = 0; k < pixels; ++k) {
        s1[k] = (k % 3 == 1) ? 0.0 : (k % 5 == 0 ? kNaN : 2.0);
        s2[k] = (k % 4 == 2) ? 0.0 : (k % 7 == 3 ? kNaN : -1.0);
      }
      for (auto [a, b] : {std::pair{1, 1}, {2, 1}, {1, 3}, {9, 9}}) {
        for (int masks = 0; masks < 4; ++masks) {
          const double* p1 = (masks & 1) ? s1.data() : nullptr;
          const double* p2 = (masks & 2) ? s2.data() : nullptr;
          const support::PairLists want = support::boxreachLists(a, b, m, n, p1, p2);
          // The reference's last start is the total entry count, which the capacity bound must
          // reach.
          const int64_t total = want.start.back();
          EXPECT_GE(boxreachPairCapacity(a, b, m * n, p1, p2), total);
          // Every range of columns is tried, empty ones (first == stop) included, whose lengths
          // array has size 0.
          for (int first = 0; first <= n; ++first) {
            for (int stop = first; stop <= n; ++stop) {
              List lengths(static_cast<size_t>((stop - first) * m), 0xDEADBEEF);
              const int64_t sum =
                  boxreachListLengths(a, b, m, n, first, stop, p1, p2, lengths.data());
              List expected;
              for (int p = first * m; p < stop * m; ++p)
                expected.push_back(want.start[size_t(p) + 1] - want.start[size_t(p)]);
              EXPECT_EQ(lengths, expected) << m << "x" << n << " columns " << first << "-" << stop;
              // The returned sum must equal the span of the range in the reference starts.
              EXPECT_EQ(sum, int64_t(want.start[size_t(stop * m)] - want.start[size_t(first * m)]));
            }
          }
        }
      }
    }
  }
}

// The lists of some columns alone: the kernel's own entries with their pixel numbers, starts
// from 0, and with one entry less room than they need, -1 and nothing written beyond the room.
TEST(BoxreachKernel, ListsOfSomeColumnsWithinTheirRoom) {
  for (int m : {1, 5}) {
    for (int n : {1, 4, 7}) {
      const size_t pixels = static_cast<size_t>(m * n);
      std::vector<double> s1(pixels), s2(pixels);
      for (size_t k = 0; k < pixels; ++k) {
        s1[k] = (k % 3 == 1) ? 0.0 : 1.0;
        s2[k] = (k % 4 == 2) ? 0.0 : (k % 7 == 3 ? kNaN : -1.0);
      }
      for (auto [a, b] : {std::pair{1, 1}, {2, 1}, {1, 3}}) {
        for (int masks = 0; masks < 4; ++masks) {
          const double* p1 = (masks & 1) ? s1.data() : nullptr;
          const double* p2 = (masks & 2) ? s2.data() : nullptr;
          const support::PairLists want = support::boxreachLists(a, b, m, n, p1, p2);
          for (int first = 0; first <= n; ++first) {
            for (int stop = first; stop <= n; ++stop) {
              // from and to mark the part of the reference index that the columns [first, stop)
              // cover.
              const uint32_t from = want.start[size_t(first * m)],
                             to = want.start[size_t(stop * m)];
              const int64_t entries = to - from;
              // Eight spare slots with the fill value catch writes past the room.
              List index(static_cast<size_t>(entries) + 8, 0xDEADBEEF);
              List start(static_cast<size_t>((stop - first) * m + 1), 0xDEADBEEF);
              // With room for exactly the entries, the kernel returns their count and writes only
              // its own slice.
              EXPECT_EQ(boxreachKernelLines(a, b, m, n, first, stop, p1, p2, index.data(),
                                            start.data(), entries),
                        entries);
              EXPECT_EQ(List(index.begin(), index.begin() + entries),
                        List(want.index.begin() + from, want.index.begin() + to));
              // Starts are relative to the range, so each reference start is shifted down by from.
              for (size_t k = 0; k < start.size(); ++k)
                EXPECT_EQ(start[k], want.start[size_t(first * m) + k] - from);
              // A range with no entries cannot be given one less room, so the short-room check is
              // skipped.
              if (entries == 0) continue;
              index.assign(index.size(), 0xDEADBEEF);
              // With one slot too few the kernel returns -1, and the loop below checks that the
              // slot past the room and all after it still hold the fill value.
              EXPECT_EQ(boxreachKernelLines(a, b, m, n, first, stop, p1, p2, index.data(),
                                            start.data(), entries - 1),
                        -1);
              for (size_t k = static_cast<size_t>(entries) - 1; k < index.size(); ++k)
                EXPECT_EQ(index[k], 0xDEADBEEF)
                    << m << "x" << n << " columns " << first << "-" << stop;
            }
          }
        }
      }
    }
  }
}

// The bound is exact where it can be: an unmasked window as large as the grid, and no admitted
// pixel at all.
TEST(BoxreachKernel, CapacityBounds) {
  // 15 pixels whose windows cover the grid give 15 * 15 = 225; 100 pixels with radius 1 (window 9)
  // give 900.
  EXPECT_EQ(boxreachPairCapacity(5, 5, 15, nullptr, nullptr), 225);
  EXPECT_EQ(boxreachPairCapacity(1, 1, 100, nullptr, nullptr), 900);
  const std::vector<double> none(6, 0.0), two = {0, 1, 0, 0, 1, 0};
  // With no admitted pixel, or no active pixel, the bound is 0.
  EXPECT_EQ(boxreachPairCapacity(1, 1, 6, nullptr, none.data()), 0);
  EXPECT_EQ(boxreachPairCapacity(1, 1, 6, none.data(), nullptr), 0);
  // Two active pixels, each listing at most the two admitted ones; two admitted pixels, each in
  // at most six windows (the window bound).
  EXPECT_EQ(boxreachPairCapacity(1, 1, 6, two.data(), two.data()), 4);
  // Radii of 2^31 - 1 and a grid of 2^31 - 2 pixels: no overflow, every pixel lists every pixel.
  const int32_t big = std::numeric_limits<int32_t>::max();
  // (2^31 - 2)^2 is about 4.6e18, which fits int64; the product must not be formed in 32 bits.
  EXPECT_EQ(boxreachPairCapacity(big, big, int64_t(big) - 1, nullptr, nullptr),
            (int64_t(big) - 1) * (int64_t(big) - 1));
}

// A grid without rows has no lists, however many columns: nothing is visited.
TEST(BoxreachKernel, NoRowsNoLengths) {
  const int32_t big = std::numeric_limits<int32_t>::max();
  // With zero rows the lengths array is never written, so null is passed for it.
  EXPECT_EQ(boxreachListLengths(1, 1, 0, big, 0, big, nullptr, nullptr, nullptr), 0);
}

TEST(BoxreachKernel, NoPixels) {
  // Zero pixels still have one start entry, which the kernel sets to 0 over the 99 placed there.
  uint32_t start = 99;
  EXPECT_EQ(boxreachKernel(1, 1, 0, 0, nullptr, nullptr, nullptr, &start), 0);
  EXPECT_EQ(start, 0u);
}

// The gateway tests run through the host layer of HostTest.
class BoxreachGateway : public HostTest {};

TEST_F(BoxreachGateway, ThreeByTwoGrid) {
  // Radius 1 and a size of [3 2] are the kernel example above, so the outputs must equal its
  // lists.
  auto r = callModule(2, {makeScalar(1), makeRow({3, 2})});
  ASSERT_TRUE(succeeds(r));
  EXPECT_EQ(uint32Of(r.out[0]), kExampleIndex);
  EXPECT_EQ(uint32Of(r.out[1]), kExampleStart);
  // The index comes back as a 28-by-1 column, exactly the entry count.
  EXPECT_EQ(mxGetM(r.out[0]), 28u);
  EXPECT_EQ(mxGetN(r.out[0]), 1u);
  EXPECT_EQ(mxGetClassID(r.out[0]), mxUINT32_CLASS);
  EXPECT_EQ(mxGetClassID(r.out[1]), mxUINT32_CLASS);
  // Created at 36 entries, shrunk to 28 entries of 4 bytes.
  EXPECT_EQ(hostlayer::lastReallocBytes(), 112);
}

TEST_F(BoxreachGateway, SizesRadiiAndMasks) {
  struct Case {
    const char* name;
    std::vector<const mxArray*> in;
    List start;
  };
  // These are the starts of a 3-by-3 grid with radius 1, the grid that a scalar size 3 gives.
  const List s3x3 = {0, 4, 10, 14, 20, 29, 35, 39, 45, 49};
  // When the second input is a size row or scalar, its values are truncated. When it is an empty
  // or 3-by-2 matrix, the matrix's own shape is the grid and it serves as samp1. Only the first
  // two values of r are used.
  const std::vector<Case> cases = {
      {"column size", {makeScalar(1), hostlayer::makeColumn({3, 2})}, kExampleStart},
      {"radius 1.9 acts as 1", {makeScalar(1.9), makeRow({3, 2})}, kExampleStart},
      {"r [1 2 3] acts as [1 2]",
       {makeRow({1, 2, 3}), makeRow({2, 3})},
       {0, 6, 12, 18, 24, 30, 36}},
      {"r [2 1] on a 4-by-3 grid",
       {makeRow({2, 1}), makeRow({4, 3})},
       {0, 6, 14, 22, 28, 37, 49, 61, 70, 76, 84, 92, 98}},
      {"one-element size", {makeScalar(1), makeScalar(3)}, s3x3},
      {"size 3.7 truncates", {makeScalar(1), makeScalar(3.7)}, s3x3},
      {"[1 0] is a size", {makeScalar(1), makeRow({1, 0})}, {0}},
      {"empty samp1", {makeScalar(1), emptyDouble()}, {0}},
      {"0-by-3 mask", {makeScalar(1), emptyDouble(0, 3)}, {0}},
      // No pixels to visit, however many empty columns (found by fuzzing: 2^31 empty steps).
      {"0-by-(2^31 - 1) mask", {makeScalar(1), emptyDouble(0, 2147483647)}, {0}},
      // The window's size must not overflow (found by fuzzing).
      {"radius 2^31 - 1 covers the grid",
       {makeScalar(2147483647), makeRow({5, 3})},
       {0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180, 195, 210, 225}},
      {"radii [2^31 - 1, 1]",
       {makeRow({2147483647, 1}), makeRow({4, 3})},
       {0, 8, 16, 24, 32, 44, 56, 68, 80, 88, 96, 104, 112}},
      {"samp1 mask",
       {makeScalar(1), makeDouble(3, 2, {1, 1, 1, 1, 0, 1})},
       {0, 4, 10, 14, 18, 18, 22}},
      {"NaN in a mask is active",
       {makeScalar(1), makeDouble(3, 2, {1, 1, 1, 1, kNaN, 1})},
       kExampleStart},
      {"samp2",
       {makeScalar(1), makeRow({3, 2}), makeDouble(3, 2, {1, 0, 1, 1, 1, 1})},
       {0, 3, 8, 11, 14, 19, 22}},
      {"samp2 of zeros",
       {makeScalar(1), makeRow({3, 2}), makeDouble(3, 2, {0, 0, 0, 0, 0, 0})},
       {0, 0, 0, 0, 0, 0, 0}},
      {"fourth input: samp2 not read",
       {makeScalar(1), makeRow({3, 2}), makeDouble(3, 2, {0, 0, 0, 0, 0, 0}), makeScalar(kNaN)},
       kExampleStart},
      {"fourth input: third unchecked",
       {makeScalar(1), makeRow({3, 2}), hostlayer::makeTyped<int8_t>(mxINT8_CLASS, 1, 1, {1}),
        emptyDouble()},
       kExampleStart},
  };
  // The counters are cleared so that each case starts from none.
  for (const auto& c : cases) {
    hostlayer::clearCounters();
    auto r = callModule(2, c.in);
    ASSERT_TRUE(succeeds(r)) << c.name;
    EXPECT_EQ(uint32Of(r.out[1]), c.start) << c.name;
    // The index row count must equal the last start, which shows the index was shrunk to its
    // entries.
    EXPECT_EQ(mxGetM(r.out[0]), c.start.back()) << c.name;
  }
}

TEST_F(BoxreachGateway, Samp2WithOtherValuesIsSizedByItsNonzeros) {
  // Halves, negatives and NaN admit their pixels; a running truncated sum would undercount.
  auto r = callModule(
      2, {makeScalar(1), makeRow({3, 2}), makeDouble(3, 2, {0.5, -1, kNaN, 0.25, 0.5, -0.5})});
  // Every value here is non-zero, so every pixel is admitted and the lists are the plain example.
  ASSERT_TRUE(succeeds(r));
  EXPECT_EQ(uint32Of(r.out[0]), kExampleIndex);
  EXPECT_EQ(uint32Of(r.out[1]), kExampleStart);
}

TEST_F(BoxreachGateway, Errors) {
  // This is a 1-by-2 sparse row holding 3 and 2, a valid size apart from being sparse.
  auto sparseRow = [] { return hostlayer::makeSparse(1, 2, {0, 1, 2}, {0, 0}, {3, 2}); };
  // Some cases check order as well as text: r is checked before samp1's type. 65536 * 32768 is
  // 2^31 pixels, and radius 100 on 40000 by 40000 needs far more than 2^31 - 1 entries.
  const std::vector<ErrorCase> cases = {
      {"no inputs", 1, {}, "Two input arguments required"},
      {"one input, three outputs", 3, {makeScalar(1)}, "Two input arguments required"},
      {"three outputs", 3, {makeScalar(1), makeRow({3, 2})}, "Too many output arguments."},
      {"r 0.9", 2, {makeScalar(0.9), makeRow({3, 2})}, "r should be positive"},
      {"r -1", 2, {makeScalar(-1), makeRow({3, 2})}, "r should be positive"},
      {"r [1 0]", 2, {makeRow({1, 0}), makeRow({3, 2})}, "r should be positive"},
      {"r [0; 1]", 2, {hostlayer::makeColumn({0, 1}), makeRow({3, 2})}, "r should be positive"},
      {"r NaN", 2, {makeScalar(kNaN), makeRow({3, 2})}, "r should be positive"},
      {"r Inf", 2, {makeScalar(kInf), makeRow({3, 2})}, "r should be positive"},
      {"r 2^31", 2, {makeScalar(2147483648.0), makeRow({3, 2})}, "r should be positive"},
      {"r before samp1",
       2,
       {makeScalar(0), hostlayer::makeTyped<float>(mxSINGLE_CLASS, 1, 2, {3, 2})},
       "r should be positive"},
      {"empty r", 2, {emptyDouble(), makeRow({3, 2})}, "r should be a nonempty full double array"},
      {"empty 1-by-0 r",
       2,
       {emptyDouble(1, 0), makeRow({3, 2})},
       "r should be a nonempty full double array"},
      {"sparse r", 2, {sparseRow(), makeRow({3, 2})}, "r should be a nonempty full double array"},
      {"int32 r",
       2,
       {hostlayer::makeTyped<int32_t>(mxINT32_CLASS, 1, 1, {1}), makeRow({3, 2})},
       "r should be a nonempty full double array"},
      {"logical samp1",
       2,
       {makeScalar(1), hostlayer::makeLogical(1, 2, {1, 1})},
       "arguments should be double"},
      {"single samp1",
       2,
       {makeScalar(1), hostlayer::makeTyped<float>(mxSINGLE_CLASS, 1, 2, {3, 2})},
       "arguments should be double"},
      {"uint8 mask",
       2,
       {makeScalar(1), hostlayer::makeTyped<uint8_t>(mxUINT8_CLASS, 2, 2, {1, 1, 1, 1})},
       "arguments should be double"},
      {"sparse samp1", 2, {makeScalar(1), sparseRow()}, "samp1 should be a full matrix"},
      {"negative size", 2, {makeScalar(1), makeRow({-3, 2})}, "grid size should be nonnegative"},
      {"NaN size", 2, {makeScalar(1), makeRow({3, kNaN})}, "grid size should be nonnegative"},
      {"P + 1 overflows", 2, {makeScalar(1), makeRow({65536, 32768})}, "grid size too large"},
      {"size over 2^31", 2, {makeScalar(1), makeScalar(3e9)}, "grid size should be nonnegative"},
      {"samp2 P-by-1",
       2,
       {makeScalar(1), makeRow({3, 2}), makeDouble(6, 1, {1, 1, 1, 1, 1, 1})},
       "samp2 should be a double matrix that matches samp1"},
      {"samp2 logical",
       2,
       {makeScalar(1), makeRow({3, 2}), hostlayer::makeLogical(3, 2, {1, 1, 1, 1, 1, 1})},
       "samp2 should be a double matrix that matches samp1"},
      {"samp2 sparse",
       2,
       {makeScalar(1), makeRow({1, 2}), sparseRow()},
       "samp2 should be a full matrix"},
      {"capacity over 2^31 - 1",
       2,
       {makeScalar(100), makeRow({40000, 40000})},
       "Not enough space for the output matrix."},
  };
  expectErrors(cases);
}

// pairIndex is created at the smaller of two bounds: active pixels x min(window, admitted), and
// admitted x window (an admitted pixel lies in at most window lists). Admitted counts every
// entry of samp2 that is not 0, so fractions, negatives and NaN never make it too small.
TEST_F(BoxreachGateway, CapacityIsTheSmallerBound) {
  // Radius 1 gives a window of 9 pixels on this 6-by-5 grid of 30 pixels.
  const int m = 6, n = 5, pixels = m * n;  // radius 1: window 9
  std::vector<double> ones(pixels, 1.0), tenActive(pixels, 0.0), oneActive(pixels, 0.0),
      twoAdmitted(pixels, 0.0), fiveAdmitted(pixels, 0.0), fractional(pixels, 0.0);
  // tenActive sets pixels 0, 3, ..., 27.
  for (int p = 0; p < 10; ++p) tenActive[p * 3] = 1;
  oneActive[14] = 1;
  twoAdmitted[7] = twoAdmitted[22] = 1;
  for (int p : {3, 8, 13, 14, 20}) fiveAdmitted[p] = 1;
  fractional[7] = 0.5;
  fractional[8] = -1;
  fractional[15] = kNaN;
  struct Case {
    const char* name;
    const std::vector<double>* s1;
    const std::vector<double>* s2;
    long long capacity;
  };
  // The smaller bound wins: two admitted give 2 * 9 = 18 < 10 * min(9, 2) = 20, and one active
  // against five admitted gives 1 * 5 = 5 < 5 * 9 = 45. The fractional case has three non-zero
  // entries, giving 27.
  const std::vector<Case> cases = {
      {"no masks", nullptr, nullptr, 30 * 9},
      {"samp2 of ones", nullptr, &ones, 30 * 9},
      {"samp1 mask", &tenActive, nullptr, 10 * 9},
      {"sparse samp2: admitted x window", nullptr, &twoAdmitted, 2 * 9},
      {"both: admitted x window", &tenActive, &twoAdmitted, 2 * 9},
      {"both: active x admitted", &oneActive, &fiveAdmitted, 1 * 5},
      {"fractional, negative and NaN samp2", nullptr, &fractional, 3 * 9},
  };
  for (const auto& c : cases) {
    hostlayer::reset();
    // A given s1 goes in as the second input, so the grid takes its shape; otherwise a size row is
    // passed.
    std::vector<const mxArray*> in = {
        makeScalar(1), c.s1 ? makeDouble(m, n, *c.s1) : makeRow({double(m), double(n)})};
    if (c.s2) in.push_back(makeDouble(m, n, *c.s2));
    auto r = callModule(2, in);
    ASSERT_TRUE(succeeds(r)) << c.name;
    // Exactly two creations are expected, the index first and the start list second.
    ASSERT_EQ(hostlayer::createdCapacities().size(), 2u) << c.name;
    EXPECT_EQ(hostlayer::createdCapacities()[0], c.capacity) << c.name;
    const Pattern want = reference(1, 1, m, n, c.s1, c.s2);
    EXPECT_EQ(uint32Of(r.out[0]), want.index) << c.name;
    EXPECT_EQ(uint32Of(r.out[1]), want.start) << c.name;
    // The final shrink is to 4 bytes per uint32 entry.
    EXPECT_EQ(hostlayer::lastReallocBytes(), 4 * static_cast<long long>(want.index.size()))
        << c.name;
  }
}

TEST_F(BoxreachGateway, BothArraysCreatedButSlotOneWrittenOnlyWhenOffered) {
  // Both arrays are created for every output count. Even 0 requested outputs yields the index in
  // the first slot.
  for (int nOut : {0, 1, 2}) {
    hostlayer::reset();
    auto r = callModule(nOut, {makeScalar(1), makeRow({3, 2})});
    ASSERT_TRUE(succeeds(r)) << nOut;
    EXPECT_EQ(hostlayer::creationCount(), 2) << nOut;
    EXPECT_EQ(uint32Of(r.out[0]), kExampleIndex) << nOut;
    EXPECT_EQ(r.out.size(), nOut == 2 ? 2u : 1u);
  }
}

TEST_F(BoxreachGateway, OutOfMemoryOnEitherCreation) {
  for (int k : {1, 2}) {
    hostlayer::reset();
    // Failing either creation gives the same error, and two creations are still counted when the
    // first one fails.
    hostlayer::failCreation(k);
    auto r = callModule(2, {makeScalar(1), makeRow({3, 2})});
    EXPECT_TRUE(failsWith(r, "Not enough space for the output matrix.")) << k;
    EXPECT_EQ(hostlayer::creationCount(), 2) << k;
  }
}

TEST_F(BoxreachGateway, EmptyResultIsShrunkToNothing) {
  // A samp2 of zeros admits nothing, so the index is shrunk to zero bytes while the starts are all
  // 0.
  auto r = callModule(2, {makeScalar(1), makeRow({3, 2}), makeDouble(3, 2, {0, 0, 0, 0, 0, 0})});
  ASSERT_TRUE(succeeds(r));
  EXPECT_EQ(mxGetM(r.out[0]), 0u);
  EXPECT_EQ(hostlayer::lastReallocBytes(), 0);
  EXPECT_EQ(uint32Of(r.out[1]), (List{0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(BoxreachGateway, RepeatedCallsAgree) {
  // Two identical calls must give identical lists, with no state carried from the first call into
  // the second.
  auto first = callModule(2, {makeScalar(2), makeRow({5, 4})});
  auto second = callModule(2, {makeScalar(2), makeRow({5, 4})});
  ASSERT_TRUE(succeeds(first));
  ASSERT_TRUE(succeeds(second));
  EXPECT_EQ(uint32Of(first.out[0]), uint32Of(second.out[0]));
  EXPECT_EQ(uint32Of(first.out[1]), uint32Of(second.out[1]));
}
