// The shared frame: number conversion, the version export, and the host layer's own checks that
// the module tests rely on.
#include "frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "hostlayer.h"
#include "mexversion.h"

using frame::truncToInt32;

TEST(TruncToInt32, TruncatesTowardZeroAndMapsEverythingElseToMin) {
  const int32_t lo = std::numeric_limits<int32_t>::min();
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {2.9, 2},
      {-0.5, 0},
      {-1.5, -1},
      {-0.0, 0},
      {2147483647.0, 2147483647},
      {2147483647.9, 2147483647},
      {2147483648.0, lo},
      {-2147483648.0, lo},
      {-2147483648.9, lo},
      {-2147483649.0, lo},
      {1e300, lo},
      {std::numeric_limits<double>::infinity(), lo},
      {-std::numeric_limits<double>::infinity(), lo},
      {std::nan(""), lo},
  };
  // Streaming c.in names the failing input, since the case table carries no labels.
  for (const auto& c : cases) EXPECT_EQ(truncToInt32(c.in), c.out) << c.in;
}

TEST(MexVersion, SamePointerToTheSameTextOnEveryCall) {
  const char* first = mexVersion();
  EXPECT_STREQ(first, "MATLAB R14 native");
  // EXPECT_EQ compares the pointers here, not the text, so a second call must hand back the very
  // same storage.
  EXPECT_EQ(mexVersion(), first);
}

namespace {
// These have the mexFunction signature so hostlayer::call can run them as modules; writesSlot
// stores a fresh 1-by-1 double in the given output slot.
void writesSlot(int slot, mxArray* out[]) { out[slot] = mxCreateDoubleMatrix(1, 1, mxREAL); }
void writesSlot0(int, mxArray* out[], int, const mxArray*[]) { writesSlot(0, out); }
void writesSlot1(int, mxArray* out[], int, const mxArray*[]) { writesSlot(1, out); }
void fails(int, mxArray*[], int, const mxArray*[]) { mexErrMsgTxt("failed here"); }
void createsTwo(int, mxArray* out[], int, const mxArray*[]) {
  out[0] = mxCreateDoubleMatrix(2, 2, mxREAL);
  // The 2-by-2 matrix is creation 1 and the sparse matrix creation 2, so an injected failure at 2
  // makes mxCreateSparse return null and the function fail with its own text.
  if (!mxCreateSparse(2, 2, 1, mxREAL)) mexErrMsgTxt("second failed");
}
}  // namespace

class Layer : public ::testing::Test {
 protected:
  // Resetting on both sides keeps the counters and pending injected failures of one test out of
  // the next.
  void SetUp() override { hostlayer::reset(); }
  void TearDown() override { hostlayer::reset(); }
};

// With nOut 0 or 1 only slot 0 exists and writing slot 1 throws LayerFault; with nOut 2 slot 1
// takes the array and slot 0 stays null.
TEST_F(Layer, OffersMaxOfNOutAndOneSlotsAndCatchesWritesBeyond) {
  EXPECT_NO_THROW(hostlayer::call(writesSlot0, 0, {}));
  EXPECT_THROW(hostlayer::call(writesSlot1, 0, {}), hostlayer::LayerFault);
  EXPECT_THROW(hostlayer::call(writesSlot1, 1, {}), hostlayer::LayerFault);
  auto r = hostlayer::call(writesSlot1, 2, {});
  ASSERT_EQ(r.out.size(), 2u);
  EXPECT_EQ(r.out[0], nullptr);
  EXPECT_NE(r.out[1], nullptr);
}

TEST_F(Layer, ErrorTextReachesTheCaller) {
  auto r = hostlayer::call(fails, 1, {});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.error, "failed here");
}

// failCreation(2) leaves creation 1 alone; the failed attempt still counts, giving 2, and the
// array made before the failure stays in out[0].
TEST_F(Layer, InjectedFailureHitsTheKthCreation) {
  hostlayer::failCreation(2);
  auto r = hostlayer::call(createsTwo, 1, {});
  EXPECT_EQ(r.error, "second failed");
  EXPECT_NE(r.out[0], nullptr);
  EXPECT_EQ(hostlayer::creationCount(), 2);
  // The failure is used up.
  EXPECT_FALSE(hostlayer::call(createsTwo, 1, {}).failed);
}

