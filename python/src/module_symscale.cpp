// symscale's source for the binding: its kernels (declared in kernels.h), its check of the
// column starts and its texts.
#include "unhosted.h"
// clang-format off: the module's source must follow the header that turns off its gateway
#include "symscale.cpp"
// clang-format on
#include "modules.h"

pixelgraph::Texts pixelgraph::symscaleTexts() {
  return {PIXELGRAPH_TEXT(kOneOrTwoInputs), PIXELGRAPH_TEXT(kTooManyOutputs),
          PIXELGRAPH_TEXT(kSparse),         PIXELGRAPH_TEXT(kRealDouble),
          PIXELGRAPH_TEXT(kSquare),         PIXELGRAPH_TEXT(kFactorClass),
          PIXELGRAPH_TEXT(kFactorLength),   PIXELGRAPH_TEXT(kTooManyColumns),
          PIXELGRAPH_TEXT(kBrokenLayout),   PIXELGRAPH_TEXT(kBadDegree),
          PIXELGRAPH_TEXT(kNoWorkMemory),   PIXELGRAPH_TEXT(kNoMemory)};
}

bool pixelgraph::symscaleColumnStartsHold(const int32_t* colStart, int64_t cols,
                                          uint64_t capacity) {
  return colStartsHold(colStart, cols, capacity);
}
