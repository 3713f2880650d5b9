// symscale: the kernels on plain arrays and the gateway through the host layer.
#include "symscale.h"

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

// A square sparse matrix as column-compressed lists.
struct Sparse {
  // Side of the square matrix; jc holds n + 1 column starts, and ir and pr hold one row index and
  // one value per stored entry.
  int32_t n = 0;
  Indices jc, ir;
  Values pr;
};

// W = [0 1 0 0; 1 3 0 0; 0 0 16 0; 0 0 0 0] with a stored zero at (3,3): degrees 1, 4, 16 and
// 0, factors 1, 1/2, 1/4 and 0, A = [0 0.5 0 0; 0.5 0.75 0 0; 0 0 1 0; 0 0 0 0].
const Sparse kW = {4, {0, 1, 3, 4, 5}, {1, 0, 1, 2, 3}, {1, 1, 3, 16, 0}};
// Row sums of kW: row 1 gets 1 from column 0 and 3 from column 1, so its degree is 4, and the
// stored zero in row 3 gives that row a degree of 0.
const Values kDegrees = {1, 4, 16, 0};
// A's values in kW's entry order, each (s(i) * s(j)) * w with s = 1, 1/2, 1/4, 0: entry (1,1) is
// (0.5 * 0.5) * 3 = 0.75, entry (2,2) is (0.25 * 0.25) * 16 = 1, and the stored zero stays stored
// with value 0.
const Values kA = {0.5, 0.5, 0.75, 1, 0};

// nzmax goes straight to makeSparse; the capacity test passes 9 to check that A's capacity follows
// the entries, not W's capacity.
mxArray* hostSparse(const Sparse& w, size_t nzmax = 0) {
  return makeSparse(size_t(w.n), size_t(w.n), w.jc, w.ir, w.pr, {}, nzmax);
}

// One kernel run, widened to 64-bit lists so every index type compares against the same
// expectations; degrees stays empty when none were asked for.
struct Output {
  bool ok = false;
  Indices jc, ir;
  Values pr, degrees;
};

// Runs symscaleKernel with index type Index; sentinels beyond the entries must stay.
template <class Index>
Output runScale(const Sparse& w, const Values& factors, bool degrees) {
  std::vector<Index> jc(w.jc.begin(), w.jc.end()), ir(w.ir.begin(), w.ir.end());
  // The outputs start as 99 and -777.25 so any slot left unwritten shows in the comparison. outIr
  // and outPr get one slot past the entries, and its value is checked after the call, so a write
  // beyond the entry count fails the test.
  std::vector<Index> outJc(jc.size(), Index(99)), outIr(ir.size() + 1, Index(99));
  Values outPr(w.pr.size() + 1, -777.25), d(size_t(w.n), -777.25);
  Output o;
  // With degrees false a null degree array is passed, which is how the gateway asks for A alone.
  o.ok = symscaleKernel<Index>(w.n, jc.data(), ir.data(), w.pr.data(), factors.data(), outJc.data(),
                               outIr.data(), outPr.data(), degrees ? d.data() : nullptr);
  EXPECT_EQ(outIr.back(), Index(99));
  EXPECT_EQ(outPr.back(), -777.25);
  for (Index x : outJc) o.jc.push_back(int64_t(x));
  // The extra slot is dropped so o.ir and o.pr compare directly with the input lists.
  for (size_t k = 0; k + 1 < outIr.size(); ++k) o.ir.push_back(int64_t(outIr[k]));
  o.pr.assign(outPr.begin(), outPr.end() - 1);
  if (degrees) o.degrees = d;
  return o;
}

template <class Index>
Values runDegrees(const Sparse& w, bool* ok) {
  std::vector<Index> jc(w.jc.begin(), w.jc.end()), ir(w.ir.begin(), w.ir.end());
  // d starts at -777.25 so a degree the kernel leaves unwritten cannot pass as a real row sum; *ok
  // gets the kernel's return.
  Values d(size_t(w.n), -777.25);
  *ok = symscaleDegrees<Index>(w.n, jc.data(), ir.data(), w.pr.data(), d.data());
  return d;
}

