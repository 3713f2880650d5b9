// pathpeak under the fuzzer: every call ends in one of the module's texts or in one weight per
// entry of pairIndex, equal bit for bit to the path walk written out from its definition.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "pathpeak.h"
#include "reference.h"

namespace {

using fuzz::ArraySpec;
using fuzz::Call;

const std::vector<std::string> kTexts = fuzz::textList(pathpeakTexts);

enum { inValueMap, inSecondMap, inPairIndex, inPairStart, inMask };

// A map over a grid, a second array of its size, a pattern over its pixels (plausible most of
// the time) and a mask of labels.
void readStructured(fuzz::Input& in, Call* c) {
  // Grids up to 16 x 16 and 1024 pairs keep a call (walks of up to 16 samples) fast.
  const uint64_t m = fuzz::readDim(in) % 17, n = fuzz::readDim(in) % 17;
  const int64_t pixels = int64_t(m * n);
  for (int k = 0; k < c->nIn; ++k) {
    const uint8_t form = fuzz::byte(in);
    if (form >= 0xF0 || k > inMask || k == inPairStart) {
      c->in.push_back(fuzz::readArray(in));
    } else if (k == inValueMap || k == inSecondMap || k == inMask) {
      std::vector<double> v;
      if (k == inMask) {
        for (uint64_t e = 0; e < m * n; ++e) v.push_back(double(int(fuzz::byte(in) % 4) - 1));
        if (form >= 0xC0) v.clear();  // an empty mask means no mask
      } else {
        fuzz::readValues(in, size_t(m * n), &v);
      }
      c->in.push_back(v.empty() ? fuzz::denseSpec(mxDOUBLE_CLASS, form & 1 ? 0 : 1, 0, {})
                                : fuzz::denseSpec(mxDOUBLE_CLASS, m, n, v));
    } else if (k == inPairIndex) {
      const fuzz::Lists l = fuzz::readLists(in, pixels, pixels, 1024);
      c->in.push_back(fuzz::listArray(in, l.index));
      if (c->nIn > inPairStart) c->in.push_back(fuzz::listArray(in, l.start));
      ++k;
    }
  }
}

// The weights from the definition of the walk (tests/support/reference.h); false when an entry
// in a range is not a pixel or a range leaves the list.
bool referenceWeights(const Call& c, int64_t m, int64_t pixels, const ArraySpec* mask,
                      std::vector<double>* w) {
  // The map and mask are full doubles here, the pattern uint32 (other classes are refused).
  auto u32 = [](const ArraySpec& a) {
    std::vector<uint32_t> v;
    for (double x : a.re) v.push_back(uint32_t(x));
    return v;
  };
  const std::vector<uint32_t> index = u32(c.in[inPairIndex]), start = u32(c.in[inPairStart]);
  return support::pathpeakWeights(m, pixels, c.in[inValueMap].re.data(), index.data(),
                                  int64_t(index.size()), start.data(),
                                  mask ? mask->re.data() : nullptr, w);
}

void judge(const Call& c, const fuzz::Outcome& o) {
  const hostlayer::CallResult& r = o.result;
  if (fuzz::judgedByCounts(
          c, o,
          {4, fuzz::kAnyCount, "Four input arguments required", 1, "Too many output arguments"}))
    return;
  const ArraySpec& map = c.in[inValueMap];
  const ArraySpec& second = c.in[inSecondMap];
  // The documented sizes are signed 32-bit counts; beyond them only the module's own texts
  // are expected.
  const int64_t starts = fuzz::count32(c.in[inPairStart]);
  const int64_t secondCount = fuzz::count32(second);
  const int64_t pixels = starts - 1;
  const bool sizesFit =
      starts >= 0 && secondCount >= 0 && map.m <= 2147483647ULL && map.n <= 2147483647ULL;
  if (sizesFit) {
    if (map.m != second.m || map.n != second.n || secondCount != pixels || pixels < 1)
      return fuzz::expect(c, r.failed && r.error == "Dimension mismatches between the inputs",
                          "a size mismatch not reported");
    if (c.in[inPairIndex].cls != mxUINT32_CLASS || c.in[inPairStart].cls != mxUINT32_CLASS)
      return fuzz::expect(c, r.failed && r.error == "Index pair shall be of type UINT32",
                          "an index class not reported");
    if (c.nIn >= 5 && c.in[inMask].count() > 0) {
      const ArraySpec& mask = c.in[inMask];
      if (mask.m != map.m || mask.n != map.n || mask.cls != mxDOUBLE_CLASS)
        return fuzz::expect(c, r.failed && r.error == "Incorrect size or type for mask",
                            "a mask of the wrong size or class not reported");
    }
  }
  if (r.failed) return fuzz::expectOwnError(c, o, kTexts, false);

  fuzz::expectNoIgnoredFailure(c, o);
  fuzz::expect(c, sizesFit && pixels >= 1, "a result without a grid");
  const ArraySpec* mask = c.nIn >= 5 && c.in[inMask].count() > 0 ? &c.in[inMask] : nullptr;
  const mxArray* w = r.out[0];
  fuzz::expect(c, fuzz::isDenseOf(w, mxDOUBLE_CLASS) && mxGetN(w) == 1,
               "pairWeight is not a real double column");
  fuzz::expect(c, uint64_t(mxGetM(w)) == c.in[inPairIndex].count(),
               "pairWeight does not have one entry per pairIndex entry");
  std::vector<double> want;
  fuzz::expect(c, referenceWeights(c, int64_t(map.m), pixels, mask, &want),
               "a result for a pattern that leaves the grid or the list");
  const std::vector<double> got = hostlayer::realOf(w);
  for (size_t k = 0; k < got.size() && k < want.size(); ++k)
    if (!support::sameBitsMemcmp(got[k], want[k]))
      fuzz::finding(c, "pairWeight differs from the path walk at entry " + std::to_string(k) +
                           ": " + std::to_string(got[k]) + " instead of " +
                           std::to_string(want[k]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::testOne(data, size, 6, readStructured, judge);
}
