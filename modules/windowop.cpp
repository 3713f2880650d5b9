// windowop: the normalised pixel graph of pixelaffinity and symscale as an operator over the
// window, and the dense block steps of an eigensolver over it, for pixelsegment's eigen stage.
//
//   [weights, factors, degrees] = windowop(edges, radius, sigma)   weigh and normalise
//   Y = windowop(weights, factors, radius, X)                      Y = A X, blocks by rows
//   G = windowop(A, B)                                             A * B' (same columns)
//   Y = windowop(T, B)                                             T * B (otherwise)
//
// weights is single H-by-P (H forward offsets of each pixel, kernels/windowgraph.h), factors
// D^(-1/2) and degrees D as M-by-N doubles; X, Y hold one vector a row, one pixel a column, which
// is the kernel's row-by-row block. The module keeps nothing: the weights come back as input.
#include "windowop.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "frame.h"
#include "mex.h"
#include "windowgraph.h"

namespace {

using namespace windowopText;

enum { inEdges, inRadius, inSigma };
enum { outWeights, outFactors, outDegrees };
enum { inWeights, inFactors, inApplyRadius, inX };
enum { inLeft, inRight };
enum { outFirst };

bool isRealFullDouble(const mxArray* a) { return frame::isFullDouble(a) && !mxIsComplex(a); }

// One or two positive integers, the first at most the largest row radius.
bool readRadius(const mxArray* a, int32_t* rowRadius, int32_t* colRadius) {
  const int64_t n = frame::elementsOf(a);
  if (!isRealFullDouble(a) || (n != 1 && n != 2)) return false;
  const double* r = mxGetPr(a);
  for (int64_t i = 0; i < n; ++i)
    if (!(r[i] >= 1 && r[i] <= frame::kInt32Max && r[i] == std::floor(r[i]))) return false;
  *rowRadius = static_cast<int32_t>(r[0]);
  *colRadius = static_cast<int32_t>(r[n - 1]);
  return true;
}

// An output of the class and size into its slot, or the call ends with kNoSpace.
mxArray* created(mxArray** slot, int64_t rows, int64_t cols, mxClassID cls) {
  *slot = mxCreateNumericMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(cols), cls, mxREAL);
  if (!*slot) mexErrMsgTxt(kNoSpace);
  return *slot;
}

void weigh(int nOut, mxArray* outArgs[], const mxArray* inArgs[]) {
  if (nOut > 3) mexErrMsgTxt(kTooManyOutputs);
  const mxArray* edges = inArgs[inEdges];
  if (!isRealFullDouble(edges)) mexErrMsgTxt(kEdges);
  WindowGrid g = {};
  if (!readRadius(inArgs[inRadius], &g.rowRadius, &g.colRadius)) mexErrMsgTxt(kRadius);
  if (g.rowRadius > kWindowgraphMaxRowRadius) mexErrMsgTxt(kRowRadius);
  const mxArray* sigmaArray = inArgs[inSigma];
  const double sigma = isRealFullDouble(sigmaArray) && frame::elementsOf(sigmaArray) == 1
                           ? mxGetPr(sigmaArray)[0]
                           : 0.0;
  if (!(sigma > 0 && sigma <= 1.7976931348623157e308)) mexErrMsgTxt(kSigma);
  const int64_t m = frame::rowsOf(edges), n = frame::colsOf(edges);
  if (!windowopGridFits(m, n)) mexErrMsgTxt(kGrid);
  g.rows = static_cast<int32_t>(m);
  g.cols = static_cast<int32_t>(n);
  const size_t workBytes = windowgraphWorkBytes(g);
  if (workBytes == 0) mexErrMsgTxt(kGrid);

  // In order: the weights, the factors and the degrees (outputs where asked for, else temporary
  // storage), then the work storage.
  const int64_t h = windowgraphOffsets(g), p = g.pixels();
  float* weights =
      static_cast<float*>(mxGetData(created(&outArgs[outWeights], h, p, mxSINGLE_CLASS)));
  const bool factorsOut = frame::slotOffered(nOut, outFactors);
  const bool degreesOut = frame::slotOffered(nOut, outDegrees);
  double* factors = factorsOut ? mxGetPr(created(&outArgs[outFactors], m, n, mxDOUBLE_CLASS))
                               : static_cast<double*>(mxMalloc(static_cast<size_t>(p) * 8));
  if (!factors) mexErrMsgTxt(kNoTemporary);
  double* degrees = degreesOut ? mxGetPr(created(&outArgs[outDegrees], m, n, mxDOUBLE_CLASS))
                               : static_cast<double*>(mxMalloc(static_cast<size_t>(p) * 8));
  void* work = degrees ? mxMalloc(workBytes) : nullptr;
  if (!work) {
    if (!degreesOut) mxFree(degrees);
    if (!factorsOut) mxFree(factors);
    mexErrMsgTxt(kNoTemporary);
  }
  windowgraphWeigh(g, mxGetPr(edges), sigma, 0, g.cols, weights, work);
  mxFree(work);
  windowgraphDegrees(g, weights, 0, p, degrees, factors);
  windowgraphNormalise(g, factors, 0, p, weights);
  if (!degreesOut) mxFree(degrees);
  if (!factorsOut) mxFree(factors);
}