// A random symmetric n-by-n matrix: every entry and its mirror hold the same value.
Sparse randomSymmetric(std::mt19937& rng, int32_t n) {
  std::uniform_real_distribution<double> u(0, 1);
  // Keyed (column, row) so the map iterates columns in order and rows ascending within each, which
  // is exactly the column-compressed order the lists below need.
  std::map<std::pair<int32_t, int32_t>, double> cells;  // (column, row)
  // Each pair on or below the diagonal is drawn once and written to both mirrors, with values in
  // [-0.5, 2.5), so negative weights appear too.
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = j; i < n; ++i)
      if (u(rng) < 0.4) cells[{j, i}] = cells[{i, j}] = u(rng) * 3 - 0.5;
  Sparse w;
  w.n = n;
  w.jc.assign(size_t(n) + 1, 0);
  for (const auto& [at, v] : cells) {
    w.ir.push_back(at.second);
    w.pr.push_back(v);
    // Counts the entries of each column into jc[j + 1]; the prefix sum below turns counts into
    // starts, e.g. counts 0, 2, 1 become starts 0, 0, 2, 3.
    ++w.jc[size_t(at.first) + 1];
  }
  for (int32_t j = 0; j < n; ++j) w.jc[j + 1] += w.jc[j];
  return w;
}

// The value of every stored (row, column) of a result.
std::map<std::pair<int64_t, int64_t>, double> cellsOf(const Output& o, int32_t n) {
  // Keyed (row, column) so the mirror of any entry is found by swapping the pair.
  std::map<std::pair<int64_t, int64_t>, double> at;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t k = o.jc[j]; k < o.jc[j + 1]; ++k) at[{o.ir[k], j}] = o.pr[k];
  return at;
}

}  // namespace

// Every index type must give identical lists, values and degrees, including the stored zero that
// stays in the pattern.
TEST(SymscaleKernel, ExampleInEveryIndexType) {
  const Values factors = {1, 0.5, 0.25, 0};
  const Output outs[] = {runScale<int32_t>(kW, factors, true), runScale<int64_t>(kW, factors, true),
                         runScale<uint32_t>(kW, factors, true),
                         runScale<uint64_t>(kW, factors, true),
                         runScale<mwIndex>(kW, factors, true)};
  for (const Output& o : outs) {
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.jc, kW.jc);
    EXPECT_EQ(o.ir, kW.ir);
    EXPECT_EQ(o.pr, kA);
    EXPECT_EQ(o.degrees, kDegrees);
  }
  bool ok = false;
  EXPECT_EQ(runDegrees<mwIndex>(kW, &ok), kDegrees);
  EXPECT_TRUE(ok);
  // Factors are 1 / sqrt(degree) with degree 0 mapped to 0: 1, 4, 16, 0 give 1, 0.5, 0.25, 0.
  Values f(4);
  EXPECT_TRUE(symscaleFactors(4, kDegrees.data(), f.data()));
  EXPECT_EQ(f, factors);
}

