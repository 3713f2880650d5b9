// The conversion of a double to a count, radius, label or coordinate that every module uses, in
// its kernel and in its gateway alike.
#ifndef KERNELS_NUMBERS_H
#define KERNELS_NUMBERS_H

#include <cstdint>
#include <limits>

namespace numbers {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Truncation toward zero; NaN, infinities and values whose truncation lies outside the signed
// 32-bit range give -2147483648.
inline int32_t truncToInt32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace numbers

#endif
