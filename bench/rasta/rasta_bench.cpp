// Frames per second of the band rasteriser, beside a memset of one frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/common/baselines.h"
#include "celbuild/rasta.h"

namespace {

std::vector<SPOLYGON> polys;
size_t next_poly;
uint8_t lines[200][320];
uint8_t frame[64000];

int b_memall(int ysize, int) { return ysize; }
uint8_t* b_memline(int lineno) { return lines[lineno]; }
void b_memfree() {}
// Rewinding also clears the line rows, so what was drawn before does not carry over.
void b_polyrew() {
  next_poly = 0;
  std::memset(lines, 0, sizeof lines);
}
// Null marks the end of the list; the pointers stay valid because polys is not resized while
// frames run.
SPOLYGON* b_polyget() { return next_poly < polys.size() ? &polys[next_poly++] : nullptr; }
void b_lineret(int lineno, uint8_t* buf) { std::memcpy(frame + 320 * lineno, buf, 320); }

SPOLYGON make(int colour, std::initializer_list<SPOINT> pts) {
  SPOLYGON p{};
  p.pcolour[0] = colour;
  for (SPOINT q : pts) p.pt[p.npoints++] = q;
  rastpext(&p);
  return p;
}

void run_frames(benchmark::State& state) {
  for (auto _ : state) {
    rasta(320, 200, 256, b_memall, b_memline, b_memfree, b_polyrew, b_polyget, b_lineret);
    benchmark::DoNotOptimize(frame);
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Rasta2000SmallTriangles(benchmark::State& state) {
  polys.clear();
  // The fixed seed gives the same triangles in every run.
  unsigned seed = 12345;
  auto rnd = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % unsigned(n));
  };
  for (int i = 0; i < 2000; i++) {
    int x = rnd(300), y = rnd(185);
    // The farthest corners are x = 299 + 4 + 11 = 314 and y = 184 + 4 + 9 = 197, so the triangles
    // stay inside 320 x 200; colours run from 1 to 255.
    polys.push_back(make(1 + i % 255, {{x, y}, {x + 4 + rnd(12), y + rnd(6)}, {x + rnd(8), y + 4 + rnd(10)}}));
  }
  run_frames(state);
}
BENCHMARK(BM_Rasta2000SmallTriangles);

void BM_Rasta50ScreenPolygons(benchmark::State& state) {
  polys.clear();
  // Even at i = 49 the right edge spans rows 49 to 199 and the bottom notch reaches only row 150,
  // so the polygons overlap heavily.
  for (int i = 0; i < 50; i++)
    polys.push_back(make(1 + i, {{0, 0}, {319, i}, {319, 199}, {160, 199 - i}, {0, 199}}));
  run_frames(state);
}
BENCHMARK(BM_Rasta50ScreenPolygons);

BENCHMARK(BM_Memset64000);

}  // namespace

BENCHMARK_MAIN();