TEST(SymscaleKernel, FactorProductFirstMakesTheResultSymmetric) {
  // The fixture only tests the order if the orders round differently: with sidescale's order
  // (s(i) * w) * s(j), entry (0,1) and entry (1,0) differ here.
  const double si = 0.7, sj = 0.9, w = 3.0;
  ASSERT_NE((si * w) * sj, (sj * w) * si);
  const Sparse pair = {2, {0, 1, 2}, {1, 0}, {w, w}};
  const Output o = runScale<mwIndex>(pair, {si, sj}, false);
  // Entry 0 is row 1 of column 0, so its factors are s(1) = sj and s(0) = si, multiplied first.
  EXPECT_EQ(o.pr[0], (sj * si) * w);
  // Entry 1 is the mirror (row 0, column 1); since the factor product commutes exactly, both
  // entries must hold the same bits.
  EXPECT_TRUE(support::sameOrBothNaN(o.pr[0], o.pr[1]));

  // A fixed seed keeps every run on the same matrices.
  std::mt19937 rng(2026);
  std::uniform_real_distribution<double> u(0.05, 2);
  for (int trial = 0; trial < 100; ++trial) {
    // Sides 0 to 13, so the empty matrix is among the trials.
    const Sparse m = randomSymmetric(rng, int32_t(rng() % 14));
    Values s(size_t(m.n));
    for (double& x : s) x = u(rng);
    const Output a = runScale<mwIndex>(m, s, true);
    ASSERT_TRUE(a.ok);
    const auto at = cellsOf(a, m.n);
    for (const auto& [ij, v] : at) {
      // at.at cannot miss here because randomSymmetric stores every mirror.
      EXPECT_TRUE(support::sameOrBothNaN(v, at.at({ij.second, ij.first}))) << trial;
    }
    // Each value is (s(i) * s(j)) * w(i,j), each degree the row sum in column order.
    Values d(size_t(m.n), 0.0);
    for (int64_t j = 0; j < m.n; ++j)
      for (int64_t k = m.jc[j]; k < m.jc[j + 1]; ++k) {
        EXPECT_TRUE(support::sameOrBothNaN(a.pr[k], (s[m.ir[k]] * s[j]) * m.pr[k])) << trial;
        d[m.ir[k]] += m.pr[k];
      }
    // Exact equality: the reference adds the same values in the same column order from +0.
    EXPECT_EQ(a.degrees, d) << trial;
  }
}

