// Scan throughput on a warm 256 MiB buffer: the patch's scan against a plain
// loop over every start offset.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "app/code_page_scan.h"

namespace {

constexpr size_t kSize = 256u << 20;

std::vector<std::uint8_t>& Buffer() {
  static std::vector<std::uint8_t> b = [] {
    std::vector<std::uint8_t> v(kSize);
    std::mt19937_64 rng(7);
    for (size_t i = 0; i + 8 <= v.size(); i += 8) {
      const std::uint64_t r = rng();
      for (int j = 0; j < 8; ++j) v[i + size_t(j)] = std::uint8_t(r >> (8 * j));
    }
    // Executable-like: pushes of 932 every 64 KiB, which a 932 press leaves alone,
    // so every iteration scans the same bytes.
    for (size_t i = 0; i + 5 <= v.size(); i += 65536) {
      const std::uint8_t push932[] = {0x68, 0xA4, 0x03, 0x00, 0x00};
      std::copy(std::begin(push932), std::end(push932), v.begin() + std::ptrdiff_t(i));
    }
    return v;
  }();
  return b;
}

std::int32_t PlainLoop(std::vector<std::uint8_t>& b) {
  std::int32_t count = 0;
  for (size_t k = 0; k + 5 <= b.size(); ++k) {
    if (b[k] == 0x68 && b[k + 1] == 0xB5 && b[k + 2] == 0x03 && b[k + 3] == 0 && b[k + 4] == 0) {
      b[k + 1] = 0xA4;
      ++count;
    }
  }
  return count;
}

void BM_PatchScan(benchmark::State& state) {
  auto& b = Buffer();
  for (auto _ : state) benchmark::DoNotOptimize(tav::PatchCodePagePushes(b, 932));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(b.size()));
}

void BM_PlainLoop(benchmark::State& state) {
  auto& b = Buffer();
  for (auto _ : state) benchmark::DoNotOptimize(PlainLoop(b));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(b.size()));
}

BENCHMARK(BM_PatchScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
