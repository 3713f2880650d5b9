// groupsum: the kernel on plain arrays and the gateway through the host layer.
#include "groupsum.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "testutil.h"

namespace {

using Values = std::vector<double>;

// Data 3-by-2 with rows (1, 10), (2, 20), (3, 30), stored column by column.
mxArray* exData() { return makeDouble(3, 2, {1, 2, 3, 10, 20, 30}); }
// Row 2 goes to group 1 and rows 1 and 3 to group 2, so with two groups the sums are (2, 20) and
// (1 + 3, 10 + 30) = (4, 40).
mxArray* exLabels() { return makeRow({2, 1, 2}); }

// The output has one row per group and one column per data column, stored column by column and
// starting at zero; the sizes are widened to size_t before they are multiplied.
Values runKernel(const Values& data, int32_t rows, int32_t cols, const Values& labels,
                 int32_t groups) {
  Values out(static_cast<size_t>(groups) * static_cast<size_t>(cols), 0.0);
  groupsumKernel(data.data(), rows, cols, labels.data(), groups, out.data());
  return out;
}

}  // namespace

// With three groups the third gets no row and stays 0, giving {2, 4, 0, 20, 40, 0} column by
// column.
TEST(GroupsumKernel, ExampleAndEmptyGroup) {
  EXPECT_TRUE(
      sameValueAndSign(runKernel({1, 2, 3, 10, 20, 30}, 3, 2, {2, 1, 2}, 3), {2, 4, 0, 20, 40, 0}));
}

TEST(GroupsumKernel, AddsInAscendingRowOrderFromPlusZero) {
  // Group 1 gets 1, 1e16, -1e16 in that order in column 1: (0 + 1) + 1e16 rounds to 1e16, and
  // minus 1e16 is exactly 0, while adding the last two first gives 1. In column 2 it gets 1,
  // -1e16, 1e16: (1 - 1e16) rounds to -1e16, plus 1e16 is 0, while reversed it gives 1.
  // Group 2 holds only -0 in column 1 and must come out +0. Group 3 interleaves with group 1.
  const Values data = {1, -0.0, 5, 1e16, 6, -1e16, 1, 7, 5, -1e16, 6, 1e16};
  const Values labels = {1, 2, 3, 1, 3, 1};
  // Column 2 holds 1, 7, 5, -1e16, 6, 1e16, so group 2 gets 7 and group 3 gets 5 + 6 = 11, as in
  // column 1; laid out column by column that is {0, 0, 11, 0, 7, 11}.
  EXPECT_TRUE(sameValueAndSign(runKernel(data, 6, 2, labels, 3), {0, 0, 11, 0, 7, 11}));
}

TEST(GroupsumKernel, RowOrderHoldsForRunsMixesAndLeftOutRows) {
  // Runs of one label of every length (so groups of four equal rows, mixed groups, rows left
  // out and short tails all occur), values whose sums depend on their order, and -0; checked
  // against the row-by-row definition.
  const Values pool = {1, 1e16, -1e16, -0.0, 0.5, 3};
  // Eleven row counts, 1, 5, ..., 41, each with three columns and four groups.
  for (int32_t rows = 1; rows <= 41; rows += 4) {
    const int32_t cols = 3, groups = 4;
    Values data(static_cast<size_t>(rows * cols)), labels(static_cast<size_t>(rows));
    // Entry k takes pool[(7k + k/5) mod 6]: k = 0 gives 1, k = 1 gives 1e16, k = 2 gives -1e16 and
    // k = 5 gives 36 mod 6 = 0, so 1 again.
    for (size_t k = 0; k < data.size(); ++k) data[k] = pool[(k * 7 + k / 5) % pool.size()];
    // Labels 1 to 6 in turn, in runs of 0 to 8 rows; 5 and 6 lie beyond the 4 groups, so
    // those rows are left out.
    for (int32_t i = 0, run = 1; i < rows; ++run)
      for (int32_t r = 0; r < run % 9 && i < rows; ++r)
        labels[static_cast<size_t>(i++)] = 1 + run % 6;
    // With the loop above, run 1 labels one row 2, run 2 labels two rows 3, run 4 labels four rows
    // 5, which are left out, and run 9 labels none; the reference sums from support::groupsumSums
    // are compared by value and sign.
    const Values want = support::groupsumSums(data.data(), rows, cols, labels.data(), groups);
    EXPECT_TRUE(sameValueAndSign(runKernel(data, rows, cols, labels, groups), want))
        << rows << " rows";
  }
}

