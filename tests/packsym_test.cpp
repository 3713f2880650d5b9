// packsym: the kernel steps on plain arrays and the gateway through the host layer. Results are
// compared bit for bit with (W + W') / 2 worked out entry by entry as Octave's sparse sum does it.
#include "packsym.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "testutil.h"

namespace {

using Indices = std::vector<int64_t>;
using Values = std::vector<double>;

// u32 builds a column vector and i32 a row vector, so the gateway tests feed index lists in both
// shapes.
mxArray* u32(const std::vector<uint32_t>& v) { return makeTyped(mxUINT32_CLASS, v.size(), 1, v); }
mxArray* i32(const std::vector<int32_t>& v) { return makeTyped(mxINT32_CLASS, 1, v.size(), v); }

// Column-compressed lists of a square pattern with its values.
struct Pattern {
  int32_t cols = 0;
  // colStart holds cols + 1 offsets into rowIndex: column j owns rowIndex[colStart[j]] up to but
  // not including rowIndex[colStart[j + 1]], and values is parallel to rowIndex.
  std::vector<uint32_t> rowIndex, colStart;
  Values values;
};

// The result as column-compressed lists.
using Result = support::SparseLists;

// (W + W') / 2 entry by entry (tests/support/reference.h).
Result reference(const Pattern& p) {
  return support::packsymHalfSum(p.cols, p.rowIndex.data(), p.colStart.data(), p.values.data());
}

// Runs the kernel steps as the gateway does, with index type Index for the result. Storage
// beyond what the kernels should touch holds sentinels.
template <class Index>
Result runKernels(const Pattern& p, bool* symmetric = nullptr) {
  const size_t t = p.rowIndex.size();
  // The cursor array gets cols + 1 slots preset to 0xDEAD, so a slot the kernels read before
  // writing shows up as a wrong result.
  std::vector<uint32_t> start(size_t(p.cols) + 1, 0xDEAD), index;
  Values value;
  // Only the cursors go in at first; index and value stay null because a symmetric pattern is
  // packed straight from the input and needs no transposed copy.
  PacksymWork work = {start.data(), nullptr, nullptr};
  // A symmetric pattern keeps exactly its t entries; otherwise packsymTranspose returns the size
  // of the union, which for the example is 6 from 4 input entries.
  int64_t entries = int64_t(t);
  const bool sym = packsymPatternSymmetric(p.cols, p.rowIndex.data(), p.colStart.data(), work);
  if (symmetric) *symmetric = sym;
  if (!sym) {
    // The transposed lists are also preset to sentinels so an unwritten slot cannot pass for a
    // real entry.
    index.assign(t, 0xDEAD);
    value.assign(t, -777.25);
    work.index = index.data();
    work.value = value.data();
    entries = packsymTranspose(p.cols, p.rowIndex.data(), p.colStart.data(), p.values.data(), work);
  }
  // ir and pr get one slot beyond the entry count, preset to 99 and -777.25; the checks below
  // prove the kernel stops at the count it was given.
  std::vector<Index> jc(size_t(p.cols) + 1, Index(99)), ir(size_t(entries) + 1, Index(99));
  Values pr(size_t(entries) + 1, -777.25);
  packsymKernel<Index>(p.cols, p.rowIndex.data(), p.colStart.data(), p.values.data(), work,
                       jc.data(), ir.data(), pr.data());
  EXPECT_EQ(ir.back(), Index(99)) << "wrote beyond the entries";
  EXPECT_EQ(pr.back(), -777.25) << "wrote beyond the entries";
  Result r;
  // Copying every index type into int64_t lets one comparison serve int32, uint32, int64, uint64
  // and mwIndex results alike.
  for (Index x : jc) r.colStart.push_back(int64_t(x));
  for (size_t k = 0; k < size_t(entries); ++k) {
    r.rowIndex.push_back(int64_t(ir[k]));
    r.values.push_back(pr[k]);
  }
  return r;
}

::testing::AssertionResult sameResult(const Result& got, const Result& want) {
  // Structure must match exactly; values are then compared through sameOrBothNaN so that NaN from
  // NaN or Inf - Inf sums still counts as a match.
  if (got.colStart != want.colStart) return ::testing::AssertionFailure() << "column starts";
  if (got.rowIndex != want.rowIndex) return ::testing::AssertionFailure() << "row indices";
  for (size_t k = 0; k < want.values.size(); ++k)
    if (!support::sameOrBothNaN(got.values[k], want.values[k]))
      return ::testing::AssertionFailure()
             << "value " << k << ": " << got.values[k] << ", want " << want.values[k];
  return ::testing::AssertionSuccess();
}

// A random pattern over n columns; symmetric patterns mirror every entry. Values come from a
// pool where sums round, overflow, cancel and meet NaN, -0 and subnormals.
Pattern randomPattern(std::mt19937& rng, int32_t n, double density, bool symmetric) {
  // Sixteen values, matching the rng() % 16 pick below; they include the largest double, the
  // smallest subnormal and both signed zeros.
  const double pool[] = {
      kNaN,   kInf, -kInf, -0.0,      0.0,        DBL_MAX, -DBL_MAX, 4.9406564584124654e-324,
      1e-310, 0.1,  0.2,   1.0 / 3.0, -1.0 / 3.0, 1,       3,        -1e16};
  std::uniform_real_distribution<double> u(0, 1);
  // on[j][i] marks row i of column j, so columns are filled in ascending row order later.
  std::vector<std::vector<bool>> on(size_t(n), std::vector<bool>(size_t(n), false));
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = symmetric ? j : 0; i < n; ++i)
      if (u(rng) < density) on[j][i] = on[symmetric ? i : j][symmetric ? j : i] = true;
  Pattern p;
  p.cols = n;
  p.colStart.push_back(0);
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i)
      if (on[j][i]) {
        p.rowIndex.push_back(uint32_t(i));
        // Mirrored entries get independent values, so even symmetric patterns make the kernel
        // average two different numbers; about 30 percent come from the pool, the rest are uniform
        // in [-1, 3).
        p.values.push_back(u(rng) < 0.3 ? pool[rng() % 16] : u(rng) * 4 - 1);
      }
    p.colStart.push_back(uint32_t(p.rowIndex.size()));
  }
  return p;
}

