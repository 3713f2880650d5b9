// boxreach's source for the binding: its kernel, its mask count and its texts.
#include "unhosted.h"
// clang-format off: the module's source must follow the header that turns off its gateway
#include "boxreach.cpp"
// clang-format on
#include "modules.h"

pixelgraph::Texts pixelgraph::boxreachTexts() {
  return {PIXELGRAPH_TEXT(kTwoInputs),    PIXELGRAPH_TEXT(kTooManyOutputs),
          PIXELGRAPH_TEXT(kRadiusArray),  PIXELGRAPH_TEXT(kRadiusPositive),
          PIXELGRAPH_TEXT(kDouble),       PIXELGRAPH_TEXT(kSamp1Full),
          PIXELGRAPH_TEXT(kGridNegative), PIXELGRAPH_TEXT(kGridTooLarge),
          PIXELGRAPH_TEXT(kSamp2Match),   PIXELGRAPH_TEXT(kSamp2Full),
          PIXELGRAPH_TEXT(kNoSpace)};
}

int64_t pixelgraph::boxreachCountNonzero(const double* values, int64_t count) {
  return countNonzero(values, count);
}
