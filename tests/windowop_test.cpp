// windowop's gateway through the host layer: its three calls against the kernels they run on
// (kernels/windowgraph.h, tested on their own in windowgraph_test),
// the layout of the arrays between them, every error text in its order, and every shortage of
// memory.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "testutil.h"
#include "windowgraph.h"

using hostlayer::makeDouble;
using hostlayer::makeRow;
using hostlayer::makeScalar;
using hostlayer::makeTyped;
using hostlayer::realOf;

namespace {

using Values = std::vector<double>;

// Adds nothing to HostTest; the fixture only names the suite.
class WindowopGateway : public HostTest {};

// A 5-by-7 edge map with a wall across it.
Values edgeMap() {
  Values e(35);
  // Read as 5 rows by 7 columns, p / 5 is the column, so column 3 (p = 15 to 19) is all 1.0 and
  // forms the wall, while other pixels cycle through 0, 0.05, 0.1, 0.15 (p = 6 gives 0.1).
  for (int p = 0; p < 35; ++p) e[p] = (p / 5 == 3 ? 1.0 : 0.05 * (p % 4));
  return e;
}

std::vector<float> singlesOf(const mxArray* a) {
  std::vector<float> v(mxGetM(a) * mxGetN(a));
  // Copies the single data out as floats so the result can be compared exactly with kernel output;
  // an empty array skips the copy.
  if (!v.empty()) std::memcpy(v.data(), mxGetData(a), v.size() * sizeof(float));
  return v;
}

TEST_F(WindowopGateway, WeighsAppliesAsTheKernels) {
  // Mirrors the gateway inputs below: a 5-by-7 edge map and the radius pair {2, 1}.
  const WindowGrid g = {5, 7, 2, 1};
  const Values e = edgeMap();
  auto r = callModule(3, {makeDouble(5, 7, e), makeRow({2, 1}), makeScalar(0.1)});
  ASSERT_TRUE(succeeds(r));
  // The weights come back as h rows (one per offset) by 35 columns (one per pixel), with factors
  // shaped like the edge map.
  const int64_t h = windowgraphOffsets(g);
  ASSERT_EQ(mxGetClassID(r.out[0]), mxSINGLE_CLASS);
  ASSERT_EQ(int64_t(mxGetM(r.out[0])), h);
  ASSERT_EQ(int64_t(mxGetN(r.out[0])), 35);
  ASSERT_EQ(mxGetM(r.out[1]), 5u);
  ASSERT_EQ(mxGetN(r.out[1]), 7u);

  std::vector<float> w(35 * h);
  // Dividing the byte count rounds down, so one more double covers any remainder; 100 bytes gives
  // 12 + 1 = 13 doubles, or 104 bytes.
  Values work(windowgraphWorkBytes(g) / sizeof(double) + 1), d(35), f(35);
  windowgraphWeigh<float>(g, e.data(), 0.1, 0, 7, w.data(), work.data());
  // Degrees read w before normalise rewrites it in place, and this order reproduces what the
  // gateway returns: out[1] holds the factors f and out[2] the degrees d.
  windowgraphDegrees<float>(g, w.data(), 0, 35, d.data(), f.data());
  windowgraphNormalise<float>(g, f.data(), 0, 35, w.data());
  // Vector equality compares floats by value, so the gateway's weights must match the kernels
  // exactly, not within a tolerance.
  EXPECT_TRUE(singlesOf(r.out[0]) == w);
  EXPECT_TRUE(sameBitsMemcmp(realOf(r.out[1]), f));
  EXPECT_TRUE(sameBitsMemcmp(realOf(r.out[2]), d));

  // Y = A X for three vectors, one a row of X.
  Values x(3 * 35);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(double(i));
  Values y(x.size());
  // X is 3-by-35 column-major, so each of its three rows is one vector over the 35 pixels, and the
  // kernel is told there are 3.
  windowgraphApply<float>(g, w.data(), f.data(), 3, x.data(), 0, 35, y.data());
  // Four inputs select apply: the weights and factors from weighing, the same radius, then X.
  auto a = callModule(1, {r.out[0], r.out[1], makeRow({2, 1}), makeDouble(3, 35, x)});
  ASSERT_TRUE(succeeds(a));
  EXPECT_TRUE(sameBitsMemcmp(realOf(a.out[0]), y));

  // Fewer outputs: the same weights.
  auto one = callModule(0, {makeDouble(5, 7, e), makeRow({2, 1}), makeScalar(0.1)});
  // Asked for no outputs, the gateway still fills the first slot.
  ASSERT_TRUE(succeeds(one));
  EXPECT_TRUE(singlesOf(one.out[0]) == w);
}

TEST_F(WindowopGateway, DenseSteps) {
  // A (2-by-3) and B (4-by-3): A * B'; T (2-by-4) and B: T * B.
  const Values a = {1, 2, 3, 4, 5, 6}, b = {1, 0, 2, 1, 0, 1, 3, 0, 1, 1, 0, 2};
  // B has as many columns as A, so the gateway forms A * B'; the first entry works out as 1*1 +
  // 3*0 + 5*1 = 6.
  auto g = callModule(1, {makeDouble(2, 3, a), makeDouble(4, 3, b)});
  ASSERT_TRUE(succeeds(g));
  ASSERT_EQ(mxGetM(g.out[0]), 2u);
  ASSERT_EQ(mxGetN(g.out[0]), 4u);
  Values want(8, 0.0);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j)
      for (int p = 0; p < 3; ++p) want[j * 2 + i] += a[p * 2 + i] * b[p * 4 + j];
  EXPECT_EQ(realOf(g.out[0]), want);
  const Values t = {1, -1, 2, 0, 0, 1, 1, 3};
  // T has 4 columns, B has 3, so A * B' cannot fit, but T's 4 columns match B's 4 rows and the
  // gateway takes T * B.
  auto y = callModule(1, {makeDouble(2, 4, t), makeDouble(4, 3, b)});
  ASSERT_TRUE(succeeds(y));
  ASSERT_EQ(mxGetM(y.out[0]), 2u);
  ASSERT_EQ(mxGetN(y.out[0]), 3u);
  Values times(6, 0.0);
  for (int i = 0; i < 2; ++i)
    for (int p = 0; p < 3; ++p)
      for (int l = 0; l < 4; ++l) times[p * 2 + i] += t[l * 2 + i] * b[p * 4 + l];
  EXPECT_EQ(realOf(y.out[0]), times);
}

