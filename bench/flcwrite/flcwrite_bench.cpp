// The FLC writer on three clips: FFmpeg's testsrc at 640 x 360, testsrc2 at
// 1280 x 720 (both made by the ffmpeg program when the benchmark starts)
// and a photo-like clip of gradients, noise and a moving block, 640 x 360.
//
//   size/CLIP          the whole file as written (counters: bytes, and
//                      bytedelta_bytes, the same frames as most FLC writers
//                      write them: the first frame in byte runs, every
//                      other in byte-oriented deltas, type 12; ratio)
//   delta_same/CLIP    the word delta coder on two identical frames
//   delta_sprite/CLIP  the same with a 48 x 48 block moved by 3 pixels
//   delta/bytes_*      the same two for the byte delta coder
//   memcmp/CLIP        memcmp of the two pictures, the yardstick
//   celbuild_flc/N     celbuild --flc over N PNG frames of testsrc at
//                      640 x 360, as a process, real time
//   magick_gif/N       convert FRAMES +dither -colors 256 OUT.GIF on them
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "celbuild/truecolour.h"
#include "encoder/flc.h"
#include "encoder/writefli.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

struct Clip {
  std::string name;
  int w = 0, h = 0;
  std::vector<Bytes> frames;  // palette indices
  Bytes cmap;                 // 8-bit levels
};

bool have(const char* program) {
  const std::string cmd = std::string(program) + " -version >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Frames of red, green, blue into indices of one palette for the clip.
Clip indexed(const std::string& name, int w, int h, const std::vector<Bytes>& rgb) {
  Clip c{name, w, h, {}, Bytes(768)};
  const size_t area = size_t(w) * h;
  std::vector<std::vector<uint32_t>> colours;
  for (const Bytes& f : rgb) {
    std::vector<uint32_t> px(area);
    for (size_t i = 0; i < area; i++) px[i] = uint32_t(f[i * 3]) << 16 | uint32_t(f[i * 3 + 1]) << 8 | f[i * 3 + 2];
    tc_add(px.data(), long(area));
    colours.push_back(std::move(px));
  }
  tc_make_palette(c.cmap.data());
  for (const auto& px : colours) {
    Bytes out(area);
    tc_map(px.data(), out.data(), long(area));
    c.frames.push_back(std::move(out));
  }
  tc_reset();
  return c;
}

std::vector<Bytes> ffmpeg_source(const std::string& source, int w, int h, int n) {
  std::vector<Bytes> out;
  const std::string cmd = "ffmpeg -loglevel error -f lavfi -i " + source + "=size=" + std::to_string(w) + "x" +
                          std::to_string(h) + ":rate=25 -frames:v " + std::to_string(n) +
                          " -f rawvideo -pix_fmt rgb24 -";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  const size_t each = size_t(w) * h * 3;
  for (;;) {
    Bytes f(each);
    if (std::fread(f.data(), 1, each, p) != each) break;
    out.push_back(std::move(f));
  }
  pclose(p);
  return out;
}

std::vector<Bytes> photo_source(int w, int h, int n) {
  std::vector<Bytes> out;
  for (int f = 0; f < n; f++) {
    Bytes rgb(size_t(w) * h * 3);
    uint32_t seed = 7u + uint32_t(f) * 7919u;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        uint8_t* px = &rgb[(size_t(y) * w + x) * 3];
        seed = seed * 1103515245u + 12345u;
        const int noise = int((seed >> 16) % 7) - 3;
        const double t = f * 0.02;
        int v[3] = {int(127 + 120 * std::sin(x * 0.01 + t)) + noise,
                    int(127 + 120 * std::sin(y * 0.015 - t + x * 0.002)) - noise,
                    int(127 + 120 * std::cos((x + y) * 0.006 + t * 0.5)) + noise / 2};
        if (x >= 100 + 4 * f && x < 180 + 4 * f && y >= 120 && y < 200) v[0] = 250, v[1] = 40, v[2] = 30;
        for (int c = 0; c < 3; c++) px[c] = uint8_t(v[c] < 0 ? 0 : v[c] > 255 ? 255 : v[c]);
      }
    out.push_back(std::move(rgb));
  }
  return out;
}

