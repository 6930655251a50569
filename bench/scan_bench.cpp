// Scan throughput on a warm 256 MiB buffer: the patch's scan against a plain
// loop over every start offset, on random bytes and on code-like bytes.
//
// Code-like bytes are the code section of a real 32-bit program repeated; its
// path comes from TAV_BENCH_CODE (tools/bench extracts the release's, built for
// size, which pushes the arguments of its calls, so 0x68 is as frequent as in
// such code).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "app/code_page_scan.h"

namespace {

constexpr size_t kSize = 256u << 20;

std::vector<std::uint8_t> RandomBytes() {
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
}

// The code section repeated; empty when none was given. Its pushes of 949 turn
// into pushes of 932 in the first iteration, which later ones leave alone.
std::vector<std::uint8_t> CodeBytes() {
  const char* path = std::getenv("TAV_BENCH_CODE");
  if (path == nullptr) return {};
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> code{std::istreambuf_iterator<char>(in), {}};
  if (code.empty()) return {};
  std::vector<std::uint8_t> v(kSize);
  for (size_t i = 0; i < v.size(); ++i) v[i] = code[i % code.size()];
  size_t pushes = 0;
  for (std::uint8_t b : code) pushes += b == 0x68;
  std::printf("code-like bytes: %s, %zu bytes, 0x68 is %.2f %% of them (random: 0.39 %%)\n", path,
              code.size(), 100.0 * double(pushes) / double(code.size()));
  return v;
}

std::vector<std::uint8_t>& Random() {
  static std::vector<std::uint8_t> b = RandomBytes();
  return b;
}
std::vector<std::uint8_t>& Code() {
  static std::vector<std::uint8_t> b = CodeBytes();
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

void Scan(benchmark::State& state, std::vector<std::uint8_t>& b, bool plain) {
  if (b.empty()) {
    state.SkipWithError("no code section given (TAV_BENCH_CODE)");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(plain ? PlainLoop(b) : tav::PatchCodePagePushes(b, 932));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(b.size()));
}

void BM_PatchScan(benchmark::State& state) { Scan(state, Random(), false); }
void BM_PlainLoop(benchmark::State& state) { Scan(state, Random(), true); }
void BM_PatchScanCode(benchmark::State& state) { Scan(state, Code(), false); }
void BM_PlainLoopCode(benchmark::State& state) { Scan(state, Code(), true); }

BENCHMARK(BM_PatchScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatchScanCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoopCode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