TEST_F(WindowopGateway, Errors) {
  const mxArray* e = makeDouble(5, 7, edgeMap());
  const mxArray* r = makeScalar(1);
  const mxArray* s = makeScalar(0.1);
  // Two outputs are asked for so that both the weights and the factors exist for the apply cases.
  auto w = callModule(2, {e, r, s});
  ASSERT_TRUE(succeeds(w));
  const mxArray* x = makeDouble(1, 35, Values(35, 1.0));
  const mxArray* two = makeDouble(2, 2, {1, 2, 3, 4});
  const char* const inputs = "Two, three or four input arguments required";
  const char* const outputs = "Too many output arguments.";
  const char* const edges = "edges should be a real full double M-by-N array";
  const char* const radius = "radius should be a positive integer or two of them";
  const char* const rowRadius = "a row radius above 21 is not weighed here (use pixelaffinity)";
  const char* const sigma = "sigma should be a positive finite double scalar";
  const char* const grid = "the grid has more than 2^31 - 1 pixels or pairs a column";
  const char* const weights = "weights should be the single H-by-P array that weighing returned";
  const char* const factors = "factors should be the M-by-N double array that weighing returned";
  const char* const block = "X should be a real full double array of M*N columns";
  const char* const dense = "A and B should be real full double arrays";
  const char* const sizes = "A * B' needs as many columns in B as in A, A * B as many rows";
  const mxArray* single = makeTyped(mxSINGLE_CLASS, 5, 7, std::vector<float>(35, 1.0f));
  // Order is part of each case: single edges win over radius 0, a row radius of 22 wins over sigma
  // 0, a negative radius on apply wins over the weight check, and radius 2 fails as weights
  // because its row count differs.
  expectErrors({
      {"no inputs", 1, {}, inputs},
      {"one input", 1, {e}, inputs},
      {"five inputs", 1, {e, r, s, x, x}, inputs},
      {"four outputs", 4, {e, r, s}, outputs},
      {"two outputs of apply", 2, {w.out[0], w.out[1], r, x}, outputs},
      {"two outputs of a dense step", 2, {two, two}, outputs},
      {"single edges before all else", 1, {single, makeScalar(0), s}, edges},
      {"radius 0", 1, {e, makeScalar(0), s}, radius},
      {"radius 1.5", 1, {e, makeScalar(1.5), s}, radius},
      {"three radii", 1, {e, makeRow({1, 1, 1}), s}, radius},
      {"row radius 22", 1, {e, makeRow({22, 1}), makeScalar(0)}, rowRadius},
      {"sigma 0", 1, {e, r, makeScalar(0)}, sigma},
      {"sigma Inf", 1, {e, r, makeScalar(INFINITY)}, sigma},
      {"sigma NaN", 1, {e, r, makeScalar(NAN)}, sigma},
      {"sigma two values", 1, {e, r, makeRow({1, 2})}, sigma},
      {"empty edges", 1, {makeDouble(0, 3, {}), r, s}, grid},
      {"double weights", 1, {e, w.out[1], r, x}, weights},
      {"single factors", 1, {w.out[0], single, r, x}, factors},
      {"radius of apply", 1, {w.out[0], w.out[1], makeScalar(-1), x}, radius},
      {"weights of another radius", 1, {w.out[0], w.out[1], makeScalar(2), x}, weights},
      {"X of another width", 1, {w.out[0], w.out[1], r, makeDouble(1, 34, Values(34))}, block},
      {"single A", 1, {single, two}, dense},
      {"sizes that fit neither", 1, {makeDouble(2, 3, Values(6)), two}, sizes},
  });
}

