/*
 * Fits a picture into a frame, turns the fit into tables of source columns and rows, and draws by
 * looking pixels up in them. The placement comes first, since the tables are scaled by its size.
 * The fixed-screen functions run through the same code with constant dimensions.
 */
#include "lib/place.h"

#include <cstring>

PLACEMENT place_picture_in(int w, int h, int fw, int fh) {
  PLACEMENT p{0, 0, w, h};
  // Both sides serve as divisors below, so zero must not reach them.
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  if (w <= fw && h <= fh) {
    // Cross-multiplying compares proportions without rounding; 640 x 400 in 320 x 200 ties at
    // 128000 and gives 320 x 200.
    p.w = w;
    p.h = h;
  } else if (int64_t(fw) * h <= int64_t(fh) * w) {
    p.w = fw;
    p.h = int(int64_t(h) * fw / w);
  } else {
    p.w = int(int64_t(w) * fh / h);
    p.h = fh;
  }
  // A 4000 x 1 picture in 320 x 200 scales to height 0, raised here to 1.
  if (p.w < 1) p.w = 1;
  if (p.h < 1) p.h = 1;
  p.x = (fw - p.w) / 2;
  p.y = (fh - p.h) / 2;
  return p;
}

PLACEMENT place_picture(int w, int h) { return place_picture_in(w, h, PLACE_SCREEN_W, PLACE_SCREEN_H); }

namespace {

// The picture column and row of every shown one, nearest pixel below.
template <class MAP>
void fill_map(int w, int h, const PLACEMENT& p, MAP* map) {
  map->at = p;
  // As x stays below p.w, the result stays below w: 640 shown as 320 ends at column 638.
  for (int x = 0; x < p.w; x++) map->column[x] = int(int64_t(x) * w / p.w);
  for (int y = 0; y < p.h; y++) map->row[y] = int(int64_t(y) * h / p.h);
}

}  // namespace

void place_map_in(int w, int h, int fw, int fh, PLACE_MAP_ANY* map) {
  fill_map(w, h, place_picture_in(w, h, fw, fh), map);
}

void place_draw_in(const uint8_t* picture, int w, int h, long stride, uint8_t* frame, int fw, int fh, long bpr) {
  // Static keeps the large tables off the stack; every call overwrites them.
  static PLACE_MAP_ANY map;
  place_map_in(w, h, fw, fh, &map);
  const PLACEMENT& p = map.at;
  const bool same_size = p.w == w && p.h == h;
  for (int y = 0; y < fh; y++) {
    uint8_t* row = frame + long(y) * bpr;
    if (y < p.y || y >= p.y + p.h) {
      std::memset(row, 0, size_t(fw));
      continue;
    }
    const uint8_t* src = picture + long(map.row[y - p.y]) * stride;
    std::memset(row, 0, size_t(p.x));
    uint8_t* out = row + p.x;
    if (same_size) {
      std::memcpy(out, src, size_t(p.w));
    } else {
      for (int x = 0; x < p.w; x++) out[x] = src[map.column[x]];
    }
    std::memset(out + p.w, 0, size_t(fw - p.x - p.w));
  }
}

void place_map(int w, int h, PLACE_MAP* map) { fill_map(w, h, place_picture(w, h), map); }

void place_draw(const uint8_t* picture, int w, int h, long stride, uint8_t* screen, int bpr) {
  place_draw_in(picture, w, h, stride, screen, PLACE_SCREEN_W, PLACE_SCREEN_H, bpr);
}
