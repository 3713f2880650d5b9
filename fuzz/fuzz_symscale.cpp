// symscale under the fuzzer: every call ends in one of the module's texts, or in a sparse matrix
// with W's dimensions and pattern whose values are (s(i) * s(j)) * W(i,j) bit for bit (s given,
// or 1 ./ sqrt(d) with 0 for a zero degree), symmetric bit for bit when W is, and degrees that are
// W's row sums in column order; temporary storage is always given back. W is usually square and
// symmetric; now and then its layout is broken as another module might leave it, which must be
// refused without leaving the arrays.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "symscale.h"

namespace {

using fuzz::ArraySpec;
using fuzz::Call;

const std::vector<std::string> kTexts = fuzz::textList(symscaleTexts);

enum { inW, inS };

// A square sparse W from pattern lists (faulty a third of the time), with room for up to three
// entries more than it holds; symmetric values in one variant, so that the symmetry of the
// result is tested.
ArraySpec readW(fuzz::Input& in, bool symmetric) {
  const uint64_t n = fuzz::readDim(in) % 33;
  const fuzz::Lists l = fuzz::readLists(in, int64_t(n), int64_t(n), 600);
  ArraySpec w;
  w.sparse = true;
  w.m = w.n = n;
  fuzz::readValues(in, l.index.size(), &w.re);
  w.jc.assign(l.start.begin(), l.start.end());
  w.ir.assign(l.index.begin(), l.index.end());
  // The host layer stores n + 1 starts and at least as many entries as the capacity it is told.
  w.jc.resize(size_t(n) + 1, int64_t(l.index.size()));
  if (symmetric) {
    auto stored = [&w](size_t j, int64_t e) {
      return e >= w.jc[j] && e < w.jc[j + 1] && e >= 0 && e < int64_t(w.ir.size());
    };
    std::map<std::pair<int64_t, int64_t>, double> at;  // (row, column), first value kept
    for (size_t j = 0; j + 1 < w.jc.size(); ++j)
      for (int64_t e = w.jc[j]; stored(j, e); ++e)
        at.emplace(std::make_pair(w.ir[size_t(e)], int64_t(j)), w.re[size_t(e)]);
    for (size_t j = 0; j + 1 < w.jc.size(); ++j)
      for (int64_t e = w.jc[j]; stored(j, e); ++e) {
        const auto mirror = at.find({int64_t(j), w.ir[size_t(e)]});
        if (mirror != at.end()) w.re[size_t(e)] = std::min(w.re[size_t(e)], mirror->second);
      }
  }
  const uint8_t extra = fuzz::byte(in) % 4;
  w.nzmax = extra ? w.ir.size() + extra : 0;
  return w;
}

// s: n values as a column, a row or a matrix; one too many or too few; or of another class.
ArraySpec readS(fuzz::Input& in, uint64_t n) {
  const uint8_t form = fuzz::byte(in);
  uint64_t rows = n, cols = 1;
  switch (form % 8) {
    case 0:
    case 1:
      break;
    case 2:
      std::swap(rows, cols);
      break;
    case 3:
      if (n % 2 == 0 && n > 0) {
        rows = 2;
        cols = n / 2;
      }
      break;
    case 4:
      rows = n + 1;
      break;
    case 5:
      rows = n ? n - 1 : 0;
      cols = n ? 1 : 0;
      break;
    case 6:
      rows = cols = 0;
      break;
    default:
      return fuzz::readArray(in);
  }
  std::vector<double> v;
  fuzz::readValues(in, size_t(rows * cols), &v);
  const mxClassID cls = form >= 0xF0 ? fuzz::classTable()[form & 0x0F] : mxDOUBLE_CLASS;
  return fuzz::denseSpec(cls, rows, cols, v);
}

void readStructured(fuzz::Input& in, Call* c) {
  for (int k = 0; k < c->nIn; ++k) {
    if (k == inW) {
      c->in.push_back(fuzz::byte(in) >= 0xF0 ? fuzz::readArray(in) : readW(in, (c->mode >> 2) & 1));
    } else if (k == inS) {
      c->in.push_back(readS(in, c->in[inW].n % 33));
    } else {
      c->in.push_back(fuzz::readArray(in));
    }
  }
}

void judge(const Call& c, const fuzz::Outcome& o) {
  const hostlayer::CallResult& r = o.result;
  fuzz::expect(c, hostlayer::liveTemporaries() == 0, "temporary storage not given back");
  if (fuzz::judgedByCounts(
          c, o, {1, 2, "One or two input arguments required", 2, "Too many output arguments."}))
    return;
  auto expectError = [&](const std::string& text) {
    fuzz::expect(c, r.failed && r.error == text, ("not reported: " + text).c_str());
  };
  const ArraySpec& w = c.in[inW];
  if (!w.sparse) return expectError("W should be a sparse matrix");
  if (w.cls != mxDOUBLE_CLASS || w.complex) return expectError("W should be a real double matrix");
  if (w.m != w.n) return expectError("W should be square");
  const bool given = c.nIn == 2;
  if (given) {
    const ArraySpec& s = c.in[inS];
    if (!s.fullDouble() || s.complex) return expectError("s should be a full real double array");
    if (s.count() != w.n) return expectError("s should have one element per column of W");
  }
  // The layout as the module finds it: starts from 0, never decreasing, within the capacity
  // (checked before anything is asked of the host); row indices of the stored entries below n
  // and, without s, degrees with a factor (checked in the passes, after the storage requests,
  // so that a refused request may come first).
  const size_t capacity = std::max<size_t>(w.nzmax ? w.nzmax : w.ir.size(), 1);
  bool sound = w.jc[0] == 0 && w.jc.back() <= int64_t(capacity);
  for (size_t j = 0; j + 1 < w.jc.size(); ++j) sound &= w.jc[j + 1] >= w.jc[j];
  if (!sound) return expectError("W is not a valid sparse matrix");
  // What W's storage holds at position e: zeros beyond the entries the fuzzer stored.
  auto irAt = [&w](int64_t e) { return size_t(e) < w.ir.size() ? w.ir[size_t(e)] : 0; };
  auto reAt = [&w](int64_t e) { return size_t(e) < w.re.size() ? w.re[size_t(e)] : 0.0; };
  auto expectPassError = [&](const std::string& text) {
    if (r.failed && r.error != text) return fuzz::expectOwnError(c, o, kTexts, false);
    expectError(text);
  };
  for (int64_t e = 0; e < w.jc.back(); ++e)
    if (irAt(e) < 0 || uint64_t(irAt(e)) >= w.n)
      return expectPassError("W is not a valid sparse matrix");
  std::vector<double> d(size_t(w.n), 0.0), f(size_t(w.n), 0.0);
  for (size_t j = 0; j < w.n; ++j)
    for (int64_t e = w.jc[j]; e < w.jc[j + 1]; ++e) d[size_t(irAt(e))] += reAt(e);
  for (size_t i = 0; i < w.n; ++i) {
    if (given) {
      f[i] = c.in[inS].re[i];
    } else if (!(d[i] >= 0) || std::isinf(d[i])) {
      return expectPassError("every degree should be finite and nonnegative");
    } else {
      f[i] = d[i] == 0 ? 0.0 : 1.0 / std::sqrt(d[i]);
    }
  }
  if (r.failed) return fuzz::expectOwnError(c, o, kTexts, false);

  fuzz::expectNoIgnoredFailure(c, o);
  const mxArray* a = r.out[0];
  fuzz::expect(c, a && mxIsSparse(a) && mxGetClassID(a) == mxDOUBLE_CLASS && !mxIsComplex(a),
               "A is not a real double sparse matrix");
  fuzz::expect(c, mxGetM(a) == w.n && mxGetN(a) == w.n, "A's dimensions differ from W's");
  const size_t entries = size_t(w.jc.back());
  fuzz::expect(c, size_t(mxGetNzmax(a)) == std::max<size_t>(entries, 1),
               "A's capacity is not W's entry count");
  // A W of the host's own layout gives an A of that layout.
  if (support::sparseLayoutProblem(int64_t(w.m), int64_t(w.n), int64_t(w.ir.size()), w.jc.data(),
                                   w.ir.data())
          .empty()) {
    const std::string layout = fuzz::sparseLayoutProblem(a);
    if (!layout.empty()) fuzz::finding(c, "invalid sparse layout: " + layout);
  }
  const mwIndex* jc = mxGetJc(a);
  const mwIndex* ir = mxGetIr(a);
  const double* pr = mxGetPr(a);
  bool same = true;
  std::map<std::pair<int64_t, int64_t>, double> inW, inA;  // (row, column)
  for (size_t j = 0; j <= w.n; ++j) same &= int64_t(jc[j]) == w.jc[j];
  for (size_t j = 0; j < w.n; ++j)
    for (int64_t e = w.jc[j]; e < w.jc[j + 1]; ++e) {
      const int64_t i = irAt(e);
      same &= int64_t(ir[e]) == i;
      same &= support::sameOrBothNaN(pr[e], (f[size_t(i)] * f[j]) * reAt(e));
      inW[{i, int64_t(j)}] = reAt(e);
      inA[{i, int64_t(j)}] = pr[e];
    }
  fuzz::expect(c, same, "A's pattern or values differ from (s(i) * s(j)) * W(i,j)");
  // Symmetric in, symmetric out, bit for bit.
  bool symmetric = true;
  for (const auto& [at, v] : inW) {
    const auto mirror = inW.find({at.second, at.first});
    symmetric &=
        mirror != inW.end() && support::sameBitsMemcmp(mirror->second, v) && !std::isnan(v);
  }
  if (symmetric)
    for (const auto& [at, v] : inA)
      fuzz::expect(c, support::sameOrBothNaN(inA.at({at.second, at.first}), v),
                   "A is not symmetric");
  if (c.nOut >= 2) {
    const mxArray* dOut = r.out[1];
    fuzz::expect(c,
                 fuzz::isDenseOf(dOut, mxDOUBLE_CLASS) && mxGetM(dOut) == w.n && mxGetN(dOut) == 1,
                 "d is not an n-by-1 double column");
    for (size_t i = 0; i < w.n; ++i) same &= support::sameOrBothNaN(mxGetPr(dOut)[i], d[i]);
    fuzz::expect(c, same, "d differs from the row sums in column order");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::testOne(data, size, 3, readStructured, judge);
}