void apply(int nOut, mxArray* outArgs[], const mxArray* inArgs[]) {
  if (nOut > 1) mexErrMsgTxt(kTooManyOutputs);
  const mxArray* weightArray = inArgs[inWeights];
  const mxArray* factorArray = inArgs[inFactors];
  const mxArray* x = inArgs[inX];
  if (mxGetClassID(weightArray) != mxSINGLE_CLASS || mxIsSparse(weightArray) ||
      mxIsComplex(weightArray))
    mexErrMsgTxt(kWeights);
  if (!isRealFullDouble(factorArray)) mexErrMsgTxt(kFactors);
  WindowGrid g = {};
  if (!readRadius(inArgs[inApplyRadius], &g.rowRadius, &g.colRadius)) mexErrMsgTxt(kRadius);
  if (g.rowRadius > kWindowgraphMaxRowRadius) mexErrMsgTxt(kRowRadius);
  const int64_t m = frame::rowsOf(factorArray), n = frame::colsOf(factorArray);
  if (m < 1 || n < 1 || m * n > frame::kInt32Max) mexErrMsgTxt(kFactors);
  g.rows = static_cast<int32_t>(m);
  g.cols = static_cast<int32_t>(n);
  const int64_t p = g.pixels();
  if (frame::rowsOf(weightArray) != windowgraphOffsets(g) || frame::colsOf(weightArray) != p)
    mexErrMsgTxt(kWeights);
  const int64_t vectors = frame::rowsOf(x);
  if (!isRealFullDouble(x) || frame::colsOf(x) != p || vectors > frame::kInt32Max)
    mexErrMsgTxt(kBlock);
  mxArray* y = created(&outArgs[outFirst], vectors, p, mxDOUBLE_CLASS);
  if (vectors > 0)
    windowgraphApply(g, static_cast<const float*>(mxGetData(weightArray)), mxGetPr(factorArray),
                     static_cast<int32_t>(vectors), mxGetPr(x), 0, p, mxGetPr(y));
}

void dense(int nOut, mxArray* outArgs[], const mxArray* inArgs[]) {
  if (nOut > 1) mexErrMsgTxt(kTooManyOutputs);
  const mxArray* a = inArgs[inLeft];
  const mxArray* b = inArgs[inRight];
  if (!isRealFullDouble(a) || !isRealFullDouble(b)) mexErrMsgTxt(kDense);
  const int64_t ra = frame::rowsOf(a), ca = frame::colsOf(a);
  const int64_t rb = frame::rowsOf(b), cb = frame::colsOf(b);
  if (ra > frame::kInt32Max || rb > frame::kInt32Max) mexErrMsgTxt(kDenseSizes);
  if (ca == cb) {
    // A and B hold one pixel a column: the kernel's blocks of ra and rb columns. out (rb-by-ra
    // by rows) is ra-by-rb by columns: A * B'.
    mxArray* g = created(&outArgs[outFirst], ra, rb, mxDOUBLE_CLASS);
    double* out = mxGetPr(g);
    for (int64_t i = 0; i < ra * rb; ++i) out[i] = 0.0;
    windowgraphBlockInner(mxGetPr(b), static_cast<int32_t>(rb), mxGetPr(a),
                          static_cast<int32_t>(ra), 0, cb, out);
  } else if (ca == rb) {
    // B's columns are the kernel's rows; A (ra-by-rb by columns) is C (rb-by-ra by rows).
    mxArray* y = created(&outArgs[outFirst], ra, cb, mxDOUBLE_CLASS);
    windowgraphBlockTimes(mxGetPr(b), static_cast<int32_t>(rb), mxGetPr(a),
                          static_cast<int32_t>(ra), 0, cb, mxGetPr(y));
  } else {
    mexErrMsgTxt(kDenseSizes);
  }
}

}  // namespace

extern "C" void mexFunction(int nOut, mxArray* outArgs[], int nIn, const mxArray* inArgs[]) {
  if (nIn == 3) return weigh(nOut, outArgs, inArgs);
  if (nIn == 4) return apply(nOut, outArgs, inArgs);
  if (nIn == 2) return dense(nOut, outArgs, inArgs);
  mexErrMsgTxt(kInputs);
}
