// packcols' source for the binding: its kernel, its checks of the lists and its texts.
#include "unhosted.h"
// clang-format off: the module's source must follow the header that turns off its gateway
#include "packcols.cpp"
// clang-format on
#include "modules.h"

pixelgraph::Texts pixelgraph::packcolsTexts() {
  return {PIXELGRAPH_TEXT(kFourInputs),      PIXELGRAPH_TEXT(kTooManyOutputs),
          PIXELGRAPH_TEXT(kMismatch),        PIXELGRAPH_TEXT(kCannotFit),
          PIXELGRAPH_TEXT(kNoMemory),        PIXELGRAPH_TEXT(kRowCountEmpty),
          PIXELGRAPH_TEXT(kRowCountClass),   PIXELGRAPH_TEXT(kRowIndexClass),
          PIXELGRAPH_TEXT(kColStartClass),   PIXELGRAPH_TEXT(kValuesClass),
          PIXELGRAPH_TEXT(kColStartBroken),  PIXELGRAPH_TEXT(kRowOutOfRange),
          PIXELGRAPH_TEXT(kRowsNotAscending)};
}

const char* pixelgraph::packcolsListFault(const uint32_t* rowIndex, const uint32_t* colStart,
                                          int64_t colCount, int64_t nonzeroCount,
                                          int64_t rowCount) {
  if (!columnStartsValid(colStart, colCount, nonzeroCount)) return kColStartBroken;
  return rowIndexFault(rowIndex, colStart, colCount, rowCount);
}
