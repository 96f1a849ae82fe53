#include "lib/place.h"

#include <cstring>

PLACEMENT place_picture(int w, int h) {
  PLACEMENT p{0, 0, w, h};
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  if (w <= PLACE_SCREEN_W && h <= PLACE_SCREEN_H) {
    p.w = w;
    p.h = h;
  } else if (int64_t(PLACE_SCREEN_W) * h <= int64_t(PLACE_SCREEN_H) * w) {
    p.w = PLACE_SCREEN_W;
    p.h = int(int64_t(h) * PLACE_SCREEN_W / w);
  } else {
    p.w = int(int64_t(w) * PLACE_SCREEN_H / h);
    p.h = PLACE_SCREEN_H;
  }
  if (p.w < 1) p.w = 1;
  if (p.h < 1) p.h = 1;
  p.x = (PLACE_SCREEN_W - p.w) / 2;
  p.y = (PLACE_SCREEN_H - p.h) / 2;
  return p;
}

void place_draw(const uint8_t* picture, int w, int h, long stride, uint8_t* screen, int bpr) {
  PLACEMENT p = place_picture(w, h);
  // Source column of every shown column, worked out once a picture.
  int column[PLACE_SCREEN_W];
  bool same_size = p.w == w && p.h == h;
  for (int x = 0; x < p.w; x++) column[x] = int(int64_t(x) * w / p.w);
  for (int y = 0; y < PLACE_SCREEN_H; y++) {
    uint8_t* row = screen + long(y) * bpr;
    if (y < p.y || y >= p.y + p.h) {
      std::memset(row, 0, PLACE_SCREEN_W);
      continue;
    }
    int sy = same_size ? y - p.y : int(int64_t(y - p.y) * h / p.h);
    const uint8_t* src = picture + long(sy) * stride;
    std::memset(row, 0, size_t(p.x));
    uint8_t* out = row + p.x;
    if (same_size) {
      std::memcpy(out, src, size_t(p.w));
    } else {
      for (int x = 0; x < p.w; x++) out[x] = src[column[x]];
    }
    std::memset(out + p.w, 0, size_t(PLACE_SCREEN_W - p.x - p.w));
  }
}