TEST(GroupsumKernel, LeavesOutRowsThatNameNoOutputRow) {
  // Labels below 1, above the group count and NaN add nothing and write nowhere else.
  const Values data = {1, 2, 3, 4, 5, 6};
  // Only row 4 (label 1, value 4) and row 6 (label 2.5, value 6) count, so 2.5 is taken as group
  // 2, while 0, 3, NaN and -1 are skipped.
  EXPECT_TRUE(sameValueAndSign(runKernel(data, 6, 1, {0, 3, kNaN, 1, -1, 2.5}, 2), {4, 6}));
}

TEST(GroupsumKernel, NoRowsOrNoColumnsAddNothing) {
  double out[2] = {0, 0};
  // With no rows the null data and label pointers are never read and out keeps its zeros; with no
  // columns even the output pointer is null.
  groupsumKernel(nullptr, 0, 2, nullptr, 1, out);
  EXPECT_TRUE(sameValueAndSign({out[0], out[1]}, {0, 0}));
  const Values labels = {1, 1};
  groupsumKernel(nullptr, 2, 0, labels.data(), 1, nullptr);
}

class GroupsumGateway : public HostTest {};

// Each case gives the output's size and its sums column by column. When a group count is given, it
// comes from the first element of the third input, whatever its numeric class, and is truncated;
// without one, the count equals the column count.
TEST_F(GroupsumGateway, Examples) {
  struct Case {
    const char* name;
    std::vector<const mxArray*> in;
    size_t rows, cols;
    Values sums;
  };
  // The two-group answer for exData and exLabels, column by column.
  const Values ex = {2, 4, 20, 40};
  // Default count traced: the 2-by-3 data with labels {2, 1} gets 3 groups, group 1 row (4, 5, 6)
  // and group 2 row (1, 2, 3), so {4, 1, 0, 5, 2, 0, 6, 3, 0}. With a fourth input the third is
  // ignored and the count falls back to exData's 2 columns.
  const std::vector<Case> cases = {
      {"3-by-2 data in two groups", {exData(), exLabels(), makeScalar(2)}, 2, 2, ex},
      {"default count is the column count",
       {makeDouble(2, 3, {1, 4, 2, 5, 3, 6}), makeRow({2, 1})},
       3,
       3,
       {4, 1, 0, 5, 2, 0, 6, 3, 0}},
      {"group count 3", {exData(), exLabels(), makeScalar(3)}, 3, 2, {2, 4, 0, 20, 40, 0}},
      {"group count 2.5", {exData(), exLabels(), makeScalar(2.5)}, 2, 2, ex},
      {"group count of class int8",
       {exData(), exLabels(), makeTyped<int8_t>(mxINT8_CLASS, 1, 1, {2})},
       2,
       2,
       ex},
      {"group count from its first element", {exData(), exLabels(), makeRow({2, 9})}, 2, 2, ex},
      {"labels truncate", {exData(), makeRow({2.9, 1.2, 2.0}), makeScalar(2)}, 2, 2, ex},
      {"labels as a column", {exData(), makeColumn({2, 1, 2}), makeScalar(2)}, 2, 2, ex},
      {"fourth input: third not read",
       {exData(), exLabels(), makeScalar(3), makeScalar(kNaN)},
       2,
       2,
       ex},
      {"fourth input: empty third not read",
       {exData(), exLabels(), emptyDouble(), emptyDouble()},
       2,
       2,
       ex},
      {"complex data and labels: real parts",
       {makeDouble(3, 2, {1, 2, 3, 10, 20, 30}, {7, 7, 7, 7, 7, 7}),
        makeDouble(1, 3, {2, 1, 2}, {-5, 0, 9}), makeScalar(2)},
       2,
       2,
       ex},
      {"no rows: zeros, 4-by-4 by default", {emptyDouble(0, 4), emptyDouble()}, 4, 4, Values(16)},
      {"no rows, group count 0", {emptyDouble(0, 4), emptyDouble(), makeScalar(0)}, 0, 4, {}},
      {"no columns: labels unused",
       {emptyDouble(3, 0), makeRow({0, kNaN, 9}), makeScalar(2)},
       2,
       0,
       {}},
      {"no columns, no count", {emptyDouble(3, 0), makeRow({5, 5, 5})}, 0, 0, {}},
      {"group count -0.5 truncates to 0",
       {emptyDouble(0, 2), emptyDouble(), makeScalar(-0.5)},
       0,
       2,
       {}},
  };
  for (const auto& c : cases) {
    // Counters are cleared per case so creationCount covers only this call; exactly one creation,
    // the output, is expected even when it is empty.
    hostlayer::clearCounters();
    auto r = callModule(1, c.in);
    ASSERT_TRUE(succeeds(r)) << c.name;
    const mxArray* s = r.out[0];
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_TRUE(mxIsDouble(s) && !mxIsSparse(s) && !mxIsComplex(s)) << c.name;
    EXPECT_EQ(mxGetM(s), c.rows) << c.name;
    EXPECT_EQ(mxGetN(s), c.cols) << c.name;
    EXPECT_TRUE(sameValueAndSign(realOf(s), c.sums)) << c.name;
    EXPECT_EQ(hostlayer::creationCount(), 1) << c.name;
  }
}

