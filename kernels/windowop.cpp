/*
 * Holds windowop's table of texts, each entered through PIXELGRAPH_TEXT in the header's order and
 * ended by a pair of nulls, and the host-free check of an edge map's grid size.
 */
#include "windowop.h"

using namespace windowopText;

const KernelText windowopTexts[] = {
    PIXELGRAPH_TEXT(kInputs),  PIXELGRAPH_TEXT(kTooManyOutputs), PIXELGRAPH_TEXT(kEdges),
    PIXELGRAPH_TEXT(kRadius),  PIXELGRAPH_TEXT(kRowRadius),      PIXELGRAPH_TEXT(kSigma),
    PIXELGRAPH_TEXT(kGrid),    PIXELGRAPH_TEXT(kWeights),        PIXELGRAPH_TEXT(kFactors),
    PIXELGRAPH_TEXT(kBlock),   PIXELGRAPH_TEXT(kDense),          PIXELGRAPH_TEXT(kDenseSizes),
    PIXELGRAPH_TEXT(kNoSpace), PIXELGRAPH_TEXT(kNoTemporary),    {nullptr, nullptr}};

bool windowopGridFits(int64_t rows, int64_t cols) {
  const int64_t most = 2147483647;
  // Each side is bounded before the product is taken, so rows * cols is at most (2^31 - 1)^2,
  // below 2^63, and cannot overflow int64_t.
  return rows >= 1 && cols >= 1 && rows <= most && cols <= most && rows * cols <= most;
}
