// A second yardstick beside MemoryCopy: the same 64 MiB copied by a plain loop of 8-byte loads
// and stores, as the kernels move their data. Where it beats the library's memcpy, kernels can
// move more bytes per second than MemoryCopy does (the results table shows both).
#include <cstdint>

#include "bench_support.h"

static void CopyLoop(benchmark::State& state) {
  const size_t words = static_cast<size_t>(state.range(0)) / 8;
  bench::Buffer<uint64_t> src(words), dst(words);
  for (size_t k = 0; k < words; ++k) src[k] = k;
  for (auto _ : state) {
    const uint64_t* s = src.data();
    uint64_t* d = dst.data();
    for (size_t k = 0; k < words; ++k) d[k] = s[k];
    benchmark::DoNotOptimize(d);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16 *
                          static_cast<int64_t>(words));
}
BENCHMARK(CopyLoop)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