// With nOut 0 the layer still offers slot 0, and the module fills it.
TEST_F(GroupsumGateway, ZeroOutputsStillFillSlotZero) {
  auto r = callModule(0, {exData(), exLabels(), makeScalar(2)});
  ASSERT_TRUE(succeeds(r));
  ASSERT_NE(r.out[0], nullptr);
  EXPECT_TRUE(sameValueAndSign(realOf(r.out[0]), {2, 4, 20, 40}));
}

// The cases pin the order of checks: input count, output count, dimension mismatch, data class,
// labels class, size, group count emptiness, its class, its sign, and last the label range. NaN,
// Inf and 2^31 as counts are reported as negative, a count of 0 with data puts every label out of
// range, and label 3.5 truncates to 3, above count 2.9 taken as 2.
TEST_F(GroupsumGateway, ErrorsInOrder) {
  const char* const twoInputs = "Two input arguments required";
  const char* const tooMany = "Too many output arguments.";
  const char* const mismatch = "Dimension mismatch.";
  const char* const dataClass = "Data should be a full double matrix.";
  const char* const labelsClass = "Labels should be a full double array.";
  const char* const tooLarge = "Data has too many rows or columns.";
  const char* const countEmpty = "Group count should not be empty.";
  const char* const countClass = "Group count should be a numeric, logical or char array.";
  const char* const countNegative = "Group count should be nonnegative.";
  const char* const labelRange = "Labels should lie between 1 and the group count.";
  // Same entries as exData, three per column, so only sparseness sets it apart.
  auto sparse3x2 = [] {
    return hostlayer::makeSparse(3, 2, {0, 3, 6}, {0, 1, 2, 0, 1, 2}, {1, 2, 3, 10, 20, 30});
  };
  const std::vector<ErrorCase> cases = {
      {"no inputs", 1, {}, twoInputs},
      {"one input, two outputs", 2, {exData()}, twoInputs},
      {"two outputs", 2, {exData(), exLabels()}, tooMany},
      {"two labels for three rows", 1, {exData(), makeRow({1, 2})}, mismatch},
      {"mismatch before the group count", 1, {exData(), makeRow({1, 2}), emptyDouble()}, mismatch},
      {"mismatch before classes",
       1,
       {makeTyped<float>(mxSINGLE_CLASS, 3, 1, {1, 2, 3}), makeRow({1, 2})},
       mismatch},
      {"single data",
       1,
       {makeTyped<float>(mxSINGLE_CLASS, 3, 1, {1, 2, 3}), makeRow({1, 1, 1})},
       dataClass},
      {"int32 data",
       1,
       {makeTyped<int32_t>(mxINT32_CLASS, 3, 1, {1, 2, 3}), makeRow({1, 1, 1})},
       dataClass},
      {"logical data", 1, {hostlayer::makeLogical(3, 1, {1, 0, 1}), makeRow({1, 1, 1})}, dataClass},
      {"sparse data", 1, {sparse3x2(), exLabels(), makeScalar(2)}, dataClass},
      {"empty single data",
       1,
       {makeTyped<float>(mxSINGLE_CLASS, 0, 4, {}), emptyDouble()},
       dataClass},
      {"data class before labels class",
       1,
       {makeTyped<int32_t>(mxINT32_CLASS, 3, 1, {1, 2, 3}),
        makeTyped<int32_t>(mxINT32_CLASS, 1, 3, {1, 1, 1})},
       dataClass},
      {"int32 labels",
       1,
       {exData(), makeTyped<int32_t>(mxINT32_CLASS, 1, 3, {2, 1, 2})},
       labelsClass},
      {"uint8 labels",
       1,
       {exData(), makeTyped<uint8_t>(mxUINT8_CLASS, 1, 3, {2, 1, 2})},
       labelsClass},
      {"sparse labels",
       1,
       {exData(), hostlayer::makeSparse(1, 3, {0, 1, 2, 3}, {0, 0, 0}, {2, 1, 2})},
       labelsClass},
      {"labels class before group count",
       1,
       {exData(), hostlayer::makeLogical(1, 3, {1, 1, 1}), makeScalar(-1)},
       labelsClass},
      {"more columns than 32 bits count",
       1,
       {emptyDouble(0, 3000000000u), emptyDouble()},
       tooLarge},
      {"too large before the group count",
       1,
       {emptyDouble(0, 3000000000u), emptyDouble(), emptyDouble()},
       tooLarge},
      {"empty group count", 1, {exData(), exLabels(), emptyDouble()}, countEmpty},
      {"0-by-1 group count", 1, {exData(), exLabels(), emptyDouble(0, 1)}, countEmpty},
      {"empty cell group count",
       1,
       {exData(), exLabels(), hostlayer::makeOpaque(mxCELL_CLASS, 0, 0)},
       countEmpty},
      {"cell group count",
       1,
       {exData(), exLabels(), hostlayer::makeOpaque(mxCELL_CLASS, 1, 1)},
       countClass},
      {"two-cell group count",
       1,
       {exData(), exLabels(), hostlayer::makeOpaque(mxCELL_CLASS, 1, 2)},
       countClass},
      {"struct group count",
       1,
       {exData(), exLabels(), hostlayer::makeOpaque(mxSTRUCT_CLASS, 1, 1)},
       countClass},
      {"function handle group count",
       1,
       {exData(), exLabels(), hostlayer::makeOpaque(mxFUNCTION_CLASS, 1, 1)},
       countClass},
      {"object group count",
       1,
       {exData(), exLabels(), hostlayer::makeOpaque(mxUNKNOWN_CLASS, 1, 1)},
       countClass},
      {"cell group count before labels",
       1,
       {exData(), makeRow({0, 0, 0}), hostlayer::makeOpaque(mxCELL_CLASS, 1, 1)},
       countClass},
      {"group count -1", 1, {exData(), exLabels(), makeScalar(-1)}, countNegative},
      {"group count NaN", 1, {exData(), exLabels(), makeScalar(kNaN)}, countNegative},
      {"group count Inf", 1, {exData(), exLabels(), makeScalar(kInf)}, countNegative},
      {"group count 2^31", 1, {exData(), exLabels(), makeScalar(2147483648.0)}, countNegative},
      {"negative count without data",
       1,
       {emptyDouble(0, 4), emptyDouble(), makeScalar(-1)},
       countNegative},
      {"negative count without columns",
       1,
       {emptyDouble(3, 0), makeRow({1, 1, 1}), makeScalar(-3)},
       countNegative},
      {"negative count before labels",
       1,
       {exData(), makeRow({0, 0, 0}), makeScalar(-1)},
       countNegative},
      {"label 0", 1, {exData(), makeRow({2, 0, 2}), makeScalar(2)}, labelRange},
      {"label 0.5 truncates to 0", 1, {exData(), makeRow({2, 1, 0.5}), makeScalar(2)}, labelRange},
      {"label -1", 1, {exData(), makeRow({-1, 1, 2}), makeScalar(2)}, labelRange},
      {"label above the count", 1, {exData(), makeRow({2, 1, 3}), makeScalar(2)}, labelRange},
      {"label 2.5 with count 2.9",
       1,
       {exData(), makeRow({2, 1, 3.5}), makeScalar(2.9)},
       labelRange},
      {"label NaN", 1, {exData(), makeRow({2, kNaN, 2}), makeScalar(2)}, labelRange},
      {"label Inf", 1, {exData(), makeRow({kInf, 1, 2}), makeScalar(2)}, labelRange},
      {"label above the default count", 1, {exData(), makeRow({2, 1, 3})}, labelRange},
      {"group count 0 with data", 1, {exData(), exLabels(), makeScalar(0)}, labelRange},
  };
  expectErrors(cases);
}

