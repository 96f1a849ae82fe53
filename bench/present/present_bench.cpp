// One present of 320 x 200 through the DAC into the window's 32-bit pixels,
// beside a plain copy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/common/core.h"

namespace {

struct PICTURE {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
  std::vector<uint8_t> levels = std::vector<uint8_t>(768);
  PICTURE() {
    uint32_t x = 12345;
    for (auto& p : pixels) {
      x = x * 1103515245 + 12345;
      p = uint8_t(x >> 16);
    }
    for (int i = 0; i < 768; ++i) levels[i] = uint8_t((i * 7) & 63);
  }
};

void BM_PresentThroughDac(benchmark::State& state) {
  PICTURE pic;
  std::vector<uint32_t> out(64000);
  for (auto _ : state) {
    fbm::convert_frame(pic.pixels.data(), pic.levels.data(), out.data(), 320);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Bytes are the index bytes read; items are pixels, comparable across all three.
  state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
  state.SetItemsProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_PresentThroughDac);

// The same 64000 index bytes, copied.
void BM_MemcpyOfTheIndexBytes(benchmark::State& state) {
  PICTURE pic;
  std::vector<uint8_t> out(64000);
  for (auto _ : state) {
    std::memcpy(out.data(), pic.pixels.data(), 64000);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
  state.SetItemsProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_MemcpyOfTheIndexBytes);

// The bytes the window receives: 256000 of them, copied.
void BM_MemcpyOfTheWindowPixels(benchmark::State& state) {
  std::vector<uint32_t> in(64000, 0xFF123456u), out(64000);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), 64000 * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 64000 * 4);
  state.SetItemsProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_MemcpyOfTheWindowPixels);

}  // namespace

BENCHMARK_MAIN();