// Window pairs of an m-by-n grid, as boxreach lists them without masks.
Pattern windowPattern(int32_t m, int32_t n, int32_t radius) {
  Pattern p;
  // Column i + m * j pairs with every cell in a square of the given radius around (i, j); the
  // relation is symmetric, and because jj is the outer loop the rows ii + m * jj ascend.
  p.cols = m * n;
  p.colStart.push_back(0);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < m; ++i) {
      for (int32_t jj = std::max(0, j - radius); jj <= std::min(n - 1, j + radius); ++jj)
        for (int32_t ii = std::max(0, i - radius); ii <= std::min(m - 1, i + radius); ++ii) {
          p.rowIndex.push_back(uint32_t(ii + m * jj));
          // Values depend only on the running entry count k, so the pattern is repeatable; the
          // first entry, k = 1, gets 0.07.
          p.values.push_back(0.01 * double((7 * p.rowIndex.size()) % 101));
        }
      p.colStart.push_back(uint32_t(p.rowIndex.size()));
    }
  return p;
}

// The 3-by-3 example: W = [0.5 0 0; 0 0 2; 1.5 0 3], whose pattern is not symmetric.
Pattern example() {
  Pattern p;
  p.cols = 3;
  // Column 0 holds rows 0 and 2, column 1 is empty, and column 2 holds rows 1 and 2.
  p.rowIndex = {0, 2, 1, 2};
  p.colStart = {0, 2, 2, 4};
  p.values = {0.5, 1.5, 2, 3};
  return p;
}
// (W + W') / 2 = [0.5 0 0.75; 0 0 1; 0.75 1 3].
const Result kExampleResult = {{0, 2, 3, 6}, {0, 2, 2, 0, 1, 2}, {0.5, 0.75, 1, 0.75, 1, 3}};

}  // namespace

