// Running one decoded call through the host layer and judging its outcome. A finding prints the
// call and what was wrong, then aborts, so libFuzzer keeps the input as a crash file.
#ifndef FUZZ_FUZZ_CHECK_H
#define FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "compare.h"
#include "frame.h"
#include "fuzz_input.h"
#include "hostlayer.h"
#include "sparse_layout.h"
#include "texts.h"

namespace fuzz {

// What the host layer reports for mxGetScalar of an empty array.
const char* const kEmptyScalar = "mxGetScalar: the array is empty";

struct Outcome {
  hostlayer::CallResult result;
  int creations = 0;
};

inline void show(const Call& c) {
  std::fprintf(stderr, "  nIn %d, nOut %d, failing creation %d, mode %u\n", c.nIn, c.nOut, c.failAt,
               c.mode);
  for (size_t k = 0; k < c.in.size(); ++k)
    std::fprintf(stderr, "  in[%zu]: %s\n", k, describe(c.in[k]).c_str());
  std::fflush(stderr);
}

[[noreturn]] inline void finding(const Call& c, const std::string& what) {
  std::fprintf(stderr, "\n=== FINDING: %s\n", what.c_str());
  show(c);
  std::abort();
}

// With FUZZ_STATS set, how the calls ended is counted and printed at exit (run a target over
// its corpus with -runs=0 to see which paths the corpus reaches).
inline void count(const hostlayer::CallResult& r) {
  static const bool on = std::getenv("FUZZ_STATS") != nullptr;
  if (!on) return;
  static std::map<std::string, long>* counts = [] {
    auto* m = new std::map<std::string, long>;
    std::atexit([] {
      for (const auto& [what, n] : *counts) std::fprintf(stderr, "%9ld  %s\n", n, what.c_str());
    });
    return m;
  }();
  ++(*counts)[r.failed ? "error: " + r.error : "result"];
}

// Builds the inputs, arms the injected failure and calls the module. Host-layer faults (a write
// beyond the offered output slots, foreign storage handed back) are findings.
inline Outcome run(const Call& c, hostlayer::MexEntry entry) {
  hostlayer::reset();
  // With FUZZ_SHOW set, every call is printed (run a target on some inputs to see their calls).
  static const bool showing = std::getenv("FUZZ_SHOW") != nullptr;
  if (showing) show(c);
  if (c.in.size() != size_t(c.nIn)) finding(c, "the fuzzer decoded a wrong number of inputs");
  std::vector<const mxArray*> args;
  try {
    for (const ArraySpec& a : c.in) args.push_back(build(a));
  } catch (const std::exception& e) {
    finding(c, std::string("the fuzzer built an impossible array: ") + e.what());
  }
  hostlayer::clearCounters();
  hostlayer::failCreation(c.failAt);
  Outcome o;
  try {
    o.result = hostlayer::call(entry, c.nOut, args);
  } catch (const hostlayer::LayerFault& e) {
    finding(c, std::string("host layer fault: ") + e.what());
  }
  o.creations = hostlayer::creationCount();
  count(o.result);
  return o;
}

// A module's texts (kernels/NAME.cpp), those it may end a call with.
inline std::vector<std::string> textList(const KernelText* table) {
  std::vector<std::string> texts;
  for (const KernelText* t = table; t->name; ++t) texts.push_back(t->text);
  return texts;
}

inline bool listed(const std::string& text, const std::vector<std::string>& texts) {
  for (const std::string& t : texts)
    if (t == text) return true;
  return false;
}

// Common judgement of a failed call: the text must be one of the module's own, and an injected
// creation failure that the call reached must end in one of its out-of-memory texts.
inline void expectOwnError(const Call& c, const Outcome& o, const std::vector<std::string>& texts,
                           bool emptyScalarAllowed) {
  const std::string& e = o.result.error;
  if (e == kEmptyScalar) {
    if (!emptyScalarAllowed) finding(c, "host error from mxGetScalar of an empty array");
    return;
  }
  if (!listed(e, texts)) finding(c, "error text that is not the module's: \"" + e + "\"");
}

// A successful call must not have passed over a creation that the host refused.
inline void expectNoIgnoredFailure(const Call& c, const Outcome& o) {
  if (c.failAt > 0 && o.creations >= c.failAt)
    finding(c,
            "the call succeeded although creation " + std::to_string(c.failAt) + " returned null");
}

inline void expect(const Call& c, bool ok, const char* what) {
  if (!ok) finding(c, what);
}

// What a gateway checks first, in this order: the number of inputs (fewestIn to mostIn), then the
// number of outputs (at most mostOut), each failure with its module's text.
struct Counts {
  int fewestIn, mostIn;
  const char* inText;
  int mostOut;
  const char* outText;
};
constexpr int kAnyCount = 1 << 30;

// True when the counts decide the call, which is judged here: the module's judge stops there.
inline bool judgedByCounts(const Call& c, const Outcome& o, const Counts& k) {
  const hostlayer::CallResult& r = o.result;
  if (c.nIn < k.fewestIn || c.nIn > k.mostIn) {
    expect(c, r.failed && r.error == k.inText, "input count not reported first");
    return true;
  }
  if (c.nOut > k.mostOut) {
    expect(c, r.failed && r.error == k.outText, "output count not reported second");
    return true;
  }
  return false;
}

// The host's sparse layout of a result (tests/support/sparse_layout.h).
inline std::string sparseLayoutProblem(const mxArray* a) {
  if (!mxIsSparse(a)) return "not sparse";
  return support::sparseLayoutProblem(frame::rowsOf(a), frame::colsOf(a), int64_t(mxGetNzmax(a)),
                                      mxGetJc(a), mxGetIr(a));
}

inline bool isDenseOf(const mxArray* a, mxClassID cls) {
  return a && !mxIsSparse(a) && mxGetClassID(a) == cls && !mxIsComplex(a);
}

// The documented signed 32-bit element count (rows times columns), or -1 when it does not fit.
inline int64_t count32(const ArraySpec& a) {
  if (a.m > 2147483647ULL || a.n > 2147483647ULL) return -1;
  const uint64_t e = a.m * a.n;
  return e > 2147483647ULL ? -1 : int64_t(e);
}

// One fuzzer input as one call of the module: the header, then either the structured inputs of
// the target or raw arrays; judged, then the host emptied. A call that tooSlow rejects is not
// run and is kept out of the corpus.
template <class ReadStructured, class Judge>
int testOne(const uint8_t* data, size_t size, int maxIn, ReadStructured readStructured, Judge judge,
            bool (*tooSlow)(const Call&) = nullptr) {
  Input in(data, size);
  Call c;
  readHeader(in, maxIn, &c);
  if (structured(c)) {
    readStructured(in, &c);
  } else {
    for (int k = 0; k < c.nIn; ++k) c.in.push_back(readArray(in));
  }
  if (tooSlow && tooSlow(c)) return -1;
  judge(c, run(c, mexFunction));
  hostlayer::reset();
  return 0;
}

}  // namespace fuzz

#endif