TEST(SymscaleKernel, DegreesAddInColumnOrderFromPlusZero) {
  // Row 0 holds 1, 1e16 and -1e16 in columns 0, 1, 2: in column order the 1 is lost in 1e16.
  const Sparse w = {3, {0, 1, 2, 4}, {0, 0, 0, 1}, {1, 1e16, -1e16, -0.0}};
  // 1 is half the spacing of doubles near 1e16, so 1 + 1e16 rounds back to 1e16; these asserts pin
  // the two orders before the kernel is judged.
  ASSERT_EQ((1 + 1e16) + -1e16, 0.0);
  ASSERT_EQ(1 + (1e16 + -1e16), 1.0);
  bool ok = false;
  const Values d = runDegrees<mwIndex>(w, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(d[0], 0.0);
  // A row of -0 sums to +0, an empty row to +0.
  EXPECT_TRUE(support::sameOrBothNaN(d[1], 0.0));
  // sameOrBothNaN compares bits, so a -0 degree for row 1 would fail where EXPECT_EQ would not.
  EXPECT_TRUE(support::sameOrBothNaN(d[2], 0.0));
  // The degrees the scaling kernel writes must match symscaleDegrees bit for bit.
  EXPECT_EQ(runScale<mwIndex>(w, {1, 1, 1}, true).degrees, d);
}

TEST(SymscaleKernel, FactorsRefuseDegreesWithoutAReciprocalRoot) {
  const struct {
    double degree;
    bool ok;
    double factor;
  } cases[] = {
      {4, true, 0.5},
      {2, true, 1 / std::sqrt(2.0)},
      {0, true, 0},
      {-0.0, true, 0},
      {DBL_MAX, true, 1 / std::sqrt(DBL_MAX)},
      {-1, false, 0},
      {-DBL_MIN, false, 0},
      {kNaN, false, 0},
      {kInf, false, 0},
  };
  for (const auto& c : cases) {
    double f = -777.25;
    EXPECT_EQ(symscaleFactors(1, &c.degree, &f), c.ok) << c.degree;
    if (c.ok) {
      // Bits are compared, so a degree of -0 must give +0, not -0, and 1 / sqrt(2) must be exactly
      // this rounding.
      EXPECT_TRUE(support::sameOrBothNaN(f, c.factor)) << c.degree;
    }
  }
}

TEST(SymscaleKernel, RowIndicesBeyondTheMatrixAreRefused) {
  // Row index 2 equals n, one past the last row; -1 is below the first.
  for (int64_t bad : {int64_t(2), int64_t(-1)}) {
    const Sparse w = {2, {0, 1, 2}, {0, bad}, {1, 2}};
    bool ok = true;
    runDegrees<int64_t>(w, &ok);
    EXPECT_FALSE(ok) << bad;
    EXPECT_FALSE(runScale<int64_t>(w, {1, 1}, false).ok) << bad;
    EXPECT_FALSE(runScale<int32_t>(w, {1, 1}, true).ok) << bad;
  }
}

// TemporaryStorageTest also checks at teardown that every temporary block was given back.
class SymscaleGateway : public TemporaryStorageTest {};

TEST_F(SymscaleGateway, EveryForm) {
  const Values s = {1, 0.5, 0.25, 0};
  const struct {
    const char* name;
    int nOut;
    bool giveS;
    int creations;  // temporary storage included
  } cases[] = {
      {"A = symscale(W, s)", 1, true, 1},      {"symscale(W, s) with no output", 0, true, 1},
      {"[A, d] = symscale(W, s)", 2, true, 2}, {"[A, d] = symscale(W)", 2, false, 3},
      {"A = symscale(W)", 1, false, 3},
  };
  for (const auto& c : cases) {
    // Counters restart for each case so creationCount covers this call alone.
    hostlayer::reset();
    std::vector<const mxArray*> in = {hostSparse(kW)};
    if (c.giveS) in.push_back(makeRow(s));
    auto r = callModule(c.nOut, in);
    ASSERT_TRUE(succeeds(r)) << c.name;
    const mxArray* a = r.out[0];
    EXPECT_TRUE(mxIsSparse(a) && mxIsDouble(a) && !mxIsComplex(a)) << c.name;
    EXPECT_EQ(mxGetM(a), 4u) << c.name;
    EXPECT_EQ(mxGetN(a), 4u) << c.name;
    // A has room for W's five entries, the stored zero included.
    EXPECT_EQ(int64_t(mxGetNzmax(a)), 5) << c.name;
    EXPECT_EQ(jcOf(a), kW.jc) << c.name;
    EXPECT_EQ(irOf(a), kW.ir) << c.name;
    EXPECT_EQ(realOf(a), kA) << c.name;
    if (c.nOut == 2) {
      const mxArray* d = r.out[1];
      EXPECT_FALSE(mxIsSparse(d)) << c.name;
      EXPECT_EQ(mxGetM(d), 4u) << c.name;
      EXPECT_EQ(mxGetN(d), 1u) << c.name;
      EXPECT_EQ(realOf(d), kDegrees) << c.name;
    }
    // Without s, the factors and degrees take two creations before A; with s only A, and d when
    // asked for.
    EXPECT_EQ(hostlayer::creationCount(), c.creations) << c.name;
  }
}

TEST_F(SymscaleGateway, ShapesCapacityAndEmptyMatrices) {
  // s in any shape with one element per column; A has room for W's entries only.
  for (mxArray* s : {makeColumn({1, 0.5, 0.25, 0}), makeDouble(2, 2, {1, 0.5, 0.25, 0})}) {
    // W has capacity 9 but only 5 entries; A gets 5.
    auto r = callModule(1, {hostSparse(kW, 9), s});
    ASSERT_TRUE(succeeds(r));
    EXPECT_EQ(int64_t(mxGetNzmax(r.out[0])), 5);
    EXPECT_EQ(realOf(r.out[0]), kA);
  }
  const Sparse none = {0, {0}, {}, {}};
  for (bool giveS : {false, true}) {
    std::vector<const mxArray*> in = {hostSparse(none)};
    // A 1-by-0 s holds zero factors, matching W's zero columns.
    if (giveS) in.push_back(emptyDouble(1, 0));
    auto r = callModule(2, in);
    ASSERT_TRUE(succeeds(r)) << giveS;
    EXPECT_EQ(mxGetM(r.out[0]), 0u);
    EXPECT_EQ(mxGetN(r.out[0]), 0u);
    // d is a column with one element per row of W, here 0-by-1.
    EXPECT_EQ(mxGetM(r.out[1]), 0u);
    EXPECT_EQ(mxGetN(r.out[1]), 1u);
  }
  // No entries at all: every degree is 0, so every factor is 0.
  auto r = callModule(2, {makeSparse(3, 3, {0, 0, 0, 0}, {}, {})});
  ASSERT_TRUE(succeeds(r));
  EXPECT_EQ(jcOf(r.out[0]), (Indices{0, 0, 0, 0}));
  EXPECT_EQ(realOf(r.out[1]), (Values{0, 0, 0}));
}

TEST_F(SymscaleGateway, ErrorsInOrder) {
  const char* const inputs = "One or two input arguments required";
  const char* const tooMany = "Too many output arguments.";
  const char* const sparse = "W should be a sparse matrix";
  const char* const realDouble = "W should be a real double matrix";
  const char* const square = "W should be square";
  const char* const factorClass = "s should be a full real double array";
  const char* const factorLength = "s should have one element per column of W";
  const char* const broken = "W is not a valid sparse matrix";
  const char* const degree = "every degree should be finite and nonnegative";
  auto w = [] { return hostSparse(kW); };
  auto s = [] { return makeRow({1, 0.5, 0.25, 0}); };
  auto logicalW = [] {
    return hostlayer::makeSparseLogical(4, 4, kW.jc, kW.ir, {true, true, true, true, false});
  };
  auto complexW = [] { return makeSparse(4, 4, kW.jc, kW.ir, kW.pr, {1, 1, 1, 1, 1}); };
  auto wide = [] { return makeSparse(2, 3, {0, 1, 1, 1}, {0}, {1}); };
  auto wIr = [](const Indices& ir) { return makeSparse(2, 2, {0, 1, 2}, ir, {1, 1}); };
  auto wPr = [](const Values& pr) { return makeSparse(2, 2, {0, 1, 2}, {1, 0}, pr); };
  // Several cases hold two faults, and the text names the one checked first, so the table fixes
  // the order of the checks: input count before output count, W's class before its shape, s's
  // class before its length. The last number counts arrays created before the refusal; with 0
  // nothing was created, and expectErrors also checks no first output was set. In "degrees that
  // overflow", row 0 sums DBL_MAX + DBL_MAX to infinity.
  const std::vector<ErrorCase> cases = {
      {"no inputs", 1, {}, inputs},
      {"three inputs", 1, {w(), s(), s()}, inputs},
      {"three inputs, three outputs", 3, {w(), s(), s()}, inputs},
      {"three outputs", 3, {w(), s()}, tooMany},
      {"three outputs, one input", 3, {w()}, tooMany},
      {"full W", 1, {makeDouble(2, 2, {0, 1, 1, 0})}, sparse},
      {"full W before s", 1, {makeDouble(2, 2, {0, 1, 1, 0}), makeScalar(1)}, sparse},
      {"logical W", 1, {logicalW(), s()}, realDouble},
      {"complex W", 2, {complexW()}, realDouble},
      {"W before its shape",
       1,
       {hostlayer::makeSparseLogical(2, 3, {0, 0, 0, 0}, {}, {})},
       realDouble},
      {"2-by-3 W", 1, {wide()}, square},
      {"shape before s", 1, {wide(), makeScalar(1)}, square},
      {"single s",
       1,
       {w(), hostlayer::makeTyped<float>(mxSINGLE_CLASS, 1, 4, {1, 1, 1, 1})},
       factorClass},
      {"complex s", 1, {w(), makeDouble(1, 4, {1, 1, 1, 1}, {1, 0, 0, 0})}, factorClass},
      {"sparse s", 1, {w(), makeSparse(4, 1, {0, 1}, {0}, {1})}, factorClass},
      {"int32 s",
       1,
       {w(), hostlayer::makeTyped<int32_t>(mxINT32_CLASS, 4, 1, {1, 1, 1, 1})},
       factorClass},
      {"s class before its length",
       1,
       {w(), hostlayer::makeTyped<float>(mxSINGLE_CLASS, 1, 1, {1})},
       factorClass},
      {"scalar s", 1, {w(), makeScalar(1)}, factorLength},
      {"five factors", 1, {w(), makeRow({1, 1, 1, 1, 1})}, factorLength},
      {"0-by-4 s holds no factor", 1, {w(), emptyDouble(0, 4)}, factorLength},
      {"first column start 1",
       1,
       {makeSparse(2, 2, {1, 1, 2}, {0, 1}, {1, 1}), makeRow({1, 1})},
       broken},
      {"column starts decrease", 1, {makeSparse(2, 2, {0, 2, 1}, {0, 1}, {1, 1})}, broken},
      {"entries beyond the capacity", 2, {makeSparse(2, 2, {0, 1, 3}, {0, 1}, {1, 1})}, broken},
      {"row index 2, factors given", 1, {wIr({1, 2}), makeRow({1, 1})}, broken, 1},
      {"row index -1, factors given", 1, {wIr({1, -1}), makeRow({1, 1})}, broken, 1},
      {"row index 2, degrees asked for", 2, {wIr({1, 2}), makeRow({1, 1})}, broken, 2},
      {"row index 2, normalised", 1, {wIr({1, 2})}, broken, 2},
      {"row index 2, normalised, degrees asked for", 2, {wIr({1, 2})}, broken, 2},
      {"negative degree", 1, {wPr({1, -2})}, degree, 2},
      {"NaN degree", 2, {wPr({kNaN, 1})}, degree, 2},
      {"infinite degree", 1, {wPr({1, kInf})}, degree, 2},
      {"degrees that overflow",
       1,
       {makeSparse(2, 2, {0, 2, 3}, {0, 1, 0}, {DBL_MAX, 1, DBL_MAX})},
       degree,
       2},
  };
  expectErrors(cases);
}

TEST_F(SymscaleGateway, OutOfMemoryAtEveryRequest) {
  const char* const work = "Not enough memory for temporary storage";
  const char* const output = "Not enough memory for the output matrix";
  // Requests in order: for the normalisation the factors, then the degrees (temporary, or the
  // output d); then A.
  const struct {
    const char* name;
    int nOut;
    bool giveS;
    int failAt;
    const char* text;
  } cases[] = {
      {"A = symscale(W, s): A", 1, true, 1, output},
      {"[A, d] = symscale(W, s): d", 2, true, 1, output},
      {"[A, d] = symscale(W, s): A", 2, true, 2, output},
      {"A = symscale(W): factors", 1, false, 1, work},
      {"A = symscale(W): degrees", 1, false, 2, work},
      {"A = symscale(W): A", 1, false, 3, output},
      {"[A, d] = symscale(W): factors", 2, false, 1, work},
      {"[A, d] = symscale(W): d", 2, false, 2, output},
      {"[A, d] = symscale(W): A", 2, false, 3, output},
  };
  for (const auto& c : cases) {
    hostlayer::reset();
    std::vector<const mxArray*> in = {hostSparse(kW)};
    if (c.giveS) in.push_back(makeRow({1, 0.5, 0.25, 0}));
    // Creation number failAt fails; earlier ones succeed.
    hostlayer::failCreation(c.failAt);
    auto r = callModule(c.nOut, in);
    EXPECT_TRUE(failsWith(r, c.text)) << c.name;
    // The count includes the failed request, so equality means nothing was requested after it.
    EXPECT_EQ(hostlayer::creationCount(), c.failAt) << c.name;
    // Temporaries taken before the failure must be given back on the error path.
    EXPECT_EQ(hostlayer::liveTemporaries(), 0) << c.name;
  }
}