TEST_F(WindowopGateway, OutOfMemoryAtEveryRequest) {
  const char* const work = "Not enough memory for temporary storage";
  const char* const output = "Not enough memory for the output matrix";
  // Requests in order: the weights, the factors and the degrees (outputs, or temporary where
  // not asked for), the work storage.
  const struct {
    const char* name;
    int nOut;
    // One-based index of the creation request made to fail; the weights are request 1.
    int failAt;
    // The output text appears only when the failing request is a returned array; with fewer
    // outputs the same request is temporary and reports the temporary text.
    const char* text;
  } cases[] = {
      {"weights", 1, 1, output},          {"factors, temporary", 1, 2, work},
      {"degrees, temporary", 1, 3, work}, {"work, one output", 1, 4, work},
      {"factors, output", 2, 2, output},  {"degrees, temporary of two", 2, 3, work},
      {"degrees, output", 3, 3, output},  {"work, three outputs", 3, 4, work},
  };
  for (const auto& c : cases) {
    // Clears any failure and the counters left by the previous case.
    hostlayer::reset();
    std::vector<const mxArray*> in = {makeDouble(5, 7, edgeMap()), makeScalar(1), makeScalar(0.1)};
    hostlayer::failCreation(c.failAt);
    auto r = callModule(c.nOut, in);
    EXPECT_TRUE(failsWith(r, c.text)) << c.name;
    // A count equal to failAt and no live temporaries show the gateway stops at the failing
    // request and frees what it held.
    EXPECT_EQ(hostlayer::creationCount(), c.failAt) << c.name;
    EXPECT_EQ(hostlayer::liveTemporaries(), 0) << c.name;
  }
  hostlayer::reset();
  // After reset, a dense step succeeds, so no injected failure outlives the loop.
  auto r = callModule(1, {makeDouble(2, 3, Values(6)), makeDouble(2, 3, Values(6))});
  ASSERT_TRUE(succeeds(r));
}

}  // namespace
