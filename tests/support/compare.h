// Comparisons of doubles and of lists of them, each named for the equality it means. Used by the
// unit tests (through testutil.h), the fuzz judges and the benchmarks; no test framework needed.
#ifndef TESTS_SUPPORT_COMPARE_H
#define TESTS_SUPPORT_COMPARE_H

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace support {

// The same 64 bits: -0 differs from +0, and two NaNs are equal only with the same sign and
// payload.
inline bool sameBitsMemcmp(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Equal as numbers and of the same sign, so -0 differs from +0; NaN equals nothing.
inline bool sameValueAndSign(double a, double b) {
  return a == b && std::signbit(a) == std::signbit(b);
}

// The same bits, or both NaN: which NaN an operation on NaNs gives (its sign and payload) is the
// processor's choice and may change with the order of the operands.
inline bool sameOrBothNaN(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || sameBitsMemcmp(a, b);
}

// What differs between two lists under an equality: "" when none, else the first difference.
template <class Equal>
std::string listDifference(const std::vector<double>& got, const std::vector<double>& want,
                           Equal equal) {
  if (got.size() != want.size())
    return std::to_string(got.size()) + " values, expected " + std::to_string(want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    if (equal(got[k], want[k])) continue;
    char text[128];
    std::snprintf(text, sizeof text, "element %zu is %.17g (%a), expected %.17g (%a)", k, got[k],
                  got[k], want[k], want[k]);
    return text;
  }
  return "";
}

}  // namespace support

#endif
