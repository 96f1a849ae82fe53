// mkflc: writes an FLC animation of any size for trying the player and for
// timing it: a still background of diagonal colour bands with a box that
// moves across it and a bar that moves down, frame 1 in byte runs and
// every other frame a word-oriented delta, colours of 8 bits a channel.
//   mkflc OUT.FLC WIDTH HEIGHT [FRAMES [MILLISECONDS]]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/writers/flcwriter.h"

namespace {

int frames_total = 1;

void scene(int k, int w, int h, uint8_t* p) {
  const int box_w = w / 5 + 1, box_h = h / 4 + 1;
  const int box_x = int(int64_t(w - box_w) * k / (frames_total > 1 ? frames_total - 1 : 1));
  const int box_y = (h - box_h) / 2;
  const int bar_y = int(int64_t(h) * k / (frames_total > 0 ? frames_total : 1));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t v = uint8_t(1 + ((x + y) / 8) % 200);
      if (x >= box_x && x < box_x + box_w && y >= box_y && y < box_y + box_h) v = uint8_t(201 + (x - box_x) * 40 / box_w);
      if (y >= bar_y && y < bar_y + 4) v = 255;
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) v = 250;
      p[size_t(y) * w + x] = v;
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: mkflc OUT.FLC WIDTH HEIGHT [FRAMES [MILLISECONDS]]\n");
    return 2;
  }
  FlcLayout layout;
  layout.w = std::atoi(argv[2]);
  layout.h = std::atoi(argv[3]);
  frames_total = argc > 4 ? std::atoi(argv[4]) : 60;
  layout.speed_ms = argc > 5 ? uint32_t(std::atoi(argv[5])) : 40;
  if (layout.w < 1 || layout.w > 4096 || layout.h < 1 || layout.h > 4096 || frames_total < 1 || frames_total > 4000) {
    std::fprintf(stderr, "mkflc: sides 1 to 4096, frames 1 to 4000\n");
    return 2;
  }
  uint8_t cmap[768];
  for (int i = 0; i < 256; i++) {
    cmap[i * 3] = uint8_t(i * 7);
    cmap[i * 3 + 1] = uint8_t(255 - i);
    cmap[i * 3 + 2] = uint8_t(i * 3 + 1);
  }
  cmap[250 * 3] = cmap[250 * 3 + 1] = cmap[250 * 3 + 2] = 255;
  cmap[255 * 3] = 255, cmap[255 * 3 + 1] = 255, cmap[255 * 3 + 2] = 0;
  std::vector<int> kinds(size_t(frames_total) + 1, FLCW_DELTA_FLC);
  kinds[0] = FLCW_BYTE_RUN;
  const FlcBytes file = flc_animation(layout, frames_total, kinds, scene, cmap);
  if (!flc_write(argv[1], file)) {
    std::fprintf(stderr, "mkflc: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
