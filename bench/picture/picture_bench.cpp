// Converting folders of 320 x 200 PNG frames, whole runs of the program as
// a user starts it, beside ImageMagick writing the same frames as one GIF
// of 256 colours:
//
//   celbuild/KIND/N    celbuild FRAMES.LST OUT.FLI 5 over the first N frames
//   magick_gif/KIND/N  convert FRAMES +dither -colors 256 OUT.GIF
//   reduce/KIND        the palette reduction alone, on the histogram of the
//                      200 frames
//
// Both programs run as processes (their start included), on frames written
// once into the temporary folder and named as FFmpeg names them
// (f0001.png ...). KIND is "bars" (moving bars of 40 colours: the palette
// is exact) or "photo" (gradients with noise, thousands of colours: the
// palette is reduced). Real time is what is measured.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "celbuild/quantize.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kFrames = 200;

Bytes frame(bool photo, int f) {
  Bytes rgb(64000 * 3);
  uint32_t seed = 99u + uint32_t(f) * 7919u;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      uint8_t* px = &rgb[(size_t(y) * 320 + x) * 3];
      if (!photo) {
        const int k = ((x + f * 4) / 16 + y / 40) % 40;
        px[0] = uint8_t(k * 6), px[1] = uint8_t(255 - k * 5), px[2] = uint8_t(k * 37 % 256);
        continue;
      }
      seed = seed * 1103515245u + 12345u;
      const int noise = int((seed >> 16) % 13) - 6;
      const double t = f * 0.05;
      const int v[3] = {int(127 + 120 * std::sin(x * 0.02 + t)) + noise,
                        int(127 + 120 * std::sin(y * 0.03 - t + x * 0.004)) - noise,
                        int(127 + 120 * std::cos((x + y) * 0.012 + t * 0.5)) + noise / 2};
      for (int c = 0; c < 3; c++) px[c] = uint8_t(v[c] < 0 ? 0 : v[c] > 255 ? 255 : v[c]);
    }
  return rgb;
}

bool write_png(const fs::path& path, const Bytes& rgb) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, 320, 200, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < 200; y++) png_write_row(png, &rgb[size_t(y) * 960]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// The folder of one kind's frames, written on first use; its list of the
// first n frames as FRAMES<n>.LST.
fs::path folder(bool photo) {
  static fs::path made[2];
  fs::path& dir = made[photo];
  if (!dir.empty()) return dir;
  dir = fs::temp_directory_path() / ("bench_picture_" + std::string(photo ? "photo" : "bars") + "_" +
                                     std::to_string(std::rand()));
  fs::create_directories(dir);
  for (int f = 1; f <= kFrames; f++) {
    char name[32];
    std::snprintf(name, sizeof name, "f%04d.png", f);
    write_png(dir / name, frame(photo, f));
  }
  for (int n : {50, 100, 200}) {
    std::FILE* l = std::fopen((dir / ("FRAMES" + std::to_string(n) + ".LST")).c_str(), "w");
    for (int f = 1; f <= n; f++) std::fprintf(l, "f%04d.png\n", f);
    std::fclose(l);
  }
  return dir;
}

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

void run(benchmark::State& state, const std::string& command) {
  for (auto _ : state)
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  state.counters["frames_per_s"] =
      benchmark::Counter(double(state.iterations()) * double(state.range(0)), benchmark::Counter::kIsRate);
}

void BM_Celbuild(benchmark::State& state, bool photo) {
  const fs::path dir = folder(photo);
  run(state, "cd " + quote(dir) + " && " + CELBUILD_EXE + " FRAMES" + std::to_string(state.range(0)) +
                 ".LST OUT.FLI 5");
}

void BM_MagickGif(benchmark::State& state, bool photo) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) {
    state.SkipWithError("ImageMagick is not installed");
    return;
  }
  const fs::path dir = folder(photo);
  std::string frames;
  for (int f = 1; f <= state.range(0); f++) {
    char name[32];
    std::snprintf(name, sizeof name, " f%04d.png", f);
    frames += name;
  }
  run(state, "cd " + quote(dir) + " && convert" + frames + " +dither -colors 256 OUT.GIF");
}

// The reduction alone: the 6-bit histogram of all 200 frames to 256
// colours.
void BM_Reduce(benchmark::State& state, bool photo) {
  std::vector<uint32_t> counts(QUANT_CELLS, 0);
  for (int f = 1; f <= kFrames; f++) {
    const Bytes rgb = frame(photo, f);
    for (size_t i = 0; i < 64000; i++) counts[quant_cell(rgb[i * 3] >> 2, rgb[i * 3 + 1] >> 2, rgb[i * 3 + 2] >> 2)]++;
  }
  std::vector<uint32_t> cells, weights;
  for (uint32_t c = 0; c < QUANT_CELLS; c++)
    if (counts[c]) cells.push_back(c), weights.push_back(counts[c]);
  uint8_t palette[768];
  for (auto _ : state) {
    int n = quant_reduce(cells.data(), weights.data(), int(cells.size()), palette, 256);
    benchmark::DoNotOptimize(n);
  }
  state.counters["cells"] = double(cells.size());
}

BENCHMARK_CAPTURE(BM_Celbuild, bars, false)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_MagickGif, bars, false)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Celbuild, photo, true)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_MagickGif, photo, true)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Reduce, photo, true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (bool photo : {false, true}) {
    std::error_code ec;
    if (!folder(photo).empty()) fs::remove_all(folder(photo), ec);
  }
  return 0;
}