// A 2-by-3 complex matrix has 6 zero reals and an imaginary part; a sparse matrix asked for 0
// nonzeros still gets room for 1 and a jc of n + 1 = 3 zeros; a full matrix with no elements has
// null data.
TEST_F(Layer, CreatedArraysAreZeroFilledAndSparseHasRoomForOne) {
  mxArray* d = mxCreateDoubleMatrix(2, 3, mxCOMPLEX);
  ASSERT_NE(d, nullptr);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(mxGetPr(d)[k], 0.0);
  EXPECT_NE(mxGetPi(d), nullptr);
  mxArray* s = mxCreateSparse(3, 2, 0, mxREAL);
  EXPECT_EQ(mxGetNzmax(s), mwSize(1));
  EXPECT_EQ(hostlayer::jcOf(s), (std::vector<int64_t>{0, 0, 0}));
  EXPECT_EQ(mxGetPi(s), nullptr);
  EXPECT_EQ(mxGetData(mxCreateDoubleMatrix(0, 3, mxREAL)), nullptr);
}

TEST_F(Layer, RefusesStorageItNeverGaveAndNegativeSizes) {
  double local[2];
  mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
  EXPECT_THROW(mxSetData(a, local), hostlayer::LayerFault);
  EXPECT_THROW(mxRealloc(local, 8), hostlayer::LayerFault);
  // Only a signed mwSize can hold -1, so the size check is exercised just there.
  if (std::numeric_limits<mwSize>::is_signed) {
    EXPECT_EQ(mxCreateDoubleMatrix(static_cast<mwSize>(-1), 1, mxREAL), nullptr);
  }
}

TEST_F(Layer, ReallocKeepsContentsAndResizeToNothingFrees) {
  mxArray* a = mxCreateNumericMatrix(4, 1, mxUINT32_CLASS, mxREAL);
  auto* p = static_cast<uint32_t*>(mxGetData(a));
  p[0] = 7;
  p[1] = 9;
  // Shrinking the 16-byte block of four uint32 to 8 bytes keeps the first two, 7 and 9, and
  // records the requested byte count.
  void* q = mxRealloc(p, 8);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(static_cast<uint32_t*>(q)[1], 9u);
  EXPECT_EQ(hostlayer::lastReallocBytes(), 8);
  EXPECT_EQ(mxRealloc(q, 0), nullptr);
}

TEST_F(Layer, TemporaryStorageIsARequestToFreeOrToHandOver) {
  void* p = mxMalloc(16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(hostlayer::creationCount(), 1);
  EXPECT_EQ(hostlayer::liveTemporaries(), 1);
  mxFree(p);
  // Freeing null is accepted and changes no count.
  mxFree(nullptr);
  EXPECT_EQ(hostlayer::liveTemporaries(), 0);
  // Fault injection counts it among the creations.
  hostlayer::failCreation(1);
  EXPECT_EQ(mxMalloc(8), nullptr);
  // The failed mxMalloc returns null yet raises the creation count from 1 to 2.
  EXPECT_EQ(hostlayer::creationCount(), 2);
  // Storage the layer did not give by mxMalloc, or gave to an array, is not the module's to free.
  double local[2];
  EXPECT_THROW(mxFree(local), hostlayer::LayerFault);
  mxArray* a = mxCreateDoubleMatrix(2, 1, mxREAL);
  EXPECT_THROW(mxFree(mxGetPr(a)), hostlayer::LayerFault);
  // Handed to an array, a block belongs to it.
  void* q = mxMalloc(8);
  // mxSetData takes the block off the temporaries, so the module may no longer free it.
  mxSetData(a, q);
  EXPECT_EQ(hostlayer::liveTemporaries(), 0);
  EXPECT_THROW(mxFree(q), hostlayer::LayerFault);
}