// The same lists must come out whatever index type the result is written in.
TEST(PacksymKernel, ExampleInEveryIndexType) {
  EXPECT_TRUE(sameResult(runKernels<int32_t>(example()), kExampleResult));
  EXPECT_TRUE(sameResult(runKernels<int64_t>(example()), kExampleResult));
  EXPECT_TRUE(sameResult(runKernels<uint32_t>(example()), kExampleResult));
  EXPECT_TRUE(sameResult(runKernels<uint64_t>(example()), kExampleResult));
  EXPECT_TRUE(sameResult(runKernels<mwIndex>(example()), kExampleResult));
}

TEST(PacksymKernel, RandomPatternsMatchTheSumEntryByEntry) {
  std::mt19937 rng(14);
  for (int trial = 0; trial < 300; ++trial) {
    const bool symmetric = trial % 2 == 0;
    // n runs from 0 to 12, so empty and one-column patterns are covered; density runs from 0.15 to
    // 0.75.
    const int32_t n = int32_t(rng() % 13);
    const double density = (trial % 5 + 1) * 0.15;
    const Pattern p = randomPattern(rng, n, density, symmetric);
    bool found = false;
    const Result got = runKernels<mwIndex>(p, &found);
    EXPECT_TRUE(sameResult(got, reference(p))) << "trial " << trial;
    // A symmetric pattern is recognised and kept exactly; an asymmetric one is not taken for one.
    const bool isSymmetric = reference(p).rowIndex.size() == p.rowIndex.size();
    EXPECT_EQ(found, isSymmetric) << "trial " << trial;
    if (symmetric) {
      EXPECT_TRUE(found) << "trial " << trial;
    }
    // A narrow signed and a wide unsigned index type must give the same lists.
    EXPECT_TRUE(sameResult(runKernels<int32_t>(p), runKernels<uint64_t>(p))) << "trial " << trial;
  }
}

TEST(PacksymKernel, WindowPatternIsKeptAndEveryValueIsTheMeanOfAPairAndItsReverse) {
  // 7 by 5 cells with radius 2 give 35 columns whose windows are clipped at the grid edges.
  const Pattern p = windowPattern(7, 5, 2);
  bool symmetric = false;
  const Result got = runKernels<mwIndex>(p, &symmetric);
  EXPECT_TRUE(symmetric);
  // A symmetric pattern comes back with its row indices and column starts unchanged.
  EXPECT_EQ(got.rowIndex, Indices(p.rowIndex.begin(), p.rowIndex.end()));
  EXPECT_EQ(got.colStart, Indices(p.colStart.begin(), p.colStart.end()));
  EXPECT_TRUE(sameResult(got, reference(p)));
  // And the result is symmetric bit for bit: S(i, j) and S(j, i) hold the same value.
  std::map<std::pair<int64_t, int64_t>, double> at;
  for (int64_t j = 0; j < p.cols; ++j)
    for (int64_t k = got.colStart[j]; k < got.colStart[j + 1]; ++k)
      at[{got.rowIndex[k], j}] = got.values[k];
  for (const auto& [ij, v] : at)
    EXPECT_TRUE(support::sameOrBothNaN(v, at[{ij.second, ij.first}]))
        << ij.first << " " << ij.second;
}

