// The index types of host sparse matrices. A host's mwIndex is int32_t, int64_t or size_t, which
// are int, long or long long, signed or unsigned, depending on the platform (size_t is unsigned
// long on Linux and macOS, unsigned long long on 64-bit Windows, unsigned int on 32-bit x86): a
// kernel templated over the index type is defined for all six, so that every host finds its own.
#ifndef KERNELS_INDEX_TYPES_H
#define KERNELS_INDEX_TYPES_H

// X(T) for every index type T: the explicit instantiations of a kernel's templates.
#define PIXELGRAPH_FOR_INDEX_TYPES(X) \
  X(int)                              \
  X(long)                             \
  X(long long)                        \
  X(unsigned)                         \
  X(unsigned long)                    \
  X(unsigned long long)

#endif
