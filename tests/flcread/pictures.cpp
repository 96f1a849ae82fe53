/*
 * Paints test pictures and a palette from frame number, size and position alone, through a fixed
 * hash, so painting any frame again, in any order, gives the same bytes.
 */
#include "tests/flcread/pictures.h"

namespace {

uint32_t hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

struct Cmap {
  uint8_t v[768];
  Cmap() {
    for (int i = 0; i < 768; i++) v[i] = uint8_t(hash(uint32_t(i) + 99) & 0xFF);
  }
};
const Cmap cmap;

}  // namespace

const uint8_t* const scene_cmap8 = cmap.v;

void moving_scene(int k, int w, int h, uint8_t* pixels) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t v = uint8_t(((x / 8) + (y / 6)) & 3);  // flat blocks
      // A box that moves, with a noisy inside, and a line of noise that
      // moves down the picture.
      const int bx = (k * 7) % (w > 20 ? w - 10 : 1), by = (k * 3) % (h > 12 ? h - 6 : 1);
      // The box's noise leaves out k, so its values, 16 to 55, stay put while the box moves over
      // them.
      if (x >= bx && x < bx + w / 4 + 3 && y >= by && y < by + h / 5 + 2) v = uint8_t(16 + hash(uint32_t(x * 31 + y)) % 40);
      if (y == (k * 5) % h) v = uint8_t(hash(uint32_t(x + k * 1000)) & 0xFF);
      if (x == w - 1 && (y + k) % 3 == 0) v = uint8_t(200 + k);  // the last column changes too
      pixels[y * w + x] = v;
    }
}

void busy_scene(int k, int w, int h, uint8_t* pixels) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Dividing x by 3 gives three neighbouring pixels one value, which makes short runs.
      const uint32_t r = hash(uint32_t(y * 7919 + x / 3) + uint32_t(k) * 104729u);
      pixels[y * w + x] = uint8_t(r % 5 == 0 ? r >> 8 : (x / 3 + k) & 0xFF);
    }
}

void still_edge_scene(int k, int w, int h, uint8_t* pixels) {
  moving_scene(k, w, h, pixels);
  // Must follow the scene, to overwrite its changing last column with values that do not depend on
  // k.
  for (int y = 0; y < h; y++) pixels[y * w + w - 1] = uint8_t(y);
}