TEST(PacksymKernel, AlmostSymmetricPatternsAreNotTakenForSymmetric) {
  // Each breaks the symmetry of {(0,0), (1,0), (0,1), (1,1)} once: an entry without its mirror,
  // a mirror in another row of the right column, a column that receives more than it holds.
  const struct {
    const char* name;
    std::vector<uint32_t> rowIndex, colStart;
  } cases[] = {
      {"(1,0) without (0,1)", {0, 1, 1}, {0, 2, 3}},
      {"(0,1) without (1,0)", {0, 0, 1}, {0, 1, 3}},
      {"mirror in another row", {0, 2, 0, 2, 1}, {0, 2, 4, 5}},
      {"column 0 overfull", {0, 0, 1}, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    Pattern p;
    p.cols = int32_t(c.colStart.size() - 1);
    p.rowIndex = c.rowIndex;
    p.colStart = c.colStart;
    p.values = Values(c.rowIndex.size(), 1.0);
    // The pattern must pass the fault check first, otherwise a false symmetry result could come
    // from a malformed pattern.
    ASSERT_EQ(packsymPatternFault(p.cols, p.rowIndex.data(), p.colStart.data(),
                                  int64_t(p.rowIndex.size())),
              kPackPatternSound)
        << c.name;
    // symmetric starts true, so the test fails if the kernel run leaves it unchanged.
    bool symmetric = true;
    const Result got = runKernels<mwIndex>(p, &symmetric);
    EXPECT_FALSE(symmetric) << c.name;
    EXPECT_TRUE(sameResult(got, reference(p))) << c.name;
  }
}

TEST(PacksymKernel, SpecialSums) {
  // Where the sum rounds before the halving: DBL_MAX + DBL_MAX is Inf, not DBL_MAX; a diagonal
  // entry is its own mirror; 0.1 + 0.2 rounds up; the smallest subnormal halves to +0; a -0
  // without its mirror becomes +0 (-0 + 0).
  Pattern p;
  p.cols = 3;
  p.rowIndex = {0, 1, 2, 0, 2, 1};
  p.colStart = {0, 3, 5, 6};
  // Column 0 holds rows 0, 1 and 2, column 1 holds rows 0 and 2, and column 2 holds row 1.
  p.values = {DBL_MAX, 0.1, -0.0, 0.2, 4.9406564584124654e-324, -0.0};
  const Result got = runKernels<mwIndex>(p);
  // W(2,0) has no mirror, so column 2 gains row 0.
  EXPECT_EQ(got.colStart, (Indices{0, 3, 5, 7}));
  // W(2,1), the subnormal, meets its mirror W(1,2) = -0, and the sum stays the subnormal, whose
  // half rounds to 0; W(1,2) gets the same half.
  EXPECT_EQ(got.rowIndex, (Indices{0, 1, 2, 0, 2, 0, 1}));
  const double mean = (0.1 + 0.2) / 2;
  // The test depends on 0.1 + 0.2 rounding before the halving, so it stops if that mean were to
  // equal 0.15.
  ASSERT_NE(mean, 0.15);
  const Values want = {kInf, mean, 0.0, mean, 0.0, 0.0, 0.0};
  for (size_t k = 0; k < want.size(); ++k)
    EXPECT_TRUE(support::sameOrBothNaN(got.values[k], want[k])) << k;
  EXPECT_TRUE(sameResult(got, reference(p)));
}

// The column count is taken as colStart.size() - 1 and the entry count as rowIndex.size(), the
// same way the gateway derives them.
TEST(PacksymKernel, PatternFaults) {
  const struct {
    const char* name;
    std::vector<uint32_t> rowIndex, colStart;
    int fault;
  } cases[] = {
      {"sound", {0, 2, 1, 2}, {0, 2, 2, 4}, kPackPatternSound},
      {"no entries", {}, {0, 0, 0}, kPackPatternSound},
      {"starts begin at 1", {0, 2, 1, 2}, {1, 2, 2, 4}, kPackStartsBroken},
      {"starts decrease", {0, 2, 1, 2}, {0, 3, 2, 4}, kPackStartsBroken},
      {"starts end short", {0, 2, 1, 2}, {0, 2, 2, 3}, kPackStartsBroken},
      {"negative int32 start", {0, 2, 1, 2}, {0, 0xFFFFFFFFu, 2, 4}, kPackStartsBroken},
      {"row equal to the column count", {0, 3, 1, 2}, {0, 2, 2, 4}, kPackRowOutOfRange},
      {"negative int32 row", {0, 2, 0x80000000u, 2}, {0, 2, 2, 4}, kPackRowOutOfRange},
      {"rows descend", {2, 0, 1, 2}, {0, 2, 2, 4}, kPackRowsNotAscending},
      {"row repeated", {0, 0, 1, 2}, {0, 2, 2, 4}, kPackRowsNotAscending},
  };
  for (const auto& c : cases)
    EXPECT_EQ(packsymPatternFault(int32_t(c.colStart.size() - 1), c.rowIndex.data(),
                                  c.colStart.data(), int64_t(c.rowIndex.size())),
              c.fault)
        << c.name;
}

class PacksymGateway : public HostTest {
 protected:
  // The gateway gives back every block of temporary storage, whatever the outcome.
  void TearDown() override {
    // Checked after every gateway test, including the ones that end in an error.
    EXPECT_EQ(hostlayer::liveTemporaries(), 0);
    HostTest::TearDown();
  }
};

TEST_F(PacksymGateway, ExampleAndItsForms) {
  const Values values = {0.5, 1.5, 2, 3};
  const struct {
    const char* name;
    std::vector<const mxArray*> in;
  } cases[] = {
      {"uint32 lists", {u32({0, 2, 1, 2}), u32({0, 2, 2, 4}), makeRow(values)}},
      {"int32 lists, other shapes",
       {i32({0, 2, 1, 2}), makeTyped<int32_t>(mxINT32_CLASS, 2, 2, {0, 2, 2, 4}),
        makeDouble(2, 2, values)}},
      {"int32 rows, uint32 starts", {i32({0, 2, 1, 2}), u32({0, 2, 2, 4}), makeRow(values)}},
  };
  for (const auto& c : cases) {
    hostlayer::clearCounters();
    auto r = callModule(1, c.in);
    ASSERT_TRUE(succeeds(r)) << c.name;
    const mxArray* s = r.out[0];
    EXPECT_TRUE(mxIsSparse(s) && mxIsDouble(s) && !mxIsComplex(s)) << c.name;
    EXPECT_EQ(mxGetM(s), 3u) << c.name;
    EXPECT_EQ(mxGetN(s), 3u) << c.name;
    // The output has room for exactly the 6 union entries, no spare capacity.
    EXPECT_EQ(int64_t(mxGetNzmax(s)), 6) << c.name;
    EXPECT_EQ(jcOf(s), kExampleResult.colStart) << c.name;
    EXPECT_EQ(irOf(s), kExampleResult.rowIndex) << c.name;
    EXPECT_EQ(realOf(s), kExampleResult.values) << c.name;
    // The cursors, the transposed pattern with its values, and S.
    EXPECT_EQ(hostlayer::creationCount(), 4) << c.name;
  }
}

TEST_F(PacksymGateway, SymmetricPatternKeptWithItsCapacity) {
  const Pattern p = windowPattern(4, 3, 1);
  auto r = callModule(1, {makeTyped(mxUINT32_CLASS, p.rowIndex.size(), 1, p.rowIndex),
                          makeTyped(mxUINT32_CLASS, p.colStart.size(), 1, p.colStart),
                          hostlayer::makeColumn(p.values)});
  ASSERT_TRUE(succeeds(r));
  const mxArray* s = r.out[0];
  // 4 by 3 cells give 12 columns, so S is 12 by 12.
  EXPECT_EQ(mxGetM(s), 12u);
  // For a symmetric pattern the capacity equals the input entry count.
  EXPECT_EQ(int64_t(mxGetNzmax(s)), int64_t(p.rowIndex.size()));
  EXPECT_EQ(irOf(s), Indices(p.rowIndex.begin(), p.rowIndex.end()));
  EXPECT_EQ(jcOf(s), Indices(p.colStart.begin(), p.colStart.end()));
  const Values pr = realOf(s);
  const Result want = reference(p);
  for (size_t k = 0; k < pr.size(); ++k)
    EXPECT_TRUE(support::sameOrBothNaN(pr[k], want.values[k])) << k;
  // Only the cursors besides S.
  EXPECT_EQ(hostlayer::creationCount(), 2);
}

TEST_F(PacksymGateway, ZerosAreKeptInTheUnion) {
  // W(1,0) = 1 and W(0,1) = -1 cancel; W(2,2) = 0 is stored; all stay stored in S.
  auto r = callModule(1, {u32({1, 0, 2}), u32({0, 1, 2, 3}), makeRow({1, -1, 0})});
  ASSERT_TRUE(succeeds(r));
  EXPECT_EQ(jcOf(r.out[0]), (Indices{0, 1, 2, 3}));
  EXPECT_EQ(irOf(r.out[0]), (Indices{1, 0, 2}));
  EXPECT_EQ(realOf(r.out[0]), (Values{0, 0, 0}));
}

TEST_F(PacksymGateway, NoEntriesAndNoColumns) {
  const struct {
    const char* name;
    std::vector<const mxArray*> in;
    size_t n;
  } cases[] = {
      {"one column start: 0-by-0", {u32({}), u32({0}), emptyDouble()}, 0},
      {"three columns, no entries", {u32({}), u32({0, 0, 0, 0}), emptyDouble(0, 1)}, 3},
      {"int32 empties", {i32({}), i32({0, 0}), emptyDouble(1, 0)}, 1},
  };
  for (const auto& c : cases) {
    auto r = callModule(1, c.in);
    ASSERT_TRUE(succeeds(r)) << c.name;
    EXPECT_EQ(mxGetM(r.out[0]), c.n) << c.name;
    EXPECT_EQ(mxGetN(r.out[0]), c.n) << c.name;
    EXPECT_EQ(jcOf(r.out[0]), Indices(c.n + 1, 0)) << c.name;
  }
}

TEST_F(PacksymGateway, ZeroOutputsStillFillSlotZeroAndCallsAgree) {
  const Pattern p = example();
  // With no outputs requested the result still lands in slot 0; each call creates its own array,
  // so the two pointers differ while their contents agree.
  auto first = callModule(0, {u32(p.rowIndex), u32(p.colStart), makeRow(p.values)});
  auto second = callModule(1, {u32(p.rowIndex), u32(p.colStart), makeRow(p.values)});
  ASSERT_TRUE(succeeds(first));
  ASSERT_TRUE(succeeds(second));
  ASSERT_NE(first.out[0], nullptr);
  EXPECT_NE(first.out[0], second.out[0]);
  EXPECT_EQ(realOf(first.out[0]), realOf(second.out[0]));
  EXPECT_EQ(irOf(first.out[0]), irOf(second.out[0]));
}

TEST_F(PacksymGateway, ErrorsInOrder) {
  const char* const threeInputs = "Three input arguments required";
  const char* const tooMany = "Too many output arguments.";
  const char* const rowsClass = "row indices should be a full int32 or uint32 array";
  const char* const startsClass = "column starts should be a full int32 or uint32 array";
  const char* const valuesClass = "values should be a full real double array";
  const char* const noStart = "column starts should hold at least one entry";
  const char* const mismatch = "index and value dimension mismatch";
  const char* const startsBroken =
      "column starts should begin at 0, never decrease and end at the number of row indices";
  const char* const rowRange = "row indices should lie between 0 and the number of columns minus 1";
  const char* const rowOrder = "row indices should ascend within each column";
  auto rows = [] { return u32({0, 2, 1, 2}); };
  auto starts = [] { return u32({0, 2, 2, 4}); };
  auto values = [] { return makeRow({0.5, 1.5, 2, 3}); };
  auto sparseRow = [] {
    return hostlayer::makeSparse(1, 4, {0, 1, 2, 3, 4}, {0, 0, 0, 0}, {0, 2, 1, 2});
  };
  // Checks run in the order listed: input count, output count, row class, start class, value
  // class, at least one start, row and value counts, start sequence, row range, row order; each
  // mixed case fails two checks to show which one comes first.
  const std::vector<ErrorCase> cases = {
      {"no inputs", 1, {}, threeInputs},
      {"two inputs, two outputs", 2, {rows(), starts()}, threeInputs},
      {"four inputs", 1, {rows(), starts(), values(), makeScalar(3)}, threeInputs},
      {"two outputs", 2, {rows(), starts(), values()}, tooMany},
      {"double row indices", 1, {makeRow({0, 2, 1, 2}), starts(), values()}, rowsClass},
      {"uint64 row indices",
       1,
       {makeTyped<uint64_t>(mxUINT64_CLASS, 1, 4, {0, 2, 1, 2}), starts(), values()},
       rowsClass},
      {"sparse row indices", 1, {sparseRow(), starts(), values()}, rowsClass},
      {"row class first", 1, {makeRow({0}), makeRow({0}), u32({1})}, rowsClass},
      {"double column starts", 1, {rows(), makeRow({0, 2, 2, 4}), values()}, startsClass},
      {"int16 column starts",
       1,
       {rows(), makeTyped<int16_t>(mxINT16_CLASS, 1, 4, {0, 2, 2, 4}), values()},
       startsClass},
      {"start class before value class", 1, {rows(), makeRow({0}), u32({1})}, startsClass},
      {"single values",
       1,
       {rows(), starts(), makeTyped<float>(mxSINGLE_CLASS, 1, 4, {1, 2, 3, 4})},
       valuesClass},
      {"complex values",
       1,
       {rows(), starts(), makeDouble(1, 4, {1, 2, 3, 4}, {1, 1, 1, 1})},
       valuesClass},
      {"sparse values", 1, {rows(), starts(), sparseRow()}, valuesClass},
      {"value class before counts", 1, {rows(), u32({}), u32({1})}, valuesClass},
      {"no column starts", 1, {rows(), u32({}), values()}, noStart},
      {"no column starts before the value count", 1, {rows(), u32({}), makeRow({1})}, noStart},
      {"four rows, three values", 1, {rows(), starts(), makeRow({1, 2, 3})}, mismatch},
      {"no rows, one value", 1, {u32({}), u32({0}), makeScalar(1)}, mismatch},
      {"count before contents", 1, {rows(), u32({7, 7}), makeRow({1})}, mismatch},
      {"starts begin at 1", 1, {rows(), u32({1, 2, 2, 4}), values()}, startsBroken},
      {"starts decrease", 1, {rows(), u32({0, 3, 2, 4}), values()}, startsBroken},
      {"starts end short", 1, {rows(), u32({0, 2, 2, 3}), values()}, startsBroken},
      {"starts end beyond", 1, {rows(), u32({0, 2, 2, 5}), values()}, startsBroken},
      {"negative int32 start", 1, {rows(), i32({0, -1, 2, 4}), values()}, startsBroken},
      {"one start that is not 0", 1, {u32({}), u32({1}), emptyDouble()}, startsBroken},
      {"starts before rows", 1, {u32({9, 9, 9, 9}), u32({0, 3, 2, 4}), values()}, startsBroken},
      {"row equal to the column count", 1, {u32({0, 3, 1, 2}), starts(), values()}, rowRange},
      {"row 2^32 - 1", 1, {u32({0, 2, 1, 4294967295u}), starts(), values()}, rowRange},
      {"negative int32 row", 1, {i32({0, 2, -1, 2}), starts(), values()}, rowRange},
      {"rows descend", 1, {u32({2, 0, 1, 2}), starts(), values()}, rowOrder},
      {"row repeated", 1, {u32({0, 2, 2, 2}), starts(), values()}, rowOrder},
      {"first fault in entry order", 1, {u32({2, 0, 1, 9}), starts(), values()}, rowOrder},
  };
  expectErrors(cases);
}

TEST_F(PacksymGateway, OutOfMemoryAtEveryRequest) {
  const char* const work = "Not enough memory for temporary storage";
  const char* const output = "Not enough memory for the output matrix";
  const Pattern asym = example(), sym = windowPattern(3, 2, 1);
  // Requests in order: the cursors, then for an asymmetric pattern the transposed indices and
  // values, then S.
  const struct {
    const char* name;
    const Pattern& p;
    int failAt;
    const char* text;
  } cases[] = {
      {"asymmetric, cursors", asym, 1, work}, {"asymmetric, indices", asym, 2, work},
      {"asymmetric, values", asym, 3, work},  {"asymmetric, S", asym, 4, output},
      {"symmetric, cursors", sym, 1, work},   {"symmetric, S", sym, 2, output},
  };
  for (const auto& c : cases) {
    hostlayer::reset();
    std::vector<const mxArray*> in = {u32(c.p.rowIndex), u32(c.p.colStart), makeRow(c.p.values)};
    // Reset first, so the failing request is counted from the start of this call only.
    hostlayer::failCreation(c.failAt);
    auto r = callModule(1, in);
    EXPECT_TRUE(failsWith(r, c.text)) << c.name;
    EXPECT_EQ(hostlayer::liveTemporaries(), 0) << c.name;
    // The count equals failAt, so no further request is made once one has failed, and every
    // temporary made before it has been returned.
    EXPECT_EQ(hostlayer::creationCount(), c.failAt) << c.name;
  }
}