// The creation count stays 1 in both cases, so the failing output is the one creation tried. 70000
// by 70000 is 4.9e9 doubles, about 39 GB.
TEST_F(GroupsumGateway, OutOfMemory) {
  struct Case {
    const char* name;
    std::vector<const mxArray*> in;
    int failAt;
  };
  const std::vector<Case> cases = {
      {"creation fails", {exData(), exLabels(), makeScalar(2)}, 1},
      // 70000-by-70000 doubles: more than the host hands out.
      {"output too large for the host", {emptyDouble(0, 70000), emptyDouble()}, 0},
  };
  for (const auto& c : cases) {
    hostlayer::clearCounters();
    hostlayer::failCreation(c.failAt);
    auto r = callModule(1, c.in);
    EXPECT_TRUE(failsWith(r, "Not enough space for the output matrix.")) << c.name;
    EXPECT_EQ(hostlayer::creationCount(), 1) << c.name;
  }
}

// Two calls with the same inputs give distinct arrays with the same sums.
TEST_F(GroupsumGateway, RepeatedCallsAgree) {
  auto first = callModule(1, {exData(), exLabels(), makeScalar(2)});
  auto second = callModule(1, {exData(), exLabels(), makeScalar(2)});
  ASSERT_TRUE(succeeds(first));
  ASSERT_TRUE(succeeds(second));
  EXPECT_NE(first.out[0], second.out[0]);
  EXPECT_TRUE(sameValueAndSign(realOf(second.out[0]), {2, 4, 20, 40}));
}
