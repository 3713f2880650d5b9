// groupsum under the fuzzer: every call ends in one of the module's texts or in a groupCount-by-
// dataCols matrix equal, bit for bit, to the sums added in ascending row order from +0.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "groupsum.h"
#include "reference.h"

namespace {

using fuzz::ArraySpec;
using fuzz::Call;

const std::vector<std::string> kTexts = fuzz::textList(groupsumTexts);

enum { inData, inLabels, inGroupCount };

// Data, one label per row (within the group count most of the time) and a group count.
void readStructured(fuzz::Input& in, Call* c) {
  const uint64_t rows = fuzz::readDim(in) % 33, cols = fuzz::readDim(in) % 33;
  const unsigned groups = fuzz::byte(in) % 9;
  for (int k = 0; k < c->nIn; ++k) {
    const uint8_t form = fuzz::byte(in);
    if (form >= 0xF0 || k > inGroupCount) {
      c->in.push_back(fuzz::readArray(in));
    } else if (k == inData) {
      std::vector<double> v;
      fuzz::readValues(in, size_t(rows * cols), &v);
      c->in.push_back(fuzz::denseSpec(mxDOUBLE_CLASS, rows, cols, v));
    } else if (k == inLabels) {
      std::vector<double> v;
      for (uint64_t i = 0; i < rows; ++i) {
        const uint8_t b = fuzz::byte(in);
        v.push_back(b < 0xE0 ? double(1 + b % (groups ? groups : 1)) : fuzz::readValue(in, b));
      }
      c->in.push_back(form & 1 ? fuzz::denseSpec(mxDOUBLE_CLASS, rows, 1, v)
                               : fuzz::denseSpec(mxDOUBLE_CLASS, 1, rows, v));
    } else {
      const double g = form >= 0xC0 ? fuzz::readValue(in, fuzz::byte(in)) : double(groups);
      c->in.push_back(fuzz::denseSpec(mxDOUBLE_CLASS, 1, 1, {g}));
    }
  }
}

// The documented group count: the third input when exactly three are given, else dataCols.
int64_t groupCountOf(const Call& c) {
  if (c.nIn == 3)
    return c.in[inGroupCount].count() ? frame::truncToInt32(c.in[inGroupCount].at(0)) : -1;
  return int64_t(c.in[inData].n);
}

// Outputs of more than 4 MiB that the host layer could still create take too long to check.
bool tooSlow(const Call& c) {
  if (c.nIn < 2 || c.nOut > 1) return false;
  const double bytes = 8.0 * double(groupCountOf(c)) * double(c.in[inData].n);
  return bytes > double(1 << 22) && bytes <= double(1u << 31);
}

void judge(const Call& c, const fuzz::Outcome& o) {
  const hostlayer::CallResult& r = o.result;
  if (fuzz::judgedByCounts(
          c, o,
          {2, fuzz::kAnyCount, "Two input arguments required", 1, "Too many output arguments."}))
    return;
  const ArraySpec& data = c.in[inData];
  const ArraySpec& labels = c.in[inLabels];
  const int64_t labelCount = fuzz::count32(labels);
  if (labelCount >= 0 && data.m <= 2147483647ULL && labelCount != int64_t(data.m))
    return fuzz::expect(c, r.failed && r.error == "Dimension mismatch.",
                        "a label count mismatch not reported");
  // The group count is read through mxGetScalar, which fails on an empty array.
  if (r.failed)
    return fuzz::expectOwnError(c, o, kTexts, c.nIn == 3 && c.in[inGroupCount].count() == 0);

  fuzz::expectNoIgnoredFailure(c, o);
  const int64_t groups = groupCountOf(c);
  fuzz::expect(c, groups >= 0, "a result for a negative group count");
  const mxArray* out = r.out[0];
  fuzz::expect(c, fuzz::isDenseOf(out, mxDOUBLE_CLASS), "the result is not a real double matrix");
  fuzz::expect(c, int64_t(mxGetM(out)) == groups && mxGetN(out) == data.n,
               "the result is not groupCount by dataCols");
  // Data and labels are full doubles here (other classes are refused).
  const std::vector<double> want = support::groupsumSums(data.re.data(), int64_t(data.m),
                                                         int64_t(data.n), labels.re.data(), groups);
  const std::vector<double> got = hostlayer::realOf(out);
  fuzz::expect(c, got.size() == want.size(), "the result has the wrong number of elements");
  for (size_t k = 0; k < got.size(); ++k) {
    if (support::sameOrBothNaN(got[k], want[k])) continue;
    char what[160];
    std::snprintf(what, sizeof what,
                  "the sums differ from the rows added in order at %zu: %a instead of %a", k,
                  got[k], want[k]);
    fuzz::finding(c, what);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::testOne(data, size, 4, readStructured, judge, tooSlow);
}
