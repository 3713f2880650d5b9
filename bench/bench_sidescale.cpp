// sidescale kernel on the weight matrices of the patterns boxreach makes, at the grid sizes and
// radii of the results table.
#include "bench_support.h"
#include "sidescale.h"

namespace {

// S is the weight matrix of the pattern, scaled on both sides as a normalisation does.
void Sidescale(benchmark::State& state) {
  const bench::Pattern& pat =
      bench::patternFor(int32_t(state.range(0)), int32_t(state.range(1)), state.range(2) != 0);
  const size_t e = size_t(pat.pairs), n = size_t(pat.pixels);
  bench::Buffer<int64_t> sjc(n + 1), sir(e), rjc(n + 1), rir(e);
  bench::Buffer<double> sre(e), rre(e), rowF(n), colF(n);
  for (size_t j = 0; j <= n; ++j) sjc[j] = pat.start[j];
  for (size_t k = 0; k < e; ++k) {
    sir[k] = pat.index[k];
    sre[k] = 0.25 + double(k % 5);
  }
  for (size_t k = 0; k < n; ++k) {
    rowF[k] = 1.0 / double(k % 9 + 1);
    colF[k] = 1.0 + double(k % 3);
  }
  for (auto _ : state) {
    sidescaleKernel(int32_t(n), sjc.data(), sir.data(), sre.data(), nullptr, rowF.data(),
                    colF.data(), rjc.data(), rir.data(), rre.data(), nullptr);
    benchmark::ClobberMemory();
  }
  // Reads S's starts, indices and values and both factors; writes R's starts, indices, values.
  const double bytes = 2.0 * (sizeof(int64_t) + 8.0) * double(e) +
                       2.0 * sizeof(int64_t) * double(n + 1) + 16.0 * double(n);
  bench::setCounters(state, double(e), bytes);
}
BENCHMARK(Sidescale)->Apply([](benchmark::internal::Benchmark* b) {
  bench::gridCases(b, bench::kMaxGraphEntries);
});

}  // namespace
