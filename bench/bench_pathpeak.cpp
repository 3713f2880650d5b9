// pathpeak kernel on the patterns boxreach makes, with and without labels, at the grid sizes and
// radii of the results table; reported per sample (one value read on a path).
#include "bench_support.h"
#include "reference.h"

namespace {

// Samples the walks take (tests/support/reference.h), none for self pairs or equal positive labels.
double samplesOf(const bench::Pattern& pat, const double* labels) {
  double samples = 0;
  for (int64_t p = 0; p < pat.pixels; ++p) {
    for (uint32_t j = pat.start[size_t(p)]; j < pat.start[size_t(p + 1)]; ++j) {
      const int64_t q = pat.index[j];
      if (labels && labels[p] > 0 && labels[q] == labels[p]) continue;
      samples += double(support::pathSampleCount(pat.side, p, q));
    }
  }
  return samples;
}

void Pathpeak(benchmark::State& state) {
  const auto side = static_cast<int32_t>(state.range(0));
  const bool masked = state.range(2) != 0;
  const bench::Pattern& pat = bench::patternFor(side, int32_t(state.range(1)), masked);
  const bench::Buffer<double> map = bench::valueMap(side);
  bench::Buffer<double> labels;
  if (masked) labels = bench::blockLabels(side);
  bench::Buffer<double> weight(size_t(pat.pairs));
  for (auto _ : state) {
    pathpeakKernel(side, int32_t(pat.pixels), map.data(), pat.index.data(), pat.start.data(),
                   masked ? labels.data() : nullptr, weight.data(), int32_t(pat.pairs));
    benchmark::ClobberMemory();
  }
  const double samples = samplesOf(pat, masked ? labels.data() : nullptr);
  bench::setCounters(state, samples, 0);
  state.counters["pairs"] = benchmark::Counter(double(pat.pairs));
  state.counters["ns_per_sample"] =
      benchmark::Counter(samples * double(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Pathpeak)->Apply([](benchmark::internal::Benchmark* b) {
  bench::gridCases(b, bench::kMaxGraphEntries);
});

}  // namespace
