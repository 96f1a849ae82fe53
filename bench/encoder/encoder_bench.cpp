// fli_comp_frame on four kinds of frame, each beside the block operation
// it is measured against (memcmp or memcpy of the same 64000 bytes), and
// the ratios of the two printed at the end. Nothing is asserted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "encoder/writefli.h"
#include "lib/fli.h"

namespace {

using Bytes = std::vector<uint8_t>;

void fill_rect(Bytes& pic, int x, int y, int w, int h, uint8_t c) {
  for (int r = y; r < y + h; ++r) std::memset(&pic[size_t(r * 320 + x)], c, size_t(w));
}

// Background bands, flat shapes and some lines: a typical converter frame.
Bytes drawing() {
  Bytes pic(64000);
  for (int r = 0; r < 200; ++r) std::memset(&pic[size_t(r * 320)], 16 + r / 8, 320);
  fill_rect(pic, 20, 30, 120, 80, 200);
  fill_rect(pic, 180, 60, 100, 100, 90);
  fill_rect(pic, 60, 120, 40, 50, 7);
  for (int i = 0; i < 200; ++i) pic[size_t(i * 320 + (i * 3 / 2) % 320)] = 255;
  return pic;
}

Bytes noise(uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes v(64000);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// A 40 x 40 sprite as the renderer draws one: a ball of flat-shaded rings
// with a highlight and an outline, on a transparent (0) ground.
Bytes ball_sprite() {
  Bytes s(40 * 40, 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const int dx = 2 * x - 39, dy = 2 * y - 39, d2 = dx * dx + dy * dy;
      if (d2 > 39 * 39) continue;
      const int hx = 2 * x - 26, hy = 2 * y - 26;
      uint8_t c = uint8_t(120 + d2 / 300);  // rings darken outwards
      if (hx * hx + hy * hy < 64) c = 250;   // highlight
      if (d2 > 36 * 36) c = 1;               // outline
      s[size_t(y * 40 + x)] = c;
    }
  return s;
}

// The same size with a dotted texture: many short packets per row.
Bytes textured_sprite() {
  Bytes s(40 * 40);
  for (size_t k = 0; k < s.size(); ++k) s[k] = uint8_t(k % 7 == 0 ? 3 : 120 + k / 200);
  return s;
}

// The drawing with a sprite at (x, y); the sprite's 0 pixels are see-through.
Bytes with_sprite(const Bytes& pic, const Bytes& sprite, int x, int y) {
  Bytes out = pic;
  for (int r = 0; r < 40; ++r)
    for (int i = 0; i < 40; ++i)
      if (uint8_t c = sprite[size_t(r * 40 + i)]) out[size_t((y + r) * 320 + x + i)] = c;
  return out;
}

struct Data {
  Bytes cmap = Bytes(768, 9);
  Bytes draw = drawing();
  Bytes draw_copy = draw;
  Bytes sprite_from = with_sprite(draw, ball_sprite(), 140, 80);
  Bytes sprite_to = with_sprite(draw, ball_sprite(), 152, 86);
  Bytes textured_from = with_sprite(draw, textured_sprite(), 140, 80);
  Bytes textured_to = with_sprite(draw, textured_sprite(), 152, 86);
  Bytes noise_a = noise(1), noise_b = noise(2);
  Bytes buf = Bytes(FLI_COMP_BUF);
  Bytes copy_dest = Bytes(64000);
};
Data& data() {
  static Data d;
  return d;
}

void BM_identical(benchmark::State& st) {
  Data& d = data();
  for (auto _ : st)
    benchmark::DoNotOptimize(fli_comp_frame(d.buf.data(), d.draw.data(), d.cmap.data(),
                                            d.draw_copy.data(), d.cmap.data(), CK_LC));
}
void BM_identical_memcmp(benchmark::State& st) {
  Data& d = data();
  for (auto _ : st) {
    benchmark::DoNotOptimize(std::memcmp(d.draw.data(), d.draw_copy.data(), 64000));
    benchmark::ClobberMemory();
  }
}
void BM_sprite(benchmark::State& st) {
  Data& d = data();
  for (auto _ : st)
    benchmark::DoNotOptimize(fli_comp_frame(d.buf.data(), d.sprite_from.data(), d.cmap.data(),
                                            d.sprite_to.data(), d.cmap.data(), CK_LC));
}
void BM_sprite_memcmp(benchmark::State& st) {
  Data& d = data();
  for (auto _ : st) {
    // memcmp of the two sprite pictures would stop at their first
    // difference: the full 64000-byte compare is of the unchanged copies.
    benchmark::DoNotOptimize(std::memcmp(d.draw.data(), d.draw_copy.data(), 64000));
    benchmark::ClobberMemory();
  }
}
void BM_textured_sprite(benchmark::State& st) {
  Data& d = data();
  for (auto _ : st)
    benchmark::DoNotOptimize(fli_comp_frame(d.buf.data(), d.textured_from.data(), d.cmap.data(),
                                            d.textured_to.data(), d.cmap.data(), CK_LC));
}
void BM_noise(benchmark::State& st) {
  Data& d = data();
  for (auto _ : st)
    benchmark::DoNotOptimize(fli_comp_frame(d.buf.data(), d.noise_a.data(), d.cmap.data(),
                                            d.noise_b.data(), d.cmap.data(), CK_LC));
}
void BM_noise_memcpy(benchmark::State& st) {
  Data& d = data();
  for (auto _ : st) {
    std::memcpy(d.copy_dest.data(), d.noise_b.data(), 64000);
    benchmark::ClobberMemory();
  }
}
void BM_first_frame(benchmark::State& st) {
  Data& d = data();
  for (auto _ : st)
    benchmark::DoNotOptimize(
        fli_comp_frame(d.buf.data(), nullptr, nullptr, d.draw.data(), d.cmap.data(), CK_BRUN));
}
void BM_first_frame_memcpy(benchmark::State& st) {
  Data& d = data();
  for (auto _ : st) {
    std::memcpy(d.copy_dest.data(), d.draw.data(), 64000);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_identical);
BENCHMARK(BM_identical_memcmp);
BENCHMARK(BM_sprite);
BENCHMARK(BM_sprite_memcmp);
BENCHMARK(BM_textured_sprite);
BENCHMARK(BM_noise);
BENCHMARK(BM_noise_memcpy);
BENCHMARK(BM_first_frame);
BENCHMARK(BM_first_frame_memcpy);

// Console output as usual, and the time per iteration of every run kept.
class Recorder : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.iterations > 0) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Recorder rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  struct Ratio {
    const char* what;
    const char* enc;
    const char* base;
    double target;
  } ratios[] = {
      {"(a) identical pictures vs memcmp", "BM_identical", "BM_identical_memcmp", 2},
      {"(b) 40 x 40 sprite moved vs memcmp", "BM_sprite", "BM_sprite_memcmp", 4},
      {"(c) noise, copy fallback vs memcpy", "BM_noise", "BM_noise_memcpy", 25},
      {"(d) first frame of a drawing vs memcpy", "BM_first_frame", "BM_first_frame_memcpy", 0},
      {"(b') dotted 40 x 40 sprite moved vs memcmp", "BM_textured_sprite", "BM_sprite_memcmp", 0},
  };
  std::printf("\n");
  for (const auto& r : ratios) {
    if (!rec.ns.count(r.enc) || !rec.ns.count(r.base) || rec.ns[r.base] <= 0) continue;
    const double x = rec.ns[r.enc] / rec.ns[r.base];
    if (r.target > 0)
      std::printf("%-42s %7.2fx  (target <= %gx)\n", r.what, x, r.target);
    else
      std::printf("%-42s %7.2fx\n", r.what, x);
  }
  benchmark::Shutdown();
  return 0;
}
