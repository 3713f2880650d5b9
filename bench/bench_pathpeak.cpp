// pathpeak: the kernel on a 512-by-512 map with the pairs boxreach makes for a radius of 1, 5 and
// 10 (9, 121 and 441 pairs per pixel away from the border), without a mask and with a mask of
// 16-by-16 labelled blocks, on each of its walks and, in the same process, on the kernel as it was
// before the wide walk (kept below as pathpeakKernelBaseline); and, apart, the pass over the
// pattern that checks it, that pass and the walk against the walk that checks on its way
// (PathpeakCheckedKernel, what the gateway runs), the kernel writing into fresh storage as hosts
// hand it over (PathpeakKernelFreshOutput), and the least any kernel must do
// (PathpeakStreamFloor). A sample is one value read on a path, so the samples of a pair are the
// larger of its row and column distances; self pairs and pairs inside a labelled block take none.
//
// The A/B comparison, every case interleaved with the others (one command line):
//   kernel_bench
//     --benchmark_filter='^Pathpeak(Kernel|PatternCheck|StreamFloor|CheckedKernel|KernelFreshOutput)/'
//     --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "boxreach.h"
#include "pathpeak.h"

namespace {

constexpr int32_t kSide = 512;
constexpr int32_t kBlock = 16;
constexpr int32_t kRadii[] = {1, 5, 10};

// The kernel before the wide walk, word for word: the yardstick of the walks.
#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;

// The column of a pixel number without a division instruction: with c = ceil(2^63 / m),
// floor(q / m) = floor(q x c / 2^63) exactly whenever q x m < 2^63, true for q and m below 2^31.
class ColumnOf {
 public:
  explicit ColumnOf(int32_t m)
      : c_(((uint64_t(1) << 63) + static_cast<uint64_t>(m) - 1) / static_cast<uint64_t>(m)) {}
  int32_t operator()(int32_t q) const {
    return static_cast<int32_t>((Wide(static_cast<uint32_t>(q)) * c_) >> 63);
  }

 private:
  uint64_t c_;
};
#else
class ColumnOf {
 public:
  explicit ColumnOf(int32_t m) : m_(m) {}
  int32_t operator()(int32_t q) const { return q / m_; }

