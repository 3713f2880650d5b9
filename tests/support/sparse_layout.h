// The host's sparse layout, checked in one place: column starts from 0, never decreasing, ending
// within the capacity; row indices below m, strictly ascending within each column.
#ifndef TESTS_SUPPORT_SPARSE_LAYOUT_H
#define TESTS_SUPPORT_SPARSE_LAYOUT_H

#include <cstdint>
#include <string>

namespace support {

// "" for a sound layout, else its first fault. Index is the type the storage holds (mwIndex of
// any width, or int64_t).
template <class Index>
std::string sparseLayoutProblem(int64_t m, int64_t n, int64_t capacity, const Index* jc,
                                const Index* ir) {
  if (!jc) return "no column starts";
  if (static_cast<int64_t>(jc[0]) != 0) return "first column start is not 0";
  for (int64_t j = 0; j < n; ++j) {
    const int64_t b = static_cast<int64_t>(jc[j]), e = static_cast<int64_t>(jc[j + 1]);
    if (e < b) return "column starts decrease at column " + std::to_string(j);
    if (e > capacity) return "column start beyond the capacity at column " + std::to_string(j);
    for (int64_t k = b; k < e; ++k) {
      const int64_t i = static_cast<int64_t>(ir[k]);
      if (i < 0 || i >= m) return "row index out of range at entry " + std::to_string(k);
      if (k > b && i <= static_cast<int64_t>(ir[k - 1]))
        return "row indices not ascending at entry " + std::to_string(k);
    }
  }
  return "";
}

}  // namespace support

#endif
