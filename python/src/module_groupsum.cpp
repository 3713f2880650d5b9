// groupsum's source for the binding: its kernel, its label check and its texts.
#include "unhosted.h"
// clang-format off: the module's source must follow the header that turns off its gateway
#include "groupsum.cpp"
// clang-format on
#include "modules.h"

pixelgraph::Texts pixelgraph::groupsumTexts() {
  return {PIXELGRAPH_TEXT(kTwoInputs),    PIXELGRAPH_TEXT(kTooManyOutputs),
          PIXELGRAPH_TEXT(kMismatch),     PIXELGRAPH_TEXT(kNoSpace),
          PIXELGRAPH_TEXT(kDataClass),    PIXELGRAPH_TEXT(kLabelsClass),
          PIXELGRAPH_TEXT(kDataTooLarge), PIXELGRAPH_TEXT(kCountEmpty),
          PIXELGRAPH_TEXT(kCountClass),   PIXELGRAPH_TEXT(kCountNegative),
          PIXELGRAPH_TEXT(kLabelRange)};
}

bool pixelgraph::groupsumLabelsInRange(const double* labels, int64_t count, int32_t groupCount) {
  return labelsInRange(labels, count, groupCount);
}
