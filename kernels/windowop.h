// windowop's texts and host-free checks: the normalised window graph (kernels/windowgraph.h) as
// an operator for Octave, and the dense block steps of an eigensolver over it. The texts are in
// the order the gateway (modules/windowop.cpp) checks them.
#ifndef KERNELS_WINDOWOP_H
#define KERNELS_WINDOWOP_H

#include <cstdint>

#include "texts.h"

namespace windowopText {
const char* const kInputs = "Two, three or four input arguments required";
const char* const kTooManyOutputs = "Too many output arguments.";
const char* const kEdges = "edges should be a real full double M-by-N array";
const char* const kRadius = "radius should be a positive integer or two of them";
const char* const kRowRadius = "a row radius above 21 is not weighed here (use pixelaffinity)";
const char* const kSigma = "sigma should be a positive finite double scalar";
const char* const kGrid = "the grid has more than 2^31 - 1 pixels or pairs a column";
const char* const kWeights = "weights should be the single H-by-P array that weighing returned";
const char* const kFactors = "factors should be the M-by-N double array that weighing returned";
const char* const kBlock = "X should be a real full double array of M*N columns";
const char* const kDense = "A and B should be real full double arrays";
const char* const kDenseSizes = "A * B' needs as many columns in B as in A, A * B as many rows";
const char* const kNoSpace = "Not enough memory for the output matrix";
const char* const kNoTemporary = "Not enough memory for temporary storage";
}  // namespace windowopText
extern const KernelText windowopTexts[];

// Whether an M-by-N edge map is a grid the window graph takes: at least one pixel, and its
// pixels at most 2^31 - 1.
bool windowopGridFits(int64_t rows, int64_t cols);

#endif
