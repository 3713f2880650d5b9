// groupsum's kernel: the rows of a dense matrix added up by group, each element of the sums in
// ascending row order from +0.
#include "groupsum.h"

#include <cstdint>

#include "numbers.h"

using namespace groupsumText;

const KernelText groupsumTexts[] = {
    PIXELGRAPH_TEXT(kTwoInputs),  PIXELGRAPH_TEXT(kTooManyOutputs), PIXELGRAPH_TEXT(kMismatch),
    PIXELGRAPH_TEXT(kDataClass),  PIXELGRAPH_TEXT(kLabelsClass),    PIXELGRAPH_TEXT(kDataTooLarge),
    PIXELGRAPH_TEXT(kCountEmpty), PIXELGRAPH_TEXT(kCountClass),     PIXELGRAPH_TEXT(kCountNegative),
    PIXELGRAPH_TEXT(kLabelRange), PIXELGRAPH_TEXT(kNoSpace),        {nullptr, nullptr}};

void groupsumKernel(const double* data, int32_t dataRows, int32_t dataCols, const double* labels,
                    int32_t groupCount, double* out) {
  // Empty data may come without storage: nothing to add, and no pointer to offset.
  if (dataRows <= 0 || dataCols <= 0) return;
  const int64_t rows = dataRows, cols = dataCols, groups = groupCount;
  // Output row of data row i, or -1 for a label that names no output row (the row is left out).
  auto groupOf = [&](int64_t i) -> int64_t {
    const int64_t g = int64_t(numbers::truncToInt32(labels[i])) - 1;
    return g >= 0 && g < groups ? g : -1;
  };
  int64_t i = 0;
  // Four rows at a time: their labels are converted once and each column then takes four
  // additions, which the rows' order keeps in sequence for every output element. Four rows of
  // one group (as regions give them) are summed in a register, one rounding per addition as in
  // memory.
  for (; i + 4 <= rows; i += 4) {
    const int64_t g0 = groupOf(i), g1 = groupOf(i + 1), g2 = groupOf(i + 2), g3 = groupOf(i + 3);
    const double* x = data + i;
    if ((g0 | g1 | g2 | g3) < 0) {
      // A row left out: row by row.
      for (int64_t k = 0; k < 4; ++k) {
        const int64_t g = k == 0 ? g0 : k == 1 ? g1 : k == 2 ? g2 : g3;
        if (g < 0) continue;
        for (int64_t j = 0; j < cols; ++j) out[g + j * groups] += x[k + j * rows];
      }
    } else if (g0 == g1 && g1 == g2 && g2 == g3) {
      double* r = out + g0;
      for (int64_t j = 0; j < cols; ++j, r += groups, x += rows)
        *r = (((*r + x[0]) + x[1]) + x[2]) + x[3];
    } else {
      double *r0 = out + g0, *r1 = out + g1, *r2 = out + g2, *r3 = out + g3;
      for (int64_t j = 0; j < cols; ++j, x += rows) {
        const int64_t c = j * groups;
        r0[c] += x[0];
        r1[c] += x[1];
        r2[c] += x[2];
        r3[c] += x[3];
      }
    }
  }
  for (; i < rows; ++i) {
    const int64_t g = groupOf(i);
    if (g < 0) continue;
    for (int64_t j = 0; j < cols; ++j) out[g + j * groups] += data[i + j * rows];
  }
}

bool groupsumLabelsInRange(const double* labels, int64_t count, int32_t groupCount) {
  for (int64_t i = 0; i < count; ++i) {
    const int32_t label = numbers::truncToInt32(labels[i]);
    if (label < 1 || label > groupCount) return false;
  }
  return true;
}
