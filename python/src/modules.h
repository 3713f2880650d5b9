// What the binding takes from the modules' sources (module_NAME.cpp): the kernels of
// modules/kernels.h, the modules' own checks that need no host, and their texts.
#ifndef PIXELGRAPH_PYTHON_MODULES_H
#define PIXELGRAPH_PYTHON_MODULES_H

#include <cstdint>
#include <utility>
#include <vector>

namespace pixelgraph {

// A module's texts, by the names of their constants in its source.
using Texts = std::vector<std::pair<const char*, const char*>>;

Texts boxreachTexts();
Texts pathpeakTexts();
Texts packcolsTexts();
Texts sidescaleTexts();
Texts groupsumTexts();
Texts packsymTexts();
Texts symscaleTexts();

// boxreach: the entries of a mask that are not zero (NaN included).
int64_t boxreachCountNonzero(const double* values, int64_t count);

// packcols: the text of the first fault of column-compressed lists (column starts, then row
// indices in storage order), or null when they describe a sparse matrix of rowCount rows.
const char* packcolsListFault(const uint32_t* rowIndex, const uint32_t* colStart, int64_t colCount,
                              int64_t nonzeroCount, int64_t rowCount);

// sidescale with 32-bit or 64-bit indices: column starts from 0, never decreasing, ending
// within capacity.
bool sidescaleColumnStartsHold(const int32_t* colStart, int64_t cols, int64_t capacity);
bool sidescaleColumnStartsHold(const int64_t* colStart, int64_t cols, int64_t capacity);
// The kernel's pass that stops, returning false, at the first row index at or above rowBound
// that would pick a row factor. Absent factors and imaginary parts are null.
bool sidescaleBounded(int32_t cols, const int32_t* sColStart, const int32_t* sRowIndex,
                      const double* sReal, const double* sImag, const double* rowFactor,
                      const double* colFactor, int32_t* rColStart, int32_t* rRowIndex,
                      double* rReal, double* rImag, uint64_t rowBound);
bool sidescaleBounded(int32_t cols, const int64_t* sColStart, const int64_t* sRowIndex,
                      const double* sReal, const double* sImag, const double* rowFactor,
                      const double* colFactor, int64_t* rColStart, int64_t* rRowIndex,
                      double* rReal, double* rImag, uint64_t rowBound);

// groupsum: every label names an output row once truncated (1 to groupCount).
bool groupsumLabelsInRange(const double* labels, int64_t count, int32_t groupCount);

// packsym: the text of a fault that packsymPatternFault reports, or null when it reports none.
const char* packsymFaultText(int fault);

// symscale with 32-bit indices: column starts from 0, never decreasing, ending within
// capacity. (64-bit column starts pass the same rule exactly when they pass sidescale's.)
bool symscaleColumnStartsHold(const int32_t* colStart, int64_t cols, uint64_t capacity);

}  // namespace pixelgraph

#endif
