// sidescale for scipy's int32 index arrays, and the module's texts.
#include "module_sidescale.inc"

pixelgraph::Texts pixelgraph::sidescaleTexts() {
  return {PIXELGRAPH_TEXT(kThreeInputs),  PIXELGRAPH_TEXT(kTooManyOutputs),
          PIXELGRAPH_TEXT(kSparse),       PIXELGRAPH_TEXT(kFull),
          PIXELGRAPH_TEXT(kRowMismatch),  PIXELGRAPH_TEXT(kColMismatch),
          PIXELGRAPH_TEXT(kNoSpace),      PIXELGRAPH_TEXT(kSDouble),
          PIXELGRAPH_TEXT(kFactorDouble), PIXELGRAPH_TEXT(kTooManyColumns),
          PIXELGRAPH_TEXT(kBrokenLayout)};
}
