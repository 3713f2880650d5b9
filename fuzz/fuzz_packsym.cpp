// packsym under the fuzzer: every call ends in one of the module's texts, or in a real P-by-P
// sparse matrix of a valid host layout on the union of the pattern and its transpose, whose
// values are (W(i,j) + W(j,i)) / 2 bit for bit; temporary storage is always given back.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "packsym.h"
#include "reference.h"

namespace {

using fuzz::ArraySpec;
using fuzz::Call;

const std::vector<std::string> kTexts = fuzz::textList(packsymTexts);

enum { inRowIndex, inColStart, inValues };

const char* const kStartsBroken =
    "column starts should begin at 0, never decrease and end at the number of row indices";

// The union of a sound pattern and its transpose: a symmetric pattern.
fuzz::Lists symmetricClosure(const fuzz::Lists& l) {
  const size_t cols = l.start.size() - 1;
  std::vector<std::set<uint32_t>> rows(cols);
  for (size_t j = 0; j < cols; ++j)
    for (uint32_t e = l.start[j]; e < l.start[j + 1]; ++e) {
      rows[j].insert(l.index[e]);
      rows[l.index[e]].insert(uint32_t(j));
    }
  fuzz::Lists s;
  s.start.push_back(0);
  for (size_t j = 0; j < cols; ++j) {
    s.index.insert(s.index.end(), rows[j].begin(), rows[j].end());
    s.start.push_back(uint32_t(s.index.size()));
  }
  return s;
}

// The text the module must end with for lists that break the pattern rules, or "" for none.
std::string patternFault(const std::vector<uint32_t>& index, const std::vector<uint32_t>& start) {
  const size_t cols = start.size() - 1;
  if (start[0] != 0 || start[cols] != index.size()) return kStartsBroken;
  for (size_t j = 0; j < cols; ++j)
    if (start[j + 1] < start[j]) return kStartsBroken;
  for (size_t j = 0; j < cols; ++j)
    for (uint32_t e = start[j]; e < start[j + 1]; ++e) {
      if (index[e] >= cols)
        return "row indices should lie between 0 and the number of columns minus 1";
      if (e > start[j] && index[e] <= index[e - 1])
        return "row indices should ascend within each column";
    }
  return "";
}

// A pattern over P pixels (sound most of the time, made symmetric in one variant) and values to
// match; any input may instead be a generic array.
void readStructured(fuzz::Input& in, Call* c) {
  const uint64_t cols = fuzz::readDim(in) % 33;
  fuzz::Lists l = fuzz::readLists(in, int64_t(cols), int64_t(cols));
  if ((c->mode >> 2) & 1 && patternFault(l.index, l.start).empty()) l = symmetricClosure(l);
  for (int k = 0; k < c->nIn; ++k) {
    const uint8_t form = fuzz::byte(in);
    if (form >= 0xF0 || k > inValues) {
      c->in.push_back(fuzz::readArray(in));
    } else if (k == inRowIndex) {
      c->in.push_back(fuzz::listArray(in, l.index));
    } else if (k == inColStart) {
      c->in.push_back(fuzz::listArray(in, l.start));
    } else {
      std::vector<double> v;
      size_t count = l.index.size();
      if (form >= 0xE0) count = form & 1 ? count + 1 : (count ? count - 1 : 0);
      fuzz::readValues(in, count, &v);
      c->in.push_back(fuzz::denseSpec(mxDOUBLE_CLASS, count, 1, v));
    }
  }
}

bool listClass(const ArraySpec& a) {
  return !a.sparse && (a.cls == mxUINT32_CLASS || a.cls == mxINT32_CLASS);
}

// An element of a 4-byte list as the module reads it: the 32 bits as they stand.
uint32_t bitsOf(const ArraySpec& a, uint64_t k) {
  const double v = a.at(k);
  return a.cls == mxINT32_CLASS ? uint32_t(int32_t(v)) : uint32_t(v);
}

void judge(const Call& c, const fuzz::Outcome& o) {
  const hostlayer::CallResult& r = o.result;
  fuzz::expect(c, hostlayer::liveTemporaries() == 0, "temporary storage not given back");
  if (fuzz::judgedByCounts(
          c, o, {3, 3, "Three input arguments required", 1, "Too many output arguments."}))
    return;
  const ArraySpec& ri = c.in[inRowIndex];
  const ArraySpec& cs = c.in[inColStart];
  const ArraySpec& vs = c.in[inValues];
  auto expectError = [&](const std::string& text) {
    fuzz::expect(c, r.failed && r.error == text, ("not reported: " + text).c_str());
  };
  if (!listClass(ri)) return expectError("row indices should be a full int32 or uint32 array");
  if (!listClass(cs)) return expectError("column starts should be a full int32 or uint32 array");
  if (!vs.fullDouble() || vs.complex)
    return expectError("values should be a full real double array");
  if (cs.count() == 0) return expectError("column starts should hold at least one entry");
  if (vs.count() != ri.count()) return expectError("index and value dimension mismatch");
  if (ri.count() > 2147483647ULL || cs.count() > 2147483648ULL)
    return expectError("the matrix would have more than 2^31 - 1 entries or columns");
  std::vector<uint32_t> index, start;
  for (uint64_t k = 0; k < ri.count(); ++k) index.push_back(bitsOf(ri, k));
  for (uint64_t k = 0; k < cs.count(); ++k) start.push_back(bitsOf(cs, k));
  const std::string fault = patternFault(index, start);
  if (!fault.empty()) return expectError(fault);
  if (r.failed) return fuzz::expectOwnError(c, o, kTexts, false);

  fuzz::expectNoIgnoredFailure(c, o);
  const int64_t cols = int64_t(start.size()) - 1;
  const support::SparseLists want =
      support::packsymHalfSum(cols, index.data(), start.data(), vs.re.data());
  const size_t entries = want.rowIndex.size();
  const mxArray* s = r.out[0];
  fuzz::expect(c, s && mxIsSparse(s) && mxGetClassID(s) == mxDOUBLE_CLASS && !mxIsComplex(s),
               "the result is not a real double sparse matrix");
  const std::string layout = fuzz::sparseLayoutProblem(s);
  if (!layout.empty()) fuzz::finding(c, "invalid sparse layout: " + layout);
  fuzz::expect(c, int64_t(mxGetM(s)) == cols && int64_t(mxGetN(s)) == cols,
               "the result is not P-by-P");
  // The host layer gives every sparse array room for at least one entry.
  fuzz::expect(c, uint64_t(mxGetNzmax(s)) == std::max<uint64_t>(entries, 1),
               "the capacity is not the size of the union");
  const mwIndex* jc = mxGetJc(s);
  const mwIndex* ir = mxGetIr(s);
  const double* pr = mxGetPr(s);
  bool same = true;
  for (int64_t j = 0; j <= cols; ++j) same &= int64_t(jc[j]) == want.colStart[size_t(j)];
  fuzz::expect(c, same, "the column starts are not those of the union");
  for (size_t k = 0; k < entries; ++k) same &= int64_t(ir[k]) == want.rowIndex[k];
  fuzz::expect(c, same, "the row indices are not those of the union");
  // Which NaN a sum of NaNs gives is the processor's choice.
  for (size_t k = 0; k < entries; ++k) same &= support::sameOrBothNaN(pr[k], want.values[k]);
  fuzz::expect(c, same, "a value is not (W(i,j) + W(j,i)) / 2");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::testOne(data, size, 4, readStructured, judge);
}
