// The modules' results written straight from their definitions, independently of the kernels:
// the references of the unit tests, the fuzz judges and the benchmarks. (The Octave suite has its
// own, written in Octave: a second, independent implementation.)
#ifndef TESTS_SUPPORT_REFERENCE_H
#define TESTS_SUPPORT_REFERENCE_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "frame.h"

namespace support {

// boxreach: for every pixel of a rows-by-cols grid (numbered column by column), the pixels of
// the window reaching rowRadius rows and colRadius columns around it, clipped at the borders. A
// pixel where samp1 is 0 gets an empty list; a pixel where samp2 is 0 is in no list. Either mask
// may be null.
struct PairLists {
  std::vector<uint32_t> index, start;
};

inline PairLists boxreachLists(int64_t rowRadius, int64_t colRadius, int64_t rows, int64_t cols,
                               const double* samp1, const double* samp2) {
  PairLists l;
  if (rows == 0 || cols == 0) {
    l.start.push_back(0);
    return l;
  }
  for (int64_t j = 0; j < cols; ++j) {
    for (int64_t i = 0; i < rows; ++i) {
      const int64_t p = i + rows * j;
      l.start.push_back(static_cast<uint32_t>(l.index.size()));
      if (samp1 && samp1[p] == 0) continue;
      for (int64_t jj = std::max<int64_t>(0, j - colRadius);
           jj <= std::min(cols - 1, j + colRadius); ++jj)
        for (int64_t ii = std::max<int64_t>(0, i - rowRadius);
             ii <= std::min(rows - 1, i + rowRadius); ++ii) {
          const int64_t q = ii + rows * jj;
          if (!samp2 || samp2[q] != 0) l.index.push_back(static_cast<uint32_t>(q));
        }
    }
  }
  l.start.push_back(static_cast<uint32_t>(l.index.size()));
  return l;
}

// pathpeak: the number of values the path from pixel p towards pixel q samples on a grid of m
// rows: the larger of the row and column distances (p is sampled, q is not).
inline int64_t pathSampleCount(int64_t m, int64_t p, int64_t q) {
  const int64_t dr = std::abs(q % m - p % m), dc = std::abs(q / m - p / m);
  return std::max(dr, dc);
}

// pathpeak: the weight of every entry of a pattern over a grid of m rows and `pixels` pixels:
// half the largest value of map sampled on the straight path from p towards q, from +0; 0 for a
// pixel paired with itself and for two pixels with the same positive label in mask (may be
// null). The path steps along the columns when the column distance is at least the row
// distance; the other coordinate of the sample k steps along is
// truncToInt32((slope * k + 0.5) + b0). Entries in no range stay 0; where ranges overlap the
// later pixel's weight stands. Returns false when a non-empty range reaches beyond the count
// entries or holds an entry that is no pixel.
inline bool pathpeakWeights(int64_t m, int64_t pixels, const double* map, const uint32_t* index,
                            int64_t count, const uint32_t* start, const double* mask,
                            std::vector<double>* weights) {
  std::vector<double>& w = *weights;
  w.assign(static_cast<size_t>(count), 0.0);
  for (int64_t p = 0; p < pixels; ++p) {
    const int64_t rp = p % m, cp = p / m;
    for (int64_t j = start[p]; j < int64_t(start[p + 1]); ++j) {
      if (j >= count) return false;
      const int64_t q = index[j];
      if (q >= pixels) return false;
      w[static_cast<size_t>(j)] = 0.0;
      if (q == p || (mask && mask[q] == mask[p] && mask[p] > 0)) continue;
      const int64_t rq = q % m, cq = q / m;
      const bool columns = std::abs(cp - cq) >= std::abs(rp - rq);
      const int64_t a0 = columns ? cp : rp, a1 = columns ? cq : rq;
      const int64_t b0 = columns ? rp : cp, b1 = columns ? rq : cq;
      const int64_t step = a1 > a0 ? 1 : -1;
      const double slope = static_cast<double>(b1 - b0) / static_cast<double>(a1 - a0);
      double v = 0.0;
      for (int64_t k = 0; k < pathSampleCount(m, p, q); ++k) {
        const int64_t a = a0 + k * step;
        const int64_t b = k == 0 ? b0
                                 : frame::truncToInt32((slope * static_cast<double>(a - a0) + 0.5) +
                                                       static_cast<double>(b0));
        const double x = map[columns ? b + m * a : a + m * b];
        if (x > v) v = x;
      }
      w[static_cast<size_t>(j)] = 0.5 * v;
    }
  }
  return true;
}

// groupsum: row i of data (rows-by-cols, column by column) added into row
// truncToInt32(labels[i]) - 1 of a groups-by-cols result, each element from +0 in ascending row
// order; rows whose label names no result row are left out.
inline std::vector<double> groupsumSums(const double* data, int64_t rows, int64_t cols,
                                        const double* labels, int64_t groups) {
  std::vector<double> sums(static_cast<size_t>(groups * cols), 0.0);
  for (int64_t i = 0; i < rows && cols > 0; ++i) {
    const int64_t g = int64_t(frame::truncToInt32(labels[i])) - 1;
    if (g < 0 || g >= groups) continue;
    for (int64_t j = 0; j < cols; ++j)
      sums[static_cast<size_t>(g + j * groups)] += data[i + j * rows];
  }
  return sums;
}

// A sparse result as column-compressed lists.
struct SparseLists {
  std::vector<int64_t> colStart, rowIndex;
  std::vector<double> values;
};

// packsym: (W + W') / 2 for the cols-by-cols matrix W of a sound pattern (rowIndex, colStart)
// and its values, on the union of the pattern and its transpose, entry by entry as Octave's
// sparse sum does it: where both W(i,j) and W(j,i) are stored their sum, else the one value plus
// +0, halved.
inline SparseLists packsymHalfSum(int64_t cols, const uint32_t* rowIndex, const uint32_t* colStart,
                                  const double* values) {
  // (column, row) of the result -> (W(row, column), W(column, row)), null where not stored.
  std::map<std::pair<int64_t, int64_t>, std::pair<const double*, const double*>> cells;
  for (int64_t j = 0; j < cols; ++j)
    for (uint32_t e = colStart[j]; e < colStart[j + 1]; ++e) {
      const int64_t i = rowIndex[e];
      cells[{j, i}].first = &values[e];
      cells[{i, j}].second = &values[e];
    }
  SparseLists r;
  r.colStart.assign(static_cast<size_t>(cols) + 1, 0);
  for (const auto& [at, v] : cells) {
    const double a = v.first ? *v.first : 0.0, b = v.second ? *v.second : 0.0;
    const double sum = v.first && v.second ? a + b : (v.first ? a + 0.0 : 0.0 + b);
    r.rowIndex.push_back(at.second);
    r.values.push_back(sum / 2.0);
    ++r.colStart[static_cast<size_t>(at.first) + 1];
  }
  for (int64_t j = 0; j < cols; ++j)
    r.colStart[static_cast<size_t>(j) + 1] += r.colStart[static_cast<size_t>(j)];
  return r;
}

}  // namespace support

#endif
