// packcols kernel on the patterns boxreach makes, at the grid sizes and radii of the results table.
#include "bench_support.h"
#include "packcols.h"

namespace {

// The pattern with one weight per entry, as pathpeak leaves it for packcols.
void Packcols(benchmark::State& state) {
  const bench::Pattern& pat =
      bench::patternFor(int32_t(state.range(0)), int32_t(state.range(1)), state.range(2) != 0);
  const size_t e = size_t(pat.pairs), cols = size_t(pat.pixels);
  bench::Buffer<double> values(e);
  for (size_t k = 0; k < e; ++k) values[k] = 0.5 + double(k % 7);
  bench::Buffer<int64_t> ir(e), jc(cols + 1);
  bench::Buffer<double> pr(e);
  for (auto _ : state) {
    packcolsKernel(pat.index.data(), pat.start.data(), values.data(), int32_t(e), int32_t(cols),
                   ir.data(), jc.data(), pr.data());
    benchmark::ClobberMemory();
  }
  // Reads 4-byte indices and starts and the values; writes host indices and the values.
  const double bytes =
      (4.0 + 8.0 + sizeof(int64_t) + 8.0) * double(e) + (4.0 + sizeof(int64_t)) * double(cols + 1);
  bench::setCounters(state, double(e), bytes);
}
BENCHMARK(Packcols)->Apply([](benchmark::internal::Benchmark* b) {
  bench::gridCases(b, bench::kMaxGraphEntries);
});

}  // namespace
