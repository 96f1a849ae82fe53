// Pictures per second of the GIF loader on a 320 x 200 picture of 256
// colours, beside a plain 64000-byte copy in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/baselines.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/gif.h"
#include "player/core/player.h"
#include "tools/writers/gifwriter.h"

namespace {

std::string picture_path;

// Each iteration hands the loader the path again, so the time covers the whole load from the file,
// not only the unpacking of pixels.
void BM_GifLoad(benchmark::State& state) {
  for (auto _ : state) {
    if (!gif_load(picture_path.c_str(), &display_form)) state.SkipWithError("not loaded");
    benchmark::DoNotOptimize(display_form.p);
  }
  // kIsRate divides the count by the elapsed time: 500 loads in 0.25 s show as 2000.
  state.counters["pictures_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}


}  // namespace

int main(int argc, char** argv) {
  std::vector<uint8_t> px(64000);
  // Sums wrap modulo 256: the last pixel (319, 199) gives 742 + 1287 + 3 = 2032, stored as 240.
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) px[y * 320 + x] = uint8_t((x / 3) * 7 + (y / 2) * 13 + (x * y) % 17);
  std::vector<uint8_t> cmap(768);
  for (int i = 0; i < 768; i++) cmap[size_t(i)] = uint8_t((i * 5) % 64);
  picture_path = (std::filesystem::temp_directory_path() / "DECODE_BENCH.GIF").string();
  if (!gif_write(picture_path.c_str(), px.data(), cmap.data())) return 1;
  // The mode is set before the screen's address is taken, and both come before the first load,
  // which draws there.
  hl_reset(HL_SCRIPT{});
  mach_set_video_mode(0x13);
  display_form.p = mach_video_memory();
  // One untimed load must return the exact pixels, or no speed is reported; the colours are not
  // compared.
  if (!gif_load(picture_path.c_str(), &display_form) ||
      std::memcmp(display_form.p, px.data(), 64000) != 0) {
    std::fprintf(stderr, "the sample picture does not load back\n");
    return 1;
  }
  std::printf("%s: %ju bytes\n", picture_path.c_str(), std::uintmax_t(std::filesystem::file_size(picture_path)));
  benchmark::RegisterBenchmark("GifLoad", BM_GifLoad);
  benchmark::RegisterBenchmark("Memcpy64000", BM_Memcpy64000);
  benchmark::Initialize(&argc, argv);
  // The timed loads read picture_path, so the file must stay in place until this returns.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
