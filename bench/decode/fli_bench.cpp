// Frames per second of the FLI frame decoder over a long animation, beside
// a plain 64000-byte copy in the same run. An FLI file's path may be given
// as the first argument; otherwise a sample of 240 frames is made with the
// encoder: a shape moving across a still scene (small changes), with a
// scene change every 40 frames (large ones).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/baselines.h"
#include "encoder/fli.h"
#include "lib/fli.h"
#include "lib/fliread.h"
#include "lib/jfile.h"
#include "lib/peekpoke.h"

namespace {

std::vector<std::vector<uint8_t>> frames;  // every record after the first
std::vector<uint8_t> first;

void draw_scene(uint8_t* s, int scene, int t) {
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      s[y * 320 + x] = uint8_t(((x + scene * 37) / 16 + (y + scene * 11) / 10 * 3 + scene) % 200);
  int bx = (t * 5) % 260, by = 40 + (t * 3) % 120;
  for (int y = by; y < by + 40; y++)
    for (int x = bx; x < bx + 60; x++) s[y * 320 + x] = uint8_t(200 + (x + y + t) % 50);
}

std::string make_sample() {
  std::string path = (std::filesystem::temp_directory_path() / "DECODE_BENCH.FLI").string();
  static std::vector<uint8_t> screen(64000), cmap(768);
  for (int i = 0; i < 768; i++) cmap[i] = uint8_t((i * 7) % 64);
  vf = VIDEO_FORM{0, 0, 320, 200, 320, screen.data(), cmap.data(), 0};
  if (!create_fli(path.c_str(), 5)) return "";
  for (int t = 0; t < 240; t++) {
    draw_scene(screen.data(), t / 40, t);
    if (!save_next_fli()) return "";
  }
  end_fli();
  return path;
}

bool load(const std::string& path) {
  FLI_HEAD h;
  int handle = open_fli(path.c_str(), &h);
  if (!handle) return false;
  std::vector<uint8_t> buf(FLI_COMP_BUF);
  for (int i = 0; i <= h.frames; i++) {  // the frames and the ring frame
    if (jreadwrite(handle, buf.data(), 16, JREAD) != 16) break;
    uint32_t size = get32(buf.data());
    if (size < 16 || size >= FLI_COMP_BUF) break;
    if (jreadwrite(handle, buf.data() + 16, long(size) - 16, JREAD) != long(size) - 16) break;
    std::vector<uint8_t> f(buf.begin(), buf.begin() + size);
    if (i == 0)
      first = f;
    else
      frames.push_back(f);
  }
  jclose(handle);
  return !first.empty() && !frames.empty();
}

struct Form {
  std::vector<uint8_t> p = std::vector<uint8_t>(64000), cmap = std::vector<uint8_t>(768);
  VIDEO_FORM f{0, 0, 320, 200, 320, p.data(), cmap.data(), 0};
};

void BM_DecodeAnimation(benchmark::State& state) {
  Form form;
  decode_fli_frame(&form.f, first.data(), 0);
  size_t i = 0;
  for (auto _ : state) {
    decode_fli_frame(&form.f, frames[i].data(), 0);
    benchmark::DoNotOptimize(form.p.data());
    if (++i == frames.size()) i = 0;  // the ring frame leads back to frame 1
  }
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The change frame of median size, decoded again and again.
void BM_DecodeTypicalChange(benchmark::State& state) {
  std::vector<size_t> order(frames.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  std::sort(order.begin(), order.end(), [](size_t a, size_t b) { return frames[a].size() < frames[b].size(); });
  const std::vector<uint8_t>& f = frames[order[order.size() / 2]];
  Form form;
  for (auto _ : state) {
    decode_fli_frame(&form.f, f.data(), 0);
    benchmark::DoNotOptimize(form.p.data());
  }
  state.counters["frame_bytes"] = double(f.size());
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}


}  // namespace

int main(int argc, char** argv) {
  std::string path;
  if (argc > 1 && argv[1][0] != '-') {
    path = argv[1];
    for (int i = 1; i + 1 < argc + 1; i++) argv[i] = argv[i + 1];
    argc--;
  } else {
    path = make_sample();
  }
  if (path.empty() || !load(path)) {
    std::fprintf(stderr, "cannot read the animation %s\n", path.c_str());
    return 1;
  }
  std::printf("%s: %zu frames after the first\n", path.c_str(), frames.size());
  benchmark::RegisterBenchmark("DecodeAnimation", BM_DecodeAnimation);
  benchmark::RegisterBenchmark("DecodeTypicalChange", BM_DecodeTypicalChange);
  benchmark::RegisterBenchmark("Memcpy64000", BM_Memcpy64000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
