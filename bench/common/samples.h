// Pictures the decode benchmarks make their sample files of.
#pragma once

#include <cstdint>

// The samples' one stream of pseudo-random numbers (0 to 65535), the same
// in every run.
inline unsigned bench_noise() {
  static uint32_t state = 12345;
  state = state * 1103515245u + 12345u;
  return state >> 16;
}

// A w x h picture in which every pixel changes from frame t to frame t + 1,
// in runs and literal stretches of 1 to 60 pixels.
inline void bench_short_runs(uint8_t* s, int w, int h, int t) {
  for (int y = 0; y < h; y++) {
    int x = 0;
    while (x < w) {
      const int n = 1 + int(bench_noise() % 60);
      const bool run = bench_noise() & 1;
      const uint8_t v = uint8_t(bench_noise());
      for (int k = 0; k < n && x < w; k++, x++) s[y * w + x] = uint8_t((run ? v : bench_noise()) * 2 + (t & 1));
    }
  }
}
