// Dense steps of a block eigensolver over the window graph's blocks, each stored row by row, one
// row per pixel (x[p * columns + j], the layout windowgraphApply reads and writes), for the rows
// first to end - 1, so that ranges may run at once. Each sum runs over the pixels in ascending
// order, so a result does not depend on the range it is computed in.
#ifndef KERNELS_WINDOWGRAPH_BLOCK_H
#define KERNELS_WINDOWGRAPH_BLOCK_H

#include <cstdint>

// out += A^T B: A of ca columns, B of cb columns, out ca x cb row by row.
void windowgraphBlockInner(const double* a, int32_t ca, const double* b, int32_t cb, int64_t first,
                           int64_t end, double* out);
// Rows first to end - 1 of Y = A C: A of ca columns, C ca x cb row by row, Y of cb columns.
void windowgraphBlockTimes(const double* a, int32_t ca, const double* c, int32_t cb, int64_t first,
                           int64_t end, double* y);

#endif