const std::vector<Clip>& clips() {
  static const std::vector<Clip> all = [] {
    std::vector<Clip> c;
    if (have("ffmpeg")) {
      c.push_back(indexed("testsrc_640x360", 640, 360, ffmpeg_source("testsrc", 640, 360, 50)));
      c.push_back(indexed("testsrc2_1280x720", 1280, 720, ffmpeg_source("testsrc2", 1280, 720, 30)));
    }
    c.push_back(indexed("photo_640x360", 640, 360, photo_source(640, 360, 30)));
    return c;
  }();
  return all;
}

// A byte-oriented line delta (type 12) of any width, as most FLC writers
// write it: lines held still at the top skipped, then each line its packet
// count and packets of a skip byte and a count (literal bytes, or the
// negated length of a run of one byte). Only its size is wanted.
size_t byte_delta_size(const uint8_t* a, const uint8_t* b, int w, int h) {
  int top = 0, bottom = h;
  while (top < h && std::memcmp(a + size_t(top) * w, b + size_t(top) * w, size_t(w)) == 0) top++;
  if (top == h) return 0;
  while (bottom > top && std::memcmp(a + size_t(bottom - 1) * w, b + size_t(bottom - 1) * w, size_t(w)) == 0) bottom--;
  size_t size = 4;
  for (int y = top; y < bottom; y++) {
    const uint8_t* pa = a + size_t(y) * w;
    const uint8_t* pb = b + size_t(y) * w;
    size += 1;
    int x = 0, at = 0;
    for (;;) {
      while (x < w && pa[x] == pb[x]) x++;
      if (x >= w) break;
      int skip = x - at;
      while (skip > 255) size += 2, skip -= 255;  // an empty literal carries the rest
      int run = 1;
      while (x + run < w && run < 127 && pb[x + run] == pb[x]) run++;
      if (run >= 3) {
        size += 3;
        x += run;
      } else {
        int n = 0;
        while (x + n < w && n < 127 && !(pa[x + n] == pb[x + n] && (x + n + 1 >= w || pa[x + n + 1] == pb[x + n + 1])))
          n++;
        size += 2 + size_t(n);
        x += n;
      }
      at = x;
    }
  }
  return size + (size & 1);
}

size_t byte_run_size(const uint8_t* p, int w, int h) {
  Bytes out(size_t(w) * 2 + 16);
  size_t size = 0;
  for (int y = 0; y < h; y++) size += size_t(brun_comp_line(p + size_t(y) * w, out.data(), w) - out.data());
  return size + (size & 1);
}

void BM_Size(benchmark::State& state, size_t k) {
  if (k >= clips().size()) return state.SkipWithError("clip not made (ffmpeg missing)");
  const Clip& c = clips()[k];
  Bytes out(flc_frame_bound(c.w, c.h)), scratch(out.size());
  size_t ours = 0, theirs = 0;
  for (auto _ : state) {
    ours = 128;
    theirs = 128;
    const size_t n = c.frames.size();
    for (size_t f = 0; f <= n; f++) {
      const Bytes& cur = c.frames[f % n];
      const Bytes* prev = f ? &c.frames[f - 1] : nullptr;
      ours += flc_comp_frame(out.data(), scratch.data(), prev ? prev->data() : nullptr, c.cmap.data(), cur.data(),
                             c.cmap.data(), c.w, c.h);
      theirs += 16;  // the frame header
      if (!prev) {
        theirs += 6 + 2 + 2 + 768 + 6 + byte_run_size(cur.data(), c.w, c.h);
      } else {
        const size_t d = byte_delta_size(prev->data(), cur.data(), c.w, c.h);
        if (d) theirs += 6 + d;
      }
    }
  }
  state.counters["bytes"] = double(ours);
  state.counters["bytedelta_bytes"] = double(theirs);
  state.counters["ratio"] = double(ours) / double(theirs);
}

