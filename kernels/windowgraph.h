// The pixel graph of pixelaffinity and its normalised matrix as an operator over the window,
// without index lists: the graph joins every pixel of an M-by-N grid (numbered column by column)
// with the pixels within rowRadius rows and colRadius columns of it, clipped at the border, so one
// weight per pixel and window offset describes it, and half the offsets by symmetry.
//
// The forward offsets of a pixel, numbered o = 0 .. H - 1 (H = windowgraphOffsets): first the
// rows below it in its own column (row step 1 to rowRadius), then for each column step 1 to
// colRadius the rows -rowRadius to rowRadius. In this order the pixel numbers p + offset ascend.
// weights[p * H + o] belongs to the pair of pixel p and its forward offset o, and is 0 where that
// pixel lies outside the grid. The pair's reverse is pixel q's backward offset o.
//
// The three steps, none of which calls a host or allocates (work storage comes from the caller):
//   1. windowgraphWeigh, for the pixels of a range of columns (so that ranges may be weighed at
//      once): W(p, q) = (exp(w(p, q) / -sigma) + exp(w(q, p) / -sigma)) / 2, with w pathpeak's
//      weight on the edge map in each direction; the entries pixelaffinity stores, bit for bit.
//   2. windowgraphDegrees, for a range of pixels: d(p) = sum of W(p, q) over q in ascending order
//      from +0, 1 for p itself (as symscale sums it), and the factors 1 / sqrt(d(p)).
//   3. windowgraphNormalise (symscale's (f(p) * f(q)) * W(p, q)), then windowgraphApply: rows of
//      Y = A X for a block of vectors, each weight read once per block.
// Weights are double (the entries above, exactly) or float (half the memory and traffic; the
// matrix stays symmetric exactly, as each pair is stored once).
#ifndef KERNELS_WINDOWGRAPH_H
#define KERNELS_WINDOWGRAPH_H

#include <cstddef>
#include <cstdint>

// A window's shape on a grid; valid for rows and cols at least 1 with rows x cols below 2^31, and
// radii at least 1.
struct WindowGrid {
  int32_t rows, cols, rowRadius, colRadius;
  int64_t pixels() const { return static_cast<int64_t>(rows) * cols; }
};

// The largest row radius windowgraphWeigh takes. It weighs the grid in blocks of columns, each
// block as a grid of its own; pathpeak's walk then sees the same distances and rows, and columns
// moved by the block's first: its sample along a path of n rows lies in column
// truncToInt32((slope x k + 0.5) + column), and up to n = 21 the fraction of slope x k + 0.5
// lies 2^-21 or more short of a whole number, so that adding any column below 2^31 truncates to
// the same column moved. At n = 22 it does not (15/22 at k = 11).
constexpr int32_t kWindowgraphMaxRowRadius = 21;

// H: the forward offsets of a pixel, rowRadius + colRadius x (2 x rowRadius + 1).
int64_t windowgraphOffsets(const WindowGrid& g);

// The bytes of work storage windowgraphWeigh needs for one call (any range of columns); 0 when
// a column's pairs, twice over, exceed 2^31 - 1 (pathpeak's count), which no call can weigh.
size_t windowgraphWorkBytes(const WindowGrid& g);

// The weights of the pixels of columns firstCol to endCol - 1 (all their forward offsets) from
// the edge map, for a row radius of at most kWindowgraphMaxRowRadius (P doubles), into weights (P x
// H entries; only those rows are written). work holds windowgraphWorkBytes bytes, aligned for
// doubles; calls on disjoint ranges may run at once, each with its own work storage.
template <class Weight>
void windowgraphWeigh(const WindowGrid& g, const double* edges, double sigma, int32_t firstCol,
                      int32_t endCol, Weight* weights, void* work);

// The degrees and the factors 1 / sqrt(degree) of pixels first to end - 1, from the weights of
// every pixel within the window of those. Every degree is 1 or more: pathpeak's weights are never
// NaN nor negative, whatever the edge map holds, so the affinities lie in 0 to 1.
template <class Weight>
void windowgraphDegrees(const WindowGrid& g, const Weight* weights, int64_t first, int64_t end,
                        double* degrees, double* factors);

// weights[p * H + o] = (factors[p] * factors[q]) * weights[p * H + o] for pixels first to end - 1.
template <class Weight>
void windowgraphNormalise(const WindowGrid& g, const double* factors, int64_t first, int64_t end,
                          Weight* weights);

// Rows first to end - 1 of Y = A X, where A is the normalised matrix (weights after
// windowgraphNormalise, and (f(p) * f(p)) x 1 for a pixel with itself) and X, Y hold `vectors`
// columns stored row by row (x[p * vectors + j]). Each row is summed in one fixed order, so a row
// is the same whichever range it is computed in.
template <class Weight>
void windowgraphApply(const WindowGrid& g, const Weight* weights, const double* factors,
                      int32_t vectors, const double* x, int64_t first, int64_t end, double* y);

// Dense steps of a block eigensolver over blocks stored row by row, one row per pixel, for the
// rows first to end - 1 (so that ranges may run at once): out += A^T B (ca x cb, row by row),
// and Y = A C (C ca x cb, row by row; Y's rows written).
void windowgraphBlockInner(const double* a, int32_t ca, const double* b, int32_t cb, int64_t first,
                           int64_t end, double* out);
void windowgraphBlockTimes(const double* a, int32_t ca, const double* c, int32_t cb, int64_t first,
                           int64_t end, double* y);

// The product has two forms with the same results, bit for bit: a portable one, and a wide one
// (AVX) wherever the build has it and the CPU runs it, which windowgraphApply takes (asking the
// CPU on every call). windowgraphApplyForm runs the form named: the wide one only where
// windowgraphWideAvailable() said so, the portable one anywhere.
bool windowgraphWideAvailable();
template <class Weight>
void windowgraphApplyForm(bool wide, const WindowGrid& g, const Weight* weights,
                          const double* factors, int32_t vectors, const double* x, int64_t first,
                          int64_t end, double* y);

#endif
