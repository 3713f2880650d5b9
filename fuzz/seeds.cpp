// Writes the seed corpus: the cases of the modules' tests, encoded as fuzzer inputs, one file
// per call under <dir>/<module>/.
//
//   make_seeds <dir>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "fuzz_input.h"

namespace {

using fuzz::ArraySpec;
using fuzz::Call;

// Non-finite inputs for the seeds. decodesBack compares values by their bits, because a NaN never
// equals itself under ==.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A dense m-by-n double array built from v by fuzz::denseSpec. Every helper below reduces to this
// one or to typed.
ArraySpec dbl(uint64_t m, uint64_t n, const std::vector<double>& v) {
  return fuzz::denseSpec(mxDOUBLE_CLASS, m, n, v);
}
// The shape and real part come from dbl. The array is then marked complex and given im as its
// imaginary values.
ArraySpec cplx(uint64_t m, uint64_t n, const std::vector<double>& re,
               const std::vector<double>& im) {
  ArraySpec a = dbl(m, n, re);
  a.complex = true;
  a.im = im;
  return a;
}
// A 1-by-1 array. row and col build 1-by-N and N-by-1 arrays, where N is the length of v.
ArraySpec num(double v) { return dbl(1, 1, {v}); }
ArraySpec row(const std::vector<double>& v) { return dbl(1, v.size(), v); }
ArraySpec col(const std::vector<double>& v) { return dbl(v.size(), 1, v); }
// An m-by-n array with no values. The defaults give 0-by-0, while empty(0, 3) or empty(1, 0) give
// empties of other shapes.
ArraySpec empty(uint64_t m = 0, uint64_t n = 0) { return dbl(m, n, {}); }
// Takes any class, with the values given as doubles. u32 and i32 (columns) and u32row (a row) wrap
// it for the integer classes that the index and start arguments use.
ArraySpec typed(mxClassID c, uint64_t m, uint64_t n, const std::vector<double>& v) {
  return fuzz::denseSpec(c, m, n, v);
}
ArraySpec u32(const std::vector<double>& v) { return typed(mxUINT32_CLASS, v.size(), 1, v); }
ArraySpec u32row(const std::vector<double>& v) { return typed(mxUINT32_CLASS, 1, v.size(), v); }
ArraySpec i32(const std::vector<double>& v) { return typed(mxINT32_CLASS, v.size(), 1, v); }

// nIn is read from in before in is moved into the Call, since a moved-from vector may be left
// empty. failAt defaults to 0; each seed that sets it repeats an earlier call with only that field
// changed. mode is not set here, so every seed keeps the Call default, which decodesBack also
// checks.
Call call(int nOut, std::vector<ArraySpec> in, int failAt = 0) {
  Call c;
  c.nIn = int(in.size());
  c.nOut = nOut;
  c.failAt = failAt;
  c.in = std::move(in);
  return c;
}

std::vector<Call> boxreachSeeds() {
  // The 1-by-2 row [3 2], shared by most cases. col({3, 2}) gives the same values as a column.
  const ArraySpec size32 = row({3, 2});
  // One valid call at 2, 1 and 0 outputs, then two failAt variants, then one change at a time. The
  // first argument becomes 1.9, 0.9, -1, NaN, Inf, 2147483648 = 2^31, single, empty, sparse or
  // int32. The size becomes a column, a scalar, a zero, empty, 3-by-2, NaN, negative or another
  // class. Third and fourth arguments and the in/out counts vary too. 65536 * 32768 = 2^31 is one
  // past 2147483647; 3e9 is beyond it; 40000 * 40000 = 1.6e9 is below it.
  return {
      call(2, {num(1), size32}),
      call(1, {num(1), size32}),
      call(0, {num(1), size32}),
      call(2, {num(1), size32}, 1),
      call(2, {num(1), size32}, 2),
      call(2, {num(1), col({3, 2})}),
      call(2, {num(1.9), size32}),
      call(2, {row({1, 2, 3}), row({2, 3})}),
      call(2, {row({2, 1}), row({4, 3})}),
      call(2, {num(1), num(3)}),
      call(2, {num(1), num(3.7)}),
      call(2, {num(1), row({1, 0})}),
      call(2, {num(1), empty()}),
      call(2, {num(1), empty(0, 3)}),
      call(2, {num(1), dbl(3, 2, {1, 1, 1, 1, 0, 1})}),
      call(2, {num(1), dbl(3, 2, {1, 1, 1, 1, kNaN, 1})}),
      call(2, {num(1), size32, dbl(3, 2, {1, 0, 1, 1, 1, 1})}),
      call(2, {num(1), size32, dbl(3, 2, {0, 0, 0, 0, 0, 0})}),
      call(2, {num(1), size32, dbl(3, 2, {0.5, -1, kNaN, 0.25, 0.5, -0.5})}),
      call(2, {num(1), size32, dbl(3, 2, {0, 0, 0, 0, 0, 0}), num(kNaN)}),
      call(2, {num(1), size32, typed(mxINT8_CLASS, 1, 1, {1}), empty()}),
      call(2, {num(2), row({5, 4})}),
      call(2, {num(5), row({5, 3})}),
      call(2, {num(2147483647), row({5, 3})}),
      call(2, {num(2), dbl(7, 5, std::vector<double>(35, 1))}),
      call(1, {}),
      call(3, {num(1)}),
      call(3, {num(1), size32}),
      call(2, {num(0.9), size32}),
      call(2, {num(-1), size32}),
      call(2, {row({1, 0}), size32}),
      call(2, {col({0, 1}), size32}),
      call(2, {num(kNaN), size32}),
      call(2, {num(kInf), size32}),
      call(2, {num(2147483648.0), size32}),
      call(2, {num(0), typed(mxSINGLE_CLASS, 1, 2, {3, 2})}),
      call(2, {empty(), size32}),
      call(2, {empty(1, 0), size32}),
      call(2, {fuzz::sparseSpec(1, 2, {0, 1, 2}, {0, 0}, {3, 2}), size32}),
      call(2, {typed(mxINT32_CLASS, 1, 1, {1}), size32}),
      call(2, {num(1), typed(mxLOGICAL_CLASS, 1, 2, {1, 1})}),
      call(2, {num(1), typed(mxUINT8_CLASS, 2, 2, {1, 1, 1, 1})}),
      call(2, {num(1), fuzz::sparseSpec(1, 2, {0, 1, 2}, {0, 0}, {3, 2})}),
      call(2, {num(1), row({-3, 2})}),
      call(2, {num(1), row({3, kNaN})}),
      call(2, {num(1), row({65536, 32768})}),
      call(2, {num(1), num(3e9)}),
      call(2, {num(1), size32, col({1, 1, 1, 1, 1, 1})}),
      call(2, {num(1), size32, typed(mxLOGICAL_CLASS, 3, 2, {1, 1, 1, 1, 1, 1})}),
      call(2, {num(1), row({1, 2}), fuzz::sparseSpec(1, 2, {0, 1, 2}, {0, 0}, {3, 2})}),
      call(2, {num(100), row({40000, 40000})}),
  };
}

std::vector<Call> pathpeakSeeds() {
  // The 3-by-4 map with its nine pairs, and the mask with labels 3 and -1.
  const ArraySpec map = dbl(3, 4, {2, 4, -2, 1, 3, 6, 9, 8, 7, 0, 1, 5});
  // Has the 3-by-4 shape of map, all zeros.
  const ArraySpec second = dbl(3, 4, std::vector<double>(12, 0));
  // Nine cell positions, each below 12, the number of cells in map.
  const ArraySpec index = u32({0, 1, 4, 5, 7, 11, 5, 2, 0});
  // 13 = 12 + 1 entries that never decrease, running from 0 to 9, the length of index. This is the
  // n + 1 column-start layout that hostlayer uses for sparse arrays.
  const ArraySpec start = u32({0, 6, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8, 9});
  const ArraySpec mask = dbl(3, 4, {3, 0, -1, 0, 3, -1, 0, 0, 0, 0, 0, 0});
  // A start array for a 14-by-23 map of 322 cells. It has 323 = 322 + 1 entries: 0, then all 1, so
  // only the first gap is nonempty. Its single index entry, 321, is the last cell. It is passed as
  // a 17-by-19 array (17 * 19 = 323) rather than as a column.
  std::vector<double> far(323, 1);
  far[0] = 0;
  // The same idea for a 2-by-7 map: 15 = 14 + 1 entries of 0, 0, then 1. Only the second gap is
  // nonempty, and it holds the single index entry 12.
  std::vector<double> near(15, 1);
  near[0] = near[1] = 0;
  // After the valid call come its 0-output, failAt and mask variants (mask empty, 0-by-5, a NaN
  // sixth argument). Then: row-shaped index and start, NaN, -0 and Inf in map, the two
  // single-entry maps, and an empty index. Then errors: too few inputs, two outputs, a transposed
  // second, starts of length 1 and 0, empty maps, a double index or start, a single or transposed
  // mask, index 12 (one past the last cell), and an index one entry shorter than the final 9 in
  // start.
  return {
      call(1, {map, second, index, start}),
      call(0, {map, second, index, start}),
      call(1, {map, second, index, start, mask}),
      call(1, {map, second, index, start}, 1),
      call(1, {map, second, index, start, empty()}),
      call(1, {map, second, index, start, empty(0, 5)}),
      call(1, {map, second, index, start, mask, num(kNaN)}),
      call(1, {map, second, u32row({0, 1, 4, 5, 7, 11, 5, 2, 0}),
               typed(mxUINT32_CLASS, 1, 13, {0, 6, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8, 9})}),
      call(1, {dbl(3, 4, {kNaN, -0.0, kInf, -kInf, 3, 6, 9, 8, 7, 0, 1, 5}), second, index, start}),
      call(1, {dbl(2, 7, std::vector<double>(14, 1)), dbl(2, 7, std::vector<double>(14, 0)),
               u32({12}), u32(near)}),
      call(1, {dbl(14, 23, std::vector<double>(322, 1)), dbl(14, 23, std::vector<double>(322, 0)),
               u32({321}), typed(mxUINT32_CLASS, 17, 19, far)}),
      call(1, {map, second, empty(), u32(std::vector<double>(13, 0))}),
      call(1, {map, second, index}),
      call(2, {map, second, index}),
      call(2, {map, second, index, start}),
      call(1, {map, dbl(4, 3, std::vector<double>(12, 0)), index, start}),
      call(1, {map, second, index, u32({0})}),
      call(1, {map, second, index, u32({})}),
      call(1, {empty(), empty(), index, u32({0})}),
      call(1, {map, second, dbl(9, 1, {0, 1, 4, 5, 7, 11, 5, 2, 0}), start}),
      call(1, {map, second, index, dbl(13, 1, {0, 6, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8, 9})}),
      call(1, {map, second, index, start, typed(mxSINGLE_CLASS, 3, 4, std::vector<double>(12))}),
      call(1, {map, second, index, start, dbl(4, 3, std::vector<double>(12, 1))}),
      call(1, {map, second, u32({0, 1, 12, 5, 7, 11, 5, 2, 0}), start}),
      call(1, {map, second, u32({0, 1, 4, 5, 7, 11, 5, 2}), start}),
  };
}

std::vector<Call> packcolsSeeds() {
  // With start, this describes three columns (3 + 1 starts). Column 0 holds rows 0 and 2, column 1
  // holds none, and column 2 holds rows 1 and 2.
  const ArraySpec index = u32({0, 2, 1, 2});
  const ArraySpec start = u32({0, 2, 2, 4});
  // One double per entry; 4 matches the last start.
  const ArraySpec values = row({0.5, 1.5, 2, 3});
  // Variants: int32 index and start; a fourth argument of 5, 3.7, 0.9, 0, -1, NaN, Inf or empty. A
  // 2-row pattern with bound 2, then 1, which no longer exceeds its largest index of 1. Start
  // lengths of 1 and 0; three values for four entries; a row index with 2-by-2 values; wrong input
  // and output counts; index 3, equal to the bound; a column whose rows fall (2 then 0); starts
  // ending at 5, past the 4 entries, or beginning at 1; a uint8 index; single or complex values.
  return {
      call(1, {index, start, values, num(3)}),
      call(0, {index, start, values, num(3)}),
      call(1, {index, start, values, num(3)}, 1),
      call(1, {i32({0, 2, 1, 2}), i32({0, 2, 2, 4}), values, num(3)}),
      call(1, {index, start, values, num(5)}),
      call(1, {index, start, values, num(3.7)}),
      call(1, {index, start, values, num(0.9)}),
      call(1, {index, start, values, num(0)}),
      call(1, {index, start, values, num(-1)}),
      call(1, {index, start, values, num(kNaN)}),
      call(1, {index, start, values, num(kInf)}),
      call(1, {index, start, values, empty()}),
      call(1, {u32({0, 1, 0, 1, 0, 1}), u32({0, 2, 4, 6}), row({1, 2, 3, 4, 5, 6}), num(2)}),
      call(1, {u32({0, 1, 0, 1, 0, 1}), u32({0, 2, 4, 6}), row({1, 2, 3, 4, 5, 6}), num(1)}),
      call(1, {u32({}), start, row({1, 2}), num(kNaN)}),
      call(1, {index, u32({0}), row({1}), num(3)}),
      call(1, {index, u32({}), row({1}), num(3)}),
      call(1, {index, start, row({1, 2, 3}), num(3)}),
      call(1, {u32row({0, 2, 1, 2}), start, dbl(2, 2, {0.5, 1.5, 2, 3}), num(3)}),
      call(1, {index, start, values}),
      call(1, {index, start, values, num(3), num(3)}),
      call(2, {index, start, values}),
      call(2, {index, start, values, num(3)}),
      call(1, {u32({0, 3, 1, 2}), start, values, num(3)}),
      call(1, {u32({2, 0, 1, 2}), start, values, num(3)}),
      call(1, {index, u32({0, 2, 2, 5}), values, num(3)}),
      call(1, {index, u32({1, 2, 2, 4}), values, num(3)}),
      call(1, {typed(mxUINT8_CLASS, 4, 1, {0, 2, 1, 2}), start, values, num(3)}),
      call(1, {index, start, typed(mxSINGLE_CLASS, 1, 4, {0.5, 1.5, 2, 3}), num(3)}),
      call(1, {index, start, cplx(1, 4, {0.5, 1.5, 2, 3}, {1, 1, 1, 1}), num(3)}),
  };
}

std::vector<Call> sidescaleSeeds() {
  // The 2-by-2 sparse matrix [1 0; 2 3]. Column 0 holds rows 0 and 1 (values 1, 2), and column 1
  // holds row 1 (value 3).
  const ArraySpec s = fuzz::sparseSpec(2, 2, {0, 2, 3}, {0, 1, 1}, {1, 2, 3});
  // The same pattern with a sixth list, 1, 0, -1.
  const ArraySpec sc = fuzz::sparseSpec(2, 2, {0, 2, 3}, {0, 1, 1}, {1, 2, 3}, {1, 0, -1});
  // One factor per row of s.
  const ArraySpec rf = col({10, 100});
  // One factor per column of s.
  const ArraySpec cf = row({2, 5});
  // Each factor is emptied in turn, first with s and then with sc. Then: a zero row factor; both
  // factors transposed; a 2-by-3 sparse whose last column is empty, with a dense third argument;
  // scalar factors; two outputs; [1 2 0 3], which is s stored dense; sparse or complex factors;
  // trailing arguments on s; no entries; zero dimensions; 0-by-2 and 2-by-0 empties; a logical
  // sparse; single, int32 and logical factors; NaN, Inf, -0 and 1e300.
  return {
      call(1, {s, rf, cf}),
      call(1, {s, rf, empty()}),
      call(1, {s, empty(), cf}),
      call(1, {s, empty(), empty()}),
      call(0, {s, rf, cf}),
      call(1, {s, rf, cf}, 1),
      call(1, {sc, rf, cf}),
      call(1, {sc, rf, empty()}),
      call(1, {sc, empty(), cf}),
      call(1, {sc, empty(), empty()}),
      call(1, {s, col({0, 1}), empty()}),
      call(1, {s, row({10, 100}), col({2, 5})}),
      call(1, {fuzz::sparseSpec(2, 3, {0, 1, 2, 2}, {0, 1}, {1, 2}), rf,
               dbl(2, 3, {1, 2, 3, 4, 5, 6})}),
      call(1, {s, num(10), cf}),
      call(1, {s, num(10), num(2)}),
      call(2, {s, rf}),
      call(2, {s, rf, cf}),
      call(1, {dbl(2, 2, {1, 2, 0, 3}), rf, cf}),
      call(1, {s, rf, fuzz::sparseSpec(1, 2, {0, 1, 2}, {0, 0}, {2, 5})}),
      call(1, {s, fuzz::sparseSpec(2, 1, {0, 2}, {0, 1}, {10, 100}), cf}),
      call(1, {s, cplx(2, 1, {10, 100}, {1, 1}), cf}),
      call(1, {fuzz::sparseSpec(2, 2, {0, 2, 3}, {0, 1, 1}, {1, 2, 3}, {}, 10), rf, cf}),
      call(1, {fuzz::sparseSpec(2, 2, {0, 0, 0}, {}, {}), rf, cf}),
      call(1, {fuzz::sparseSpec(2, 0, {0}, {}, {}), rf, empty()}),
      call(1, {fuzz::sparseSpec(0, 2, {0, 0, 0}, {}, {}), empty(), cf}),
      call(1, {s, empty(0, 2), empty(2, 0)}),
      call(1, {fuzz::sparseSpec(2, 2, {0, 2, 3}, {0, 1, 1}, {1, 1, 1}, {}, 0, mxLOGICAL_CLASS), rf,
               cf}),
      call(1, {s, typed(mxSINGLE_CLASS, 2, 1, {10, 100}), cf}),
      call(1, {s, typed(mxINT32_CLASS, 2, 1, {10, 100}), typed(mxLOGICAL_CLASS, 1, 2, {1, 1})}),
      call(1, {s, col({kNaN, kInf}), row({-0.0, 1e300})}),
  };
}

std::vector<Call> groupsumSeeds() {
  // The 3-by-2 matrix [1 10; 2 20; 3 30]. labels gives one value per row, each 1 or 2, and the
  // third argument 2 equals the largest label.
  const ArraySpec data = dbl(3, 2, {1, 2, 3, 10, 20, 30});
  const ArraySpec labels = row({2, 1, 2});
  // Variants: 2-by-3 data with two labels and no third argument; counts of 3 and 2.5; fractional
  // labels 2.9, 1.2, 2.0; a fourth argument; column labels; labels of length 2; too few inputs for
  // two outputs; 0-by-4 and 3-by-0 data; a -0 datum; labels 0, 3 and NaN; counts -1, 0, NaN, empty
  // and 2147483647; complex, single and sparse data; uint8 and sparse labels.
  return {
      call(1, {data, labels, num(2)}),
      call(0, {data, labels, num(2)}),
      call(1, {data, labels, num(2)}, 1),
      call(1, {dbl(2, 3, {1, 4, 2, 5, 3, 6}), row({2, 1})}),
      call(1, {data, labels, num(3)}),
      call(1, {data, labels, num(2.5)}),
      call(1, {data, row({2.9, 1.2, 2.0}), num(2)}),
      call(1, {data, labels, num(3), num(7)}),
      call(1, {data, col({2, 1, 2}), num(2)}),
      call(1, {data, row({2, 1}), num(2)}),
      call(1, {data, row({2, 1}), empty()}),
      call(2, {data}),
      call(2, {data, labels}),
      call(1, {dbl(0, 4, {}), empty()}),
      call(1, {dbl(3, 0, {}), labels}),
      call(1, {dbl(1, 1, {-0.0}), num(1), num(1)}),
      call(1, {data, row({0, 1, 2}), num(2)}),
      call(1, {data, row({3, 1, 2}), num(2)}),
      call(1, {data, row({kNaN, 1, 2}), num(2)}),
      call(1, {data, labels, num(-1)}),
      call(1, {data, labels, num(0)}),
      call(1, {data, labels, num(kNaN)}),
      call(1, {data, labels, empty()}),
      call(1, {data, labels, num(2147483647)}),
      call(1, {cplx(3, 2, {1, 2, 3, 10, 20, 30}, {1, 1, 1, 1, 1, 1}), labels, num(2)}),
      call(1, {typed(mxSINGLE_CLASS, 3, 2, {1, 2, 3, 10, 20, 30}), labels, num(2)}),
      call(1, {data, typed(mxUINT8_CLASS, 1, 3, {2, 1, 2}), num(2)}),
      call(1, {fuzz::sparseSpec(3, 2, {0, 1, 2}, {0, 2}, {1, 30}), labels, num(2)}),
      call(1, {data, fuzz::sparseSpec(1, 3, {0, 1, 2, 3}, {0, 0, 0}, {2, 1, 2}), num(2)}),
  };
}

std::vector<Call> packsymSeeds() {
  // The same three-column pattern and values as the packcols seeds.
  const ArraySpec index = u32({0, 2, 1, 2});
  const ArraySpec start = u32({0, 2, 2, 4});
  const ArraySpec values = row({0.5, 1.5, 2, 3});
  // The window pairs of a 3-by-2 grid at radius 1: a symmetric pattern.
  const ArraySpec windowIndex =
      u32({0, 1, 3, 4, 0, 1, 2, 3, 4, 5, 1, 2, 4, 5, 0, 1, 3, 4, 0, 1, 2, 3, 4, 5, 1, 2, 4, 5});
  // 6 + 1 starts, one per cell of the 3-by-2 grid plus one, ending at 28, the length of
  // windowIndex. The gaps are 4, 6, 4, 4, 6, 4: a top or bottom cell has 4 neighbours at radius 1,
  // and a middle-row cell has 6.
  const ArraySpec windowStart = u32({0, 4, 10, 14, 18, 24, 28});
  std::vector<double> windowValues(28);
  // The 28 values cycle through 0, 0.25, ..., 1.5, i.e. 0.25 * (k % 7).
  for (size_t k = 0; k < windowValues.size(); ++k) windowValues[k] = 0.25 * double(k % 7);
  // After the valid call and failAt 1 to 3 come the window pattern (also with failAt 2) and int32
  // arrays. Then: a three-column pattern with rows 1, 0, 2; NaN and -0; two columns both at row 0
  // holding the largest double, so any sum of the two overflows to Inf; no columns; two empty
  // columns. Then errors: missing values, two outputs, a double index or start, single or complex
  // values, an empty start, too few values, a start beginning at 1, index 3, and a column whose
  // rows fall.
  return {
      call(1, {index, start, values}),
      call(0, {index, start, values}),
      call(1, {index, start, values}, 1),
      call(1, {index, start, values}, 2),
      call(1, {index, start, values}, 3),
      call(1, {windowIndex, windowStart, col(windowValues)}),
      call(1, {windowIndex, windowStart, col(windowValues)}, 2),
      call(1, {i32({0, 2, 1, 2}), i32({0, 2, 2, 4}), values}),
      call(1, {u32({1, 0, 2}), u32({0, 1, 2, 3}), row({1, -1, 0})}),
      call(1, {u32({0, 1}), u32({0, 1, 2}), row({kNaN, -0.0})}),
      call(1, {u32({0, 0}), u32({0, 1, 2}), row({1.7976931348623157e308, 1.7976931348623157e308})}),
      call(1, {u32({}), u32({0}), empty()}),
      call(1, {u32({}), u32({0, 0, 0}), empty()}),
      call(1, {index, start}),
      call(2, {index, start}),
      call(2, {index, start, values}),
      call(1, {dbl(1, 4, {0, 2, 1, 2}), start, values}),
      call(1, {index, dbl(1, 4, {0, 2, 2, 4}), values}),
      call(1, {index, start, typed(mxSINGLE_CLASS, 1, 4, {0.5, 1.5, 2, 3})}),
      call(1, {index, start, cplx(1, 4, {0.5, 1.5, 2, 3}, {1, 1, 1, 1})}),
      call(1, {index, u32({}), values}),
      call(1, {index, start, row({1, 2, 3})}),
      call(1, {index, u32({1, 2, 2, 4}), values}),
      call(1, {u32({0, 3, 1, 2}), start, values}),
      call(1, {u32({2, 0, 1, 2}), start, values}),
  };
}

std::vector<Call> symscaleSeeds() {
  // W = [0 1 0 0; 1 3 0 0; 0 0 16 0; 0 0 0 0] with a stored zero at (3,3).
  const ArraySpec w = fuzz::sparseSpec(4, 4, {0, 1, 3, 4, 5}, {1, 0, 1, 2, 3}, {1, 1, 3, 16, 0});
  // One factor per column of w, ending in 0.
  const ArraySpec s = row({1, 0.5, 0.25, 0});
  // Calls with and without s at 0, 1 and 2 outputs, with failAt 1 to 3. Then: a 2-by-2 with equal
  // off-diagonal entries; 0-by-0; 3-by-3 with no entries and a trailing 4; a column s; negative,
  // NaN and Inf entries; no inputs; three inputs; three outputs; a dense, logical, complex or
  // 2-by-3 matrix; a single s; an s of length 2.
  return {
      call(1, {w, s}),
      call(2, {w, s}),
      call(0, {w, s}),
      call(2, {w}),
      call(1, {w}),
      call(1, {w, s}, 1),
      call(2, {w, s}, 2),
      call(1, {w}, 1),
      call(1, {w}, 2),
      call(2, {w}, 3),
      call(2, {fuzz::sparseSpec(2, 2, {0, 1, 2}, {1, 0}, {3, 3}), row({0.7, 0.9})}),
      call(2, {fuzz::sparseSpec(0, 0, {0}, {}, {})}),
      call(2, {fuzz::sparseSpec(3, 3, {0, 0, 0, 0}, {}, {}, {}, 4)}),
      call(1, {w, col({1, 0.5, 0.25, 0})}),
      call(1, {fuzz::sparseSpec(2, 2, {0, 1, 2}, {1, 0}, {-1, -1})}),
      call(1, {fuzz::sparseSpec(2, 2, {0, 1, 2}, {1, 0}, {kNaN, 1})}),
      call(1, {fuzz::sparseSpec(2, 2, {0, 1, 2}, {1, 0}, {kInf, 1})}),
      call(1, {}),
      call(1, {w, s, s}),
      call(3, {w}),
      call(1, {dbl(2, 2, {0, 1, 1, 0})}),
      call(1, {fuzz::sparseSpec(2, 2, {0, 1, 2}, {1, 0}, {1, 1}, {}, 0, mxLOGICAL_CLASS)}),
      call(1, {fuzz::sparseSpec(2, 2, {0, 1, 2}, {1, 0}, {1, 1}, {1, 1})}),
      call(1, {fuzz::sparseSpec(2, 3, {0, 1, 1, 1}, {0}, {1})}),
      call(1, {w, typed(mxSINGLE_CLASS, 1, 4, {1, 1, 1, 1})}),
      call(1, {w, row({1, 1})}),
  };
}

// Maps each of the seven module names to its seed list, and each name becomes a subdirectory.
// std::map iterates in key order, so modules are written alphabetically. The function-local static
// is built once, on the first call.
const std::map<std::string, std::vector<Call> (*)()>& seedSets() {
  static const std::map<std::string, std::vector<Call> (*)()> sets = {
      {"boxreach", boxreachSeeds},   {"pathpeak", pathpeakSeeds}, {"packcols", packcolsSeeds},
      {"sidescale", sidescaleSeeds}, {"groupsum", groupsumSeeds}, {"packsym", packsymSeeds},
      {"symscale", symscaleSeeds},
  };
  return sets;
}

// The generic decoding of an encoded call gives that call back.
bool decodesBack(const Call& c, const std::vector<uint8_t>& bytes) {
  // Reads back the bytes just encoded.
  fuzz::Reader in(bytes.data(), bytes.size());
  Call d;
  fuzz::readHeader(in, 5, &d);
  // Header fields must match. nIn was set from in.size() in call, so the loop below reads exactly
  // as many arrays as the header declares.
  if (d.nIn != c.nIn || d.nOut != c.nOut || d.failAt != c.failAt || d.mode != c.mode) return false;
  // Bit comparison: == would reject every NaN seed and would accept a -0.0 that came back as 0.0.
  auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
      if (!fuzz::sameBits(a[k], b[k])) return false;
    return true;
  };
  // Arrays are read in input order, and every field, including sparse capacity and indices, must
  // survive the round trip.
  for (const ArraySpec& a : c.in) {
    const ArraySpec b = fuzz::readArray(in);
    if (a.cls != b.cls || a.sparse != b.sparse || a.complex != b.complex || a.m != b.m ||
        a.n != b.n || !same(a.re, b.re) || !same(a.im, b.im) || a.jc != b.jc || a.ir != b.ir ||
        a.nzmax != b.nzmax)
      return false;
  }
  // Matching every array is not enough: the reader must also report done once the last array is
  // read.
  return in.done();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // The result is ignored, so an existing directory is reused. A directory that cannot be created
  // shows up later as an fopen failure.
  mkdir(dir.c_str(), 0755);
  for (const auto& [name, make] : seedSets()) {
    const std::string sub = dir + "/" + name;
    mkdir(sub.c_str(), 0755);
    // Numbering restarts per module: seed-000, seed-001, ...
    int k = 0;
    for (const Call& c : make()) {
      const std::vector<uint8_t> bytes = fuzz::encode(c);
      // Checks the round trip before anything is written. A failure stops the run with status 1
      // and names the module and the seed index.
      if (!decodesBack(c, bytes)) {
        std::fprintf(stderr, "%s seed %d does not decode to itself\n", name.c_str(), k);
        return 1;
      }
      char file[32];
      // %03d pads to three digits; larger numbers simply grow. "/seed-" plus any int fits in 32
      // bytes.
      std::snprintf(file, sizeof file, "/seed-%03d", k++);
      FILE* f = std::fopen((sub + file).c_str(), "wb");
      // A failed open or a short write ends the run with status 1.
      if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
      std::fclose(f);
    }
  }
  return 0;
}