void BM_Delta(benchmark::State& state, size_t k, bool sprite, bool bytes = false) {
  if (k >= clips().size()) return state.SkipWithError("clip not made (ffmpeg missing)");
  const Clip& c = clips()[k];
  const Bytes& a = c.frames[0];
  Bytes b = a;
  if (sprite) {
    // A block moved by 3 pixels: its old place shows what is behind it.
    for (int y = 100; y < 148; y++)
      for (int x = 200; x < 251; x++) {
        const bool was = x < 248, now = x >= 203;
        b[size_t(y) * c.w + x] = now ? uint8_t(17) : was ? uint8_t(a[size_t(y) * c.w + x] ^ 1) : b[size_t(y) * c.w + x];
      }
  }
  Bytes out(flc_frame_bound(c.w, c.h));
  for (auto _ : state) {
    uint8_t* end = bytes ? flc_byte_delta(a.data(), b.data(), c.w, c.h, out.data(), out.size())
                         : flc_delta(a.data(), b.data(), c.w, c.h, out.data(), out.size());
    benchmark::DoNotOptimize(end);
  }
}

void BM_Memcmp(benchmark::State& state, size_t k) {
  if (k >= clips().size()) return state.SkipWithError("clip not made (ffmpeg missing)");
  const Clip& c = clips()[k];
  const Bytes a = c.frames[0], b = c.frames[0];
  for (auto _ : state) benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), a.size()));
}

// 200 PNG frames of testsrc at 640 x 360, written by ffmpeg once.
fs::path made_folder;
fs::path png_folder() {
  static const fs::path made = [] {
    const fs::path dir = fs::temp_directory_path() / ("bench_flcwrite_" + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    const std::string cmd = "cd '" + dir.string() +
                            "' && ffmpeg -loglevel error -f lavfi -i testsrc=size=640x360:rate=25 -frames:v 200 "
                            "f%04d.png && ls f*.png > F.LST";
    made_folder = dir;
    if (std::system(cmd.c_str()) != 0) return fs::path();
    return dir;
  }();
  return made;
}

void run(benchmark::State& state, const std::string& command) {
  const fs::path dir = png_folder();
  if (dir.empty()) return state.SkipWithError("ffmpeg could not write the frames");
  const std::string cmd = "cd '" + dir.string() + "' && " + command + " >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) return state.SkipWithError(("failed: " + command).c_str());
}

void BM_CelbuildFlc(benchmark::State& state) { run(state, std::string(CELBUILD_EXE) + " --flc F.LST OUT.FLC"); }
void BM_MagickGif(benchmark::State& state) {
  if (!have("convert")) return state.SkipWithError("ImageMagick is not installed");
  run(state, "convert f*.png +dither -colors 256 OUT.GIF");
}

}  // namespace

BENCHMARK_CAPTURE(BM_Size, testsrc_640x360, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Size, testsrc2_1280x720, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Size, photo_640x360, 2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Delta, same_testsrc_640x360, 0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Delta, sprite_testsrc_640x360, 0, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Delta, bytes_same_testsrc_640x360, 0, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Delta, bytes_sprite_testsrc_640x360, 0, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Memcmp, testsrc_640x360, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Delta, same_testsrc2_1280x720, 1, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Delta, sprite_testsrc2_1280x720, 1, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Delta, bytes_same_testsrc2_1280x720, 1, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Delta, bytes_sprite_testsrc2_1280x720, 1, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Memcmp, testsrc2_1280x720, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CelbuildFlc)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickGif)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!made_folder.empty()) fs::remove_all(made_folder);
  return 0;
}
