// pathpeak's source for the binding: its kernel, its pattern check and its texts.
#include "unhosted.h"
// clang-format off: the module's source must follow the header that turns off its gateway
#include "pathpeak.cpp"
// clang-format on
#include "modules.h"

pixelgraph::Texts pixelgraph::pathpeakTexts() {
  return {PIXELGRAPH_TEXT(kFourInputs),
          PIXELGRAPH_TEXT(kTooManyOutputs),
          PIXELGRAPH_TEXT(kDimensions),
          PIXELGRAPH_TEXT(kIndexClass),
          PIXELGRAPH_TEXT(kMask),
          PIXELGRAPH_TEXT(kValueMapClass),
          PIXELGRAPH_TEXT(kMaskFull),
          PIXELGRAPH_TEXT(kRangeBeyondList),
          PIXELGRAPH_TEXT(kEntryBeyondGrid),
          PIXELGRAPH_TEXT(kNoMemory)};
}
