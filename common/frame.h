// What every gateway shares: number conversion, array predicates and output slots.
// Header-only, so each module carries its own copy and modules share nothing at run time.
#ifndef COMMON_FRAME_H
#define COMMON_FRAME_H

#include <cstdint>
#include <limits>

#include "mex.h"
#include "numbers.h"

namespace frame {

// The kernels' own (kernels/numbers.h).
using numbers::kInt32Max;
using numbers::truncToInt32;

// Row and column counts as exact 64-bit values: hosts with 64-bit sizes may report counts that
// a 32-bit host never could, and products of them must not wrap.
inline int64_t rowsOf(const mxArray* a) { return static_cast<int64_t>(mxGetM(a)); }
inline int64_t colsOf(const mxArray* a) { return static_cast<int64_t>(mxGetN(a)); }
// The element count, or the largest int64_t when it is larger. Plain C++ (any compiler a user
// builds with): two counts below 2^32 multiply exactly in 64 bits, which is all a 32-bit host
// can report, so only larger counts take the division.
inline int64_t elementsOf(const mxArray* a) {
  constexpr uint64_t kMax = uint64_t(std::numeric_limits<int64_t>::max());
  const uint64_t m = mxGetM(a), n = mxGetN(a);
  if ((m | n) >> 32 == 0) {
    const uint64_t e = m * n;
    return static_cast<int64_t>(e > kMax ? kMax : e);
  }
  if (m != 0 && n > kMax / m) return static_cast<int64_t>(kMax);
  return static_cast<int64_t>(m * n);
}

// Dense double storage that may be read as element count doubles (real part when complex).
inline bool isFullDouble(const mxArray* a) { return mxIsDouble(a) && !mxIsSparse(a); }

// An array whose first element mxGetScalar can read as a number.
inline bool isNumber(const mxArray* a) { return mxIsNumeric(a) || mxIsLogical(a) || mxIsChar(a); }

// Dense storage of 4-byte integers.
inline bool isFullInt32Class(const mxArray* a) {
  return (mxIsUint32(a) || mxIsInt32(a)) && !mxIsSparse(a);
}

// The host offers max(nOut, 1) output slots; a slot beyond them must not be written.
inline bool slotOffered(int nOut, int slot) { return slot < (nOut > 1 ? nOut : 1); }

}  // namespace frame

#endif
