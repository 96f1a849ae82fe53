// Pictures per second of the GIF loader on a 320 x 200 picture of 256
// colours, beside a plain 64000-byte copy in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/common/baselines.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/gif.h"
#include "player/core/player.h"

namespace {

std::string picture_path;

// A GIF of the picture with an ordinary LZW compressor (codes up to 12
// bits, a clear code when the table is full).
std::vector<uint8_t> encode_gif(const std::vector<uint8_t>& px) {
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '7', 'a', 0x40, 1, 200, 0, 0xF7, 0, 0};
  for (int i = 0; i < 768; i++) b.push_back(uint8_t(i * 5));
  b.push_back(',');
  uint8_t d[9] = {0, 0, 0, 0, 0x40, 1, 200, 0, 0};
  b.insert(b.end(), d, d + 9);
  b.push_back(8);
  std::vector<uint8_t> data;
  uint32_t acc = 0;
  int n = 0, size = 9, next = 258;
  auto put = [&](int code) {
    acc |= uint32_t(code) << n;
    n += size;
    while (n >= 8) {
      data.push_back(uint8_t(acc));
      acc >>= 8;
      n -= 8;
    }
  };
  std::unordered_map<uint32_t, int> table;
  put(256);
  int prefix = px[0];
  for (size_t i = 1; i < px.size(); i++) {
    uint32_t key = uint32_t(prefix) << 8 | px[i];
    auto it = table.find(key);
    if (it != table.end()) {
      prefix = it->second;
      continue;
    }
    put(prefix);
    if (next < 4096) {
      table[key] = next++;
      if (next > (1 << size) && size < 12) size++;
    } else {
      put(256);
      table.clear();
      next = 258;
      size = 9;
    }
    prefix = px[i];
  }
  put(prefix);
  put(257);
  if (n > 0) data.push_back(uint8_t(acc));
  for (size_t i = 0; i < data.size(); i += 255) {
    size_t len = std::min<size_t>(255, data.size() - i);
    b.push_back(uint8_t(len));
    b.insert(b.end(), data.begin() + long(i), data.begin() + long(i + len));
  }
  b.push_back(0);
  b.push_back(';');
  return b;
}

void BM_GifLoad(benchmark::State& state) {
  for (auto _ : state) {
    if (!gif_load(picture_path.c_str(), &display_form)) state.SkipWithError("not loaded");
    benchmark::DoNotOptimize(display_form.p);
  }
  state.counters["pictures_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}


}  // namespace

int main(int argc, char** argv) {
  std::vector<uint8_t> px(64000);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) px[y * 320 + x] = uint8_t((x / 3) * 7 + (y / 2) * 13 + (x * y) % 17);
  std::vector<uint8_t> gif = encode_gif(px);
  picture_path = (std::filesystem::temp_directory_path() / "DECODE_BENCH.GIF").string();
  std::FILE* f = std::fopen(picture_path.c_str(), "wb");
  if (!f) return 1;
  std::fwrite(gif.data(), 1, gif.size(), f);
  std::fclose(f);
  hl_reset(HL_SCRIPT{});
  mach_set_video_mode(0x13);
  display_form.p = mach_video_memory();
  if (!gif_load(picture_path.c_str(), &display_form) ||
      std::memcmp(display_form.p, px.data(), 64000) != 0) {
    std::fprintf(stderr, "the sample picture does not load back\n");
    return 1;
  }
  std::printf("%s: %zu bytes\n", picture_path.c_str(), gif.size());
  benchmark::RegisterBenchmark("GifLoad", BM_GifLoad);
  benchmark::RegisterBenchmark("Memcpy64000", BM_Memcpy64000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
