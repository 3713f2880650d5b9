// The kernels of the modules, for tests, benchmarks and other bindings. Each is defined in its
// module's source next to the gateway; none calls the host or allocates (work storage comes from
// the caller). Index arrays of host sparse matrices use the host's mwIndex; the kernels of packsym
// and symscale are templates over that index type, defined for int32_t, int64_t, uint32_t and
// uint64_t, so that bindings whose sparse arrays carry other indices use them as they are.
#ifndef MODULES_KERNELS_H
#define MODULES_KERNELS_H

#include <cstdint>

#include "mex.h"

// Window neighbour lists of a rows-by-cols grid; returns the number of entries written.
int32_t boxreachKernel(int32_t rowRadius, int32_t colRadius, int32_t rows, int32_t cols,
                       const double* samp1, const double* samp2, uint32_t* pairIndex,
                       uint32_t* pairStart);

// Path-maximum weight of every pair of a pattern over a map of pixels values (rows per column).
void pathpeakKernel(int32_t rows, int32_t pixels, const double* valueMap, const uint32_t* pairIndex,
                    const uint32_t* pairStart, const double* mask, double* pairWeight,
                    int32_t pairCount);

// pathpeakKernel has two walks with the same results, bit for bit: a portable one, and a wide
// one (AVX2) that it takes for patterns of 65536 entries or more (with a mask, of more than 9
// entries a pixel on average) wherever the build has it and the CPU runs it (pathpeakPatternFault
// likewise, for 65536 entries or more). pathpeakKernelWalk runs the walk named, the portable one
// where the wide one cannot run.
enum PathpeakWalk { kPathpeakWalkPortable, kPathpeakWalkWide };
bool pathpeakWideWalkAvailable();
void pathpeakKernelWalk(PathpeakWalk walk, int32_t rows, int32_t pixels, const double* valueMap,
                        const uint32_t* pairIndex, const uint32_t* pairStart, const double* mask,
                        double* pairWeight, int32_t pairCount);

// What pathpeakKernel trusts of a pattern: every non-empty range within the pairCount entries
// and holding pixel numbers below pixels. Returns the fault of the first pixel whose range
// breaks it (a range beyond the entries before its entries), or kPatternSound.
enum { kPatternSound, kPatternRangeBeyondList, kPatternEntryBeyondGrid };
int pathpeakPatternFault(int32_t pixels, const uint32_t* pairIndex, const uint32_t* pairStart,
                         int64_t pairCount);
// The same on the walk named (see pathpeakKernelWalk).
int pathpeakPatternFaultWalk(PathpeakWalk walk, int32_t pixels, const uint32_t* pairIndex,
                             const uint32_t* pairStart, int64_t pairCount);

// pathpeakKernel with pathpeakPatternFault's check on the way, in one pass over the pattern: each
// pixel's range is made sure of just before it is weighed, and the walk stops at the first fault
// and returns it, as pathpeakPatternFault would (kPatternSound when there is none). The weights of
// the pixels before that one are written, those of the pixels after it are not, and of its own
// range some may be.
int pathpeakKernelChecked(int32_t rows, int32_t pixels, const double* valueMap,
                          const uint32_t* pairIndex, const uint32_t* pairStart, const double* mask,
                          double* pairWeight, int64_t pairCount);
// The same on the walk named (see pathpeakKernelWalk).
int pathpeakKernelCheckedWalk(PathpeakWalk walk, int32_t rows, int32_t pixels,
                              const double* valueMap, const uint32_t* pairIndex,
                              const uint32_t* pairStart, const double* mask, double* pairWeight,
                              int64_t pairCount);

// Copies column-compressed lists into a host sparse matrix's storage.
void packcolsKernel(const uint32_t* rowIndex, const uint32_t* colStart, const double* values,
                    int32_t nonzeroCount, int32_t colCount, mwIndex* outRowIndex,
                    mwIndex* outColStart, double* outValues);

// R = diag(rowFactor) * S * diag(colFactor) on S's pattern; absent factors and imaginary parts
// are null.
void sidescaleKernel(int32_t cols, const mwIndex* sColStart, const mwIndex* sRowIndex,
                     const double* sReal, const double* sImag, const double* rowFactor,
                     const double* colFactor, mwIndex* rColStart, mwIndex* rRowIndex, double* rReal,
                     double* rImag);

// Adds every data row into the output row its label names; out is zero-filled on entry.
void groupsumKernel(const double* data, int32_t dataRows, int32_t dataCols, const double* labels,
                    int32_t groupCount, double* out);

// packsym: S = (W + W') / 2 for the cols-by-cols matrix W of a pattern (rowIndex, colStart) and its
// values, on the union of the pattern and its transpose. The steps, in the gateway's order:
//   1. packsymPatternFault: the lists must form a valid pattern (nonzeroCount entries).
//   2. packsymPatternSymmetric, with work.start (cols + 1 entries) as its only work storage.
//   3. A pattern that is not symmetric: packsymTranspose, with work.index and work.value
//      (nonzeroCount entries each), gives the number of entries of S.
//   4. packsymKernel fills S's storage: cols + 1 column starts and that many entries (the
//      pattern's own count when it is symmetric, with work.index and work.value null).
enum {
  kPackPatternSound,
  kPackStartsBroken,      // colStart[0] != 0, a decrease, or colStart[cols] != nonzeroCount
  kPackRowOutOfRange,     // a row index at or above cols (a negative int32 one included)
  kPackRowsNotAscending,  // a row index not above the one before it in its column
};
int packsymPatternFault(int32_t cols, const uint32_t* rowIndex, const uint32_t* colStart,
                        int64_t nonzeroCount);
struct PacksymWork {
  uint32_t* start;  // cols + 1 entries
  uint32_t* index;  // nonzeroCount entries, or null for a symmetric pattern
  double* value;    // nonzeroCount entries, or null for a symmetric pattern
};
bool packsymPatternSymmetric(int32_t cols, const uint32_t* rowIndex, const uint32_t* colStart,
                             PacksymWork work);
int64_t packsymTranspose(int32_t cols, const uint32_t* rowIndex, const uint32_t* colStart,
                         const double* values, PacksymWork work);
template <class Index>
void packsymKernel(int32_t cols, const uint32_t* rowIndex, const uint32_t* colStart,
                   const double* values, PacksymWork work, Index* outColStart, Index* outRowIndex,
                   double* outValues);

// symscale: A(i,j) = (factors[i] * factors[j]) * W(i,j) on the pattern of the n-by-n W, with the
// row sums of W (degrees[i], summed in column order from +0, as W * ones(n, 1)) when degrees is
// not null. Both return false, with their outputs written only in part, at the first row index
// that is not below n.
template <class Index>
bool symscaleDegrees(int32_t n, const Index* colStart, const Index* rowIndex, const double* values,
                     double* degrees);
template <class Index>
bool symscaleKernel(int32_t n, const Index* colStart, const Index* rowIndex, const double* values,
                    const double* factors, Index* outColStart, Index* outRowIndex,
                    double* outValues, double* degrees);
// factors[i] = 1 / sqrt(degrees[i]), and 0 where the degree is 0; false when a degree is
// negative, NaN or infinite.
bool symscaleFactors(int32_t n, const double* degrees, double* factors);

#endif
