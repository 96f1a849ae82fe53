// One present: 320 x 200 index bytes through the DAC's table and scaled on
// the processor into a window of the given size (whole columns, rows copied
// whole, blended only where two rows meet), an extended mode's picture
// into its window, beside plain copies of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/common/core.h"
#include "platform/common/scale.h"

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

// The whole picture into a window of range(0) x range(1) (a changed DAC,
// a resize: every row). Items are window pixels.
void BM_PresentWholePicture(benchmark::State& state) {
  PICTURE pic;
  int w = int(state.range(0)), h = int(state.range(1));
  fbm::SCALER s;
  fbm::scaler_layout(&s, w, h);
  std::vector<uint32_t> out(size_t(w) * h);
  uint32_t table[256];
  for (auto _ : state) {
    fbm::dac_table_argb(pic.levels.data(), table);
    fbm::scaler_draw_rows(&s, pic.pixels.data(), table, out.data(), size_t(w), 0, h);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 4);
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_PresentWholePicture)->Args({960, 720})->Args({640, 480})->Args({1440, 1080})->Args({1000, 750});

// Ten changed source rows (a cursor, a slider): only their window rows.
void BM_PresentTenChangedRows(benchmark::State& state) {
  PICTURE pic;
  fbm::SCALER s;
  fbm::scaler_layout(&s, 960, 720);
  std::vector<uint32_t> out(960 * 720);
  uint32_t table[256];
  fbm::dac_table_argb(pic.levels.data(), table);
  int y0, y1;
  fbm::scaler_rows_of(&s, 95, 105, &y0, &y1);
  for (auto _ : state) {
    fbm::scaler_draw_rows(&s, pic.pixels.data(), table, out.data(), 960, y0, y1);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 960 * (y1 - y0));
}
BENCHMARK(BM_PresentTenChangedRows);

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

// An extended mode's picture of range(0) x range(1) index bytes into a
// window of range(2) x range(3) (its own size, twice it, or scaled down),
// the whole of it, beside mode 13h's above. Items are window pixels.
void BM_PresentExtendedMode(benchmark::State& state) {
  const int sw = int(state.range(0)), sh = int(state.range(1));
  const int w = int(state.range(2)), h = int(state.range(3));
  std::vector<uint8_t> pixels(size_t(sw) * sh);
  uint32_t x = 12345;
  for (auto& p : pixels) {
    x = x * 1103515245 + 12345;
    p = uint8_t(x >> 16);
  }
  std::vector<uint8_t> levels(768);
  for (int i = 0; i < 768; ++i) levels[size_t(i)] = uint8_t(i * 7);
  fbm::SCALER s;
  fbm::scaler_layout_source(&s, sw, sh, w, h);
  std::vector<uint32_t> out(size_t(w) * h);
  uint32_t table[256];
  for (auto _ : state) {
    fbm::dac_table_argb_bits(levels.data(), 8, table);
    fbm::scaler_draw_rows(&s, pixels.data(), table, out.data(), size_t(w), 0, h);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 4);
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_PresentExtendedMode)
    ->Args({1024, 768, 1024, 768})
    ->Args({640, 480, 640, 480})
    ->Args({400, 240, 800, 480})
    ->Args({2048, 1536, 1024, 768});

// The bytes a 960 x 720 window receives, copied.
void BM_MemcpyOfTheWindowPixels(benchmark::State& state) {
  std::vector<uint32_t> in(960 * 720, 0xFF123456u), out(960 * 720);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size() * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()) * 4);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_MemcpyOfTheWindowPixels);

}  // namespace

BENCHMARK_MAIN();
