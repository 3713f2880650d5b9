// packsym's source for the binding: its kernels (declared in kernels.h) and its texts.
#include "unhosted.h"
// clang-format off: the module's source must follow the header that turns off its gateway
#include "packsym.cpp"
// clang-format on
#include "modules.h"

pixelgraph::Texts pixelgraph::packsymTexts() {
  return {PIXELGRAPH_TEXT(kThreeInputs),      PIXELGRAPH_TEXT(kTooManyOutputs),
          PIXELGRAPH_TEXT(kRowIndexClass),    PIXELGRAPH_TEXT(kColStartClass),
          PIXELGRAPH_TEXT(kValuesClass),      PIXELGRAPH_TEXT(kNoColumnStart),
          PIXELGRAPH_TEXT(kMismatch),         PIXELGRAPH_TEXT(kTooLarge),
          PIXELGRAPH_TEXT(kColStartBroken),   PIXELGRAPH_TEXT(kRowOutOfRange),
          PIXELGRAPH_TEXT(kRowsNotAscending), PIXELGRAPH_TEXT(kNoWorkMemory),
          PIXELGRAPH_TEXT(kNoMemory)};
}

const char* pixelgraph::packsymFaultText(int fault) { return patternText(fault); }