 private:
  int32_t m_;
};
#endif

// The largest of peak and the values sampled after the first on the path from (rp, cp) towards
// (rq, cq), another pixel of a grid of m rows. The minor coordinate of the sample k steps along
// the major axis is truncToInt32((slope x (a - a0) + 0.5) + b0); with a - a0 = k x s that is
// ((db / n) x k + 0.5) + b0 for the same bits, as dividing by -n or multiplying by -k only flips
// a sign and rounding is symmetric in sign. The sum is never negative nor beyond the grid, so a
// plain conversion truncates it.
inline double pathPeak(const double* valueMap, int32_t m, int32_t rp, int32_t cp, int32_t rq,
                       int32_t cq, double peak) {
  const int32_t rowDelta = rq - rp, colDelta = cq - cp;
  const int32_t dr = std::abs(rowDelta), dc = std::abs(colDelta);
  // A neighbour at row and column distance at most 1: p is the only sample.
  if (dr <= 1 && dc <= 1) return peak;
  if (dc >= dr) {  // ties step along the columns
    const double slope = static_cast<double>(rowDelta) / static_cast<double>(dc);
    const double b0 = rp;
    const ptrdiff_t step = static_cast<ptrdiff_t>(colDelta > 0 ? m : -m);
    const double* column = valueMap + static_cast<ptrdiff_t>(cp) * m;
    const double* const last = column + static_cast<ptrdiff_t>(colDelta) * m;
    double k = 0.0;
    while ((column += step) != last) {
      k += 1.0;
      const double x = column[static_cast<ptrdiff_t>((slope * k + 0.5) + b0)];
      peak = x > peak ? x : peak;
    }
  } else {
    const double slope = static_cast<double>(colDelta) / static_cast<double>(dr);
    const double b0 = cp;
    const ptrdiff_t step = static_cast<ptrdiff_t>(rowDelta > 0 ? 1 : -1);
    const double* row = valueMap + rp;
    const double* const last = row + rowDelta;
    double k = 0.0;
    while ((row += step) != last) {
      k += 1.0;
      const double x = row[static_cast<ptrdiff_t>((slope * k + 0.5) + b0) * m];
      peak = x > peak ? x : peak;
    }
  }
  return peak;
}

// The weights of one pixel's range; with Labelled, pairs whose label equals label weigh 0.
template <bool Labelled>
void weighRange(const double* valueMap, int32_t m, ColumnOf columnOf, int32_t p, int32_t rp,
                int32_t cp, const uint32_t* pairIndex, uint32_t begin, uint32_t end,
                const double* mask, double label, double* pairWeight) {
  // Every path samples p first, so the running maximum leaves +0.0 only for a larger value.
  const double own = valueMap[p];
  const double first = own > 0.0 ? own : 0.0;
  for (uint32_t j = begin; j < end; ++j) {
    const int32_t q = static_cast<int32_t>(pairIndex[j]);
    if (q == p || (Labelled && mask[q] == label)) {
      pairWeight[j] = 0.0;
      continue;
    }
    const int32_t cq = columnOf(q);
    const int32_t rq = q - cq * m;
    pairWeight[j] = 0.5 * pathPeak(valueMap, m, rp, cp, rq, cq, first);
  }
}

void pathpeakKernelBaseline(int32_t rows, int32_t pixels, const double* valueMap,
                            const uint32_t* pairIndex, const uint32_t* pairStart,
                            const double* mask, double* pairWeight, int32_t pairCount) {
  (void)pairCount;  // every range lies within the pattern's entries
  const int32_t m = rows;
  const ColumnOf columnOf(m);
  int32_t rp = 0, cp = 0;  // row and column of p, stepped along instead of divided
  for (int32_t p = 0; p < pixels; ++p, ++rp) {
    if (rp == m) {
      rp = 0;
      ++cp;
    }
    const uint32_t begin = pairStart[p], end = pairStart[p + 1];
    if (begin >= end) continue;
    if (mask && mask[p] > 0.0)
      weighRange<true>(valueMap, m, columnOf, p, rp, cp, pairIndex, begin, end, mask, mask[p],
                       pairWeight);
    else
      weighRange<false>(valueMap, m, columnOf, p, rp, cp, pairIndex, begin, end, nullptr, 0.0,
                        pairWeight);
  }
}

struct Scene {
  int32_t radius = 0, pixels = 0, pairs = 0;
  std::vector<uint32_t> index, start;
  std::vector<double> map, mask, weight;
  int64_t samples[2] = {0, 0};  // without and with the mask
};

// Samples the kernel takes for the pattern, counted from the pairs' distances.
int64_t countSamples(const Scene& s, const double* mask) {
  int64_t total = 0;
  for (int32_t p = 0; p < s.pixels; ++p) {
    const int32_t rp = p % kSide, cp = p / kSide;
    for (uint32_t j = s.start[size_t(p)]; j < s.start[size_t(p) + 1]; ++j) {
      const int32_t q = static_cast<int32_t>(s.index[j]);
      if (q == p || (mask && mask[p] > 0 && mask[q] == mask[p])) continue;
      const int32_t dr = std::abs(q % kSide - rp), dc = std::abs(q / kSide - cp);
      total += dr > dc ? dr : dc;
    }
  }
  return total;
}

// One scene per radius, built once and touched before any timing, so that interleaved cases
// do not build them again.
Scene& scene(int32_t radius) {
  static std::unique_ptr<Scene> kept[sizeof(kRadii) / sizeof(kRadii[0])];
  size_t slot = 0;
  while (kRadii[slot] != radius) ++slot;
  std::unique_ptr<Scene>& s = kept[slot];
  if (s) return *s;
  s = std::make_unique<Scene>();
  const int32_t pixels = kSide * kSide;
  const int32_t window = (2 * radius + 1) * (2 * radius + 1);
  s->radius = radius;
  s->pixels = pixels;
  s->index.resize(size_t(pixels) * size_t(window));
  s->start.resize(size_t(pixels) + 1);
  s->pairs = boxreachKernel(radius, radius, kSide, kSide, nullptr, nullptr, s->index.data(),
                            s->start.data());
  s->index.resize(size_t(s->pairs));
  // An edge-like map: smooth ramps in [0, 1) crossed by a few strong lines, and labels that
  // are constant over blocks.
  s->map.resize(size_t(pixels));
  s->mask.resize(size_t(pixels));
  for (int32_t p = 0; p < pixels; ++p) {
    const int32_t r = p % kSide, c = p / kSide;
    double v = double((r * 7 + c * 13) % 97) / 97.0 * 0.2;
    if (r % 61 == 0 || c % 47 == 0 || (r + c) % 89 == 0) v = 0.9;
    s->map[size_t(p)] = v;
    s->mask[size_t(p)] = 1.0 + double((r / kBlock) + (c / kBlock) * (kSide / kBlock));
  }
  s->weight.assign(size_t(s->pairs), 0.0);
  s->samples[0] = countSamples(*s, nullptr);
  s->samples[1] = countSamples(*s, s->mask.data());
  return *s;
}

enum { kBaseline, kPortable, kWide };

// Arguments: the radius, 1 with the mask of labelled blocks, and the kernel: 0 as it was before
// the wide walk, 1 the portable walk, 2 the wide walk (skipped where the CPU cannot run it).
void PathpeakKernel(benchmark::State& state) {
  Scene& s = scene(int32_t(state.range(0)));
  const bool masked = state.range(1) != 0;
  const auto kernel = state.range(2);
  if (kernel == kWide && !pathpeakWideWalkAvailable()) {
    state.SkipWithError("no wide walk on this CPU or in this build");
    return;
  }
  const double* mask = masked ? s.mask.data() : nullptr;
  for (auto _ : state) {
    if (kernel == kBaseline)
      pathpeakKernelBaseline(kSide, s.pixels, s.map.data(), s.index.data(), s.start.data(), mask,
                             s.weight.data(), s.pairs);
    else
      pathpeakKernelWalk(kernel == kWide ? kPathpeakWalkWide : kPathpeakWalkPortable, kSide,
                         s.pixels, s.map.data(), s.index.data(), s.start.data(), mask,
                         s.weight.data(), s.pairs);
    benchmark::ClobberMemory();
  }
  const double samples = double(s.samples[masked ? 1 : 0]);
  state.SetItemsProcessed(int64_t(s.pairs) * int64_t(state.iterations()));
  state.counters["pairs"] = double(s.pairs);
  state.counters["samples"] = samples;
  state.counters["samples_per_s"] =
      benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate);
  // The inverted rates: seconds per sample and per pair, shown in ns.
  state.counters["time_per_sample"] = benchmark::Counter(
      samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["time_per_pair"] = benchmark::Counter(
      double(s.pairs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PathpeakKernel)
    ->ArgsProduct({{1, 5, 10}, {0, 1}, {kBaseline, kPortable, kWide}})
    ->ArgNames({"radius", "mask", "kernel"})
    ->Unit(benchmark::kMillisecond);

// The kernel as a host runs it: into a column of weights created for the call, whose pages the
// system maps and zeroes as they are first written (the time includes that). Arguments: the
// radius, and the kernel as in PathpeakKernel.
void PathpeakKernelFreshOutput(benchmark::State& state) {
  Scene& s = scene(int32_t(state.range(0)));
  const auto kernel = state.range(1);
  if (kernel == kWide && !pathpeakWideWalkAvailable()) {
    state.SkipWithError("no wide walk on this CPU or in this build");
    return;
  }
  for (auto _ : state) {
    std::unique_ptr<double[]> weight(new double[size_t(s.pairs)]);
    if (kernel == kBaseline)
      pathpeakKernelBaseline(kSide, s.pixels, s.map.data(), s.index.data(), s.start.data(), nullptr,
                             weight.get(), s.pairs);
    else
      pathpeakKernelWalk(kernel == kWide ? kPathpeakWalkWide : kPathpeakWalkPortable, kSide,
                         s.pixels, s.map.data(), s.index.data(), s.start.data(), nullptr,
                         weight.get(), s.pairs);
    benchmark::DoNotOptimize(weight.get());
    benchmark::ClobberMemory();
  }
  state.counters["time_per_sample"] =
      benchmark::Counter(double(s.samples[0]), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(PathpeakKernelFreshOutput)
    ->ArgsProduct({{5, 10}, {kBaseline, kWide}})
    ->ArgNames({"radius", "kernel"})
    ->Unit(benchmark::kMillisecond);

// The least any kernel must do with a scene: read pairIndex once and write one weight per entry.
// Argument: the radius.
void PathpeakStreamFloor(benchmark::State& state) {
  Scene& s = scene(int32_t(state.range(0)));
  for (auto _ : state) {
    for (size_t j = 0; j < size_t(s.pairs); ++j) s.weight[j] = 0.5 * double(s.index[j]);
    benchmark::ClobberMemory();
  }
  state.counters["time_per_sample"] =
      benchmark::Counter(double(s.samples[0]), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
  state.counters["time_per_pair"] = benchmark::Counter(
      double(s.pairs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PathpeakStreamFloor)
    ->ArgName("radius")
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);

// The gateway's pass over the radius-5 pattern: every range's bounds and entries. Argument: 1 the
// portable check (unchanged from before the wide walk), 2 the wide one.
void PathpeakPatternCheck(benchmark::State& state) {
  Scene& s = scene(5);
  const auto kernel = state.range(0);
  if (kernel == kWide && !pathpeakWideWalkAvailable()) {
    state.SkipWithError("no wide walk on this CPU or in this build");
    return;
  }
  const PathpeakWalk walk = kernel == kWide ? kPathpeakWalkWide : kPathpeakWalkPortable;
  for (auto _ : state) {
    int fault = pathpeakPatternFaultWalk(walk, s.pixels, s.index.data(), s.start.data(), s.pairs);
    benchmark::DoNotOptimize(fault);
  }
  const double samples = double(s.samples[0]);
  state.SetItemsProcessed(int64_t(s.pairs) * int64_t(state.iterations()));
  state.SetBytesProcessed(int64_t(4) * (int64_t(s.pairs) + s.pixels + 1) *
                          int64_t(state.iterations()));
  // Per sample of the unmasked kernel, to set beside its own cost.
  state.counters["time_per_sample"] = benchmark::Counter(
      samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PathpeakPatternCheck)
    ->ArgName("kernel")
    ->Arg(kPortable)
    ->Arg(kWide)
    ->Unit(benchmark::kMillisecond);

// What the gateway does with a pattern it has not made itself, on the wide walk where the CPU has
// it: the check of the whole pattern and then the walk (way 0), or the walk that checks each range
// on its way (way 1). Arguments: the radius, the way.
void PathpeakCheckedKernel(benchmark::State& state) {
  Scene& s = scene(int32_t(state.range(0)));
  const bool folded = state.range(1) != 0;
  const PathpeakWalk walk = pathpeakWideWalkAvailable() ? kPathpeakWalkWide : kPathpeakWalkPortable;
  for (auto _ : state) {
    int fault = kPatternSound;
    if (folded) {
      fault = pathpeakKernelCheckedWalk(walk, kSide, s.pixels, s.map.data(), s.index.data(),
                                        s.start.data(), nullptr, s.weight.data(), s.pairs);
    } else {
      fault = pathpeakPatternFaultWalk(walk, s.pixels, s.index.data(), s.start.data(), s.pairs);
      if (fault == kPatternSound)
        pathpeakKernelWalk(walk, kSide, s.pixels, s.map.data(), s.index.data(), s.start.data(),
                           nullptr, s.weight.data(), s.pairs);
    }
    benchmark::DoNotOptimize(fault);
    benchmark::ClobberMemory();
  }
  state.counters["time_per_sample"] =
      benchmark::Counter(double(s.samples[0]), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(PathpeakCheckedKernel)
    ->ArgsProduct({{1, 5, 10}, {0, 1}})
    ->ArgNames({"radius", "folded"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
