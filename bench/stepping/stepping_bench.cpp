// prev_frame on the last frame of a 1000-frame animation, the longest seek
// there is: the file opened again and 998 frames built out of sight, then
// one copy to the screen. Timed beside a memcpy of one 64000-byte picture.
//
// The animation is made as the converter makes them: frame 1 whole, every
// later frame one changed row.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/common/baselines.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/input.h"
#include "player/core/panel.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "lib/vga.h"
#include "player/ui/draw.h"
#include "player/ui/menu.h"
#include "tests/support/fli_bytes.h"

namespace {

constexpr int FRAMES = 1000;

std::vector<uint8_t> picture(int k) {
  std::vector<uint8_t> p(64000);
  for (int i = 0; i < 64000; i++) p[size_t(i)] = uint8_t(i % 320 / 3 + i / 320);
  // Frame k marks row (k - 1) mod 200 once more than frame k - 1 did, so
  // consecutive frames differ in that one row.
  for (int j = 0; j < 200 && j <= k - 1; j++)
    std::memset(&p[size_t(j) * 320], 40 + (k - 1 - j) / 200 + 1, 320);
  return p;
}

struct LONG_ANIMATION {
  std::filesystem::path dir;
  std::string path;
  std::vector<uint8_t> back = std::vector<uint8_t>(64000);
  LONG_ANIMATION() {
    dir = std::filesystem::temp_directory_path() /
          ("reelvu_bench_stepping_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    path = (dir / "long.fli").string();
    Bytes b = fli_file_header(FRAMES, 0);
    std::vector<uint8_t> prev = picture(1);
    add(b, frame({chunk(CK_COPY, prev)}));
    for (int k = 2; k <= FRAMES; k++) {
      std::vector<uint8_t> next = picture(k);
      add(b, frame({line_change(prev, next)}));
      prev.swap(next);
    }
    add(b, frame({line_change(prev, picture(1))}));
    const uint32_t size = uint32_t(b.size());
    for (int i = 0; i < 4; i++) b[size_t(i)] = uint8_t(size >> (8 * i));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      std::fwrite(b.data(), 1, b.size(), f);
      std::fclose(f);
    }
  }
  ~LONG_ANIMATION() { std::filesystem::remove_all(dir); }
};

void BM_PrevFrameOnTheLastOf1000(benchmark::State& state) {
  LONG_ANIMATION a;
  HL_SCRIPT s;
  s.max_captures = 0;
  s.time_limit_us = ~0ull / 4;
  hl_reset(s);
  player_reset_state();
  dos_set_vmode(0x13);
  back_form.p = a.back.data();
  find_ui_colours();
  current_dialog = &control_panel;
  if (!load_animation(a.path.c_str())) {
    state.SkipWithError("the animation could not be loaded");
    return;
  }
  interface_on();
  last_frame();
  for (auto _ : state) {
    prev_frame();  // the frame before the last: from the start again
    state.PauseTiming();
    next_frame(&display_form, 1);  // back to the last for the next round
    state.ResumeTiming();
  }
  if (frame_number != FRAMES) state.SkipWithError("not on the last frame");
  interface_off();
  close_animation();
  state.counters["frames_built_per_s"] =
      benchmark::Counter(double(state.iterations()) * (FRAMES - 2), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrevFrameOnTheLastOf1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy64000);

}  // namespace

BENCHMARK_MAIN();
