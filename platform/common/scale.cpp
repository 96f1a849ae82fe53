// The picture scaled to the window on the processor.
#include "platform/common/scale.h"

#include <cstring>

#include "platform/common/core.h"

namespace fbm {

void scaler_layout(SCALER* s, int width, int height) { scaler_layout_source(s, 320, 200, width, height); }

void scaler_layout_source(SCALER* s, int src_w, int src_h, int width, int height) {
  if (src_w < 1) src_w = 1;
  if (src_h < 1) src_h = 1;
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  const int sw = src_w, sh = src_h;
  s->src_w = sw;
  s->src_h = sh;
  s->width = width;
  s->height = height;
  s->column.resize(size_t(width));
  for (int x = 0; x < width; ++x) s->column[size_t(x)] = uint16_t((2 * int64_t(x) + 1) * sw / (2 * int64_t(width)));
  s->row.resize(size_t(height));
  s->weight.resize(size_t(height));
  s->first_row.assign(size_t(sh), height);
  s->last_row.assign(size_t(sh), -1);
  for (int y = 0; y < height; ++y) {
    // Window row y covers source rows [y * sh / height, (y + 1) * sh / height),
    // measured in 1/height of a source row.
    int64_t top = int64_t(y) * sh, bottom = int64_t(y + 1) * sh;
    int r = int(top / height);
    int64_t boundary = int64_t(r + 1) * height;  // where row r ends
    uint16_t w = 0;
    if (height >= sh && bottom > boundary && r + 1 < sh) {
      // Two rows meet inside this window row: the share of the lower one.
      w = uint16_t((bottom - boundary) * 256 / sh);
      if (w > 255) w = 255;
    } else if (height < sh) {
      r = int((top + bottom) / 2 / height);  // fewer rows than the picture: the one at the centre
      if (r > sh - 1) r = sh - 1;
    }
    s->row[size_t(y)] = uint16_t(r);
    s->weight[size_t(y)] = w;
    int last = w ? r + 1 : r;
    for (int k = r; k <= last; ++k) {
      if (s->first_row[size_t(k)] > y) s->first_row[size_t(k)] = y;
      s->last_row[size_t(k)] = y;
    }
  }
  s->line.resize(size_t(2 * sw));
}

void scaler_rows_of(const SCALER* s, int r0, int r1, int* y0, int* y1) {
  int lo = s->height, hi = -1;
  for (int r = r0; r < r1; ++r) {
    if (s->last_row[size_t(r)] < 0) continue;  // a row no window row shows
    if (s->first_row[size_t(r)] < lo) lo = s->first_row[size_t(r)];
    if (s->last_row[size_t(r)] > hi) hi = s->last_row[size_t(r)];
  }
  *y0 = lo;
  *y1 = hi + 1 > lo ? hi + 1 : lo;
}

namespace {

void through_table(const uint8_t* src, const uint32_t* table, uint32_t* dst, int n) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    dst[x] = table[src[x]];
    dst[x + 1] = table[src[x + 1]];
    dst[x + 2] = table[src[x + 2]];
    dst[x + 3] = table[src[x + 3]];
    dst[x + 4] = table[src[x + 4]];
    dst[x + 5] = table[src[x + 5]];
    dst[x + 6] = table[src[x + 6]];
    dst[x + 7] = table[src[x + 7]];
  }
  for (; x < n; ++x) dst[x] = table[src[x]];
}

// a * (256 - w) + b * w, over 256, in each of the four bytes.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
  uint32_t v = 256 - w;
  uint32_t rb = (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w)) & 0xFF00FF00u;
  return rb | ag;
}

// One source line spread over the picture's width.
void spread(const SCALER* s, const uint32_t* src, uint32_t* dst) {
  const uint16_t* col = s->column.data();
  const int w = s->width, sw = s->src_w;
  if (w == 3 * sw) {  // the window's usual size: three pixels each
    for (int x = 0; x < sw; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
    return;
  }
  if (w == 2 * sw) {
    for (int x = 0; x < sw; ++x) dst[2 * x] = dst[2 * x + 1] = src[x];
    return;
  }
  for (int x = 0; x < w; ++x) dst[x] = src[col[x]];
}

}  // namespace

void scaler_draw_rows(SCALER* s, const uint8_t* pixels, const uint32_t table[256], uint32_t* out,
                      size_t pitch, int y0, int y1) {
  if (y0 < 0) y0 = 0;
  if (y1 > s->height) y1 = s->height;
  const int sw = s->src_w;
  const size_t stride = size_t(sw);
  // At the picture's own width a source row goes through the table
  // straight into the window.
  const bool own_width = s->width == sw;
  uint32_t* a = s->line.data();
  uint32_t* b = a + sw;
  for (int y = y0; y < y1; ++y) {
    uint32_t* dst = out + size_t(y) * pitch;
    const int r = s->row[size_t(y)];
    const uint32_t w = s->weight[size_t(y)];
    // A whole copy of the row above, when both show one and the same source row.
    if (w == 0 && y > y0 && s->weight[size_t(y - 1)] == 0 && s->row[size_t(y - 1)] == r) {
      std::memcpy(dst, dst - pitch, size_t(s->width) * 4);
      continue;
    }
    if (own_width && !w) {
      through_table(pixels + r * stride, table, dst, sw);
      continue;
    }
    if (!w && s->width < sw) {
      // Fewer window columns than the picture has: only the pixels shown
      // go through the table.
      const uint8_t* src = pixels + r * stride;
      const uint16_t* col = s->column.data();
      for (int x = 0; x < s->width; ++x) dst[x] = table[src[col[x]]];
      continue;
    }
    through_table(pixels + r * stride, table, a, sw);
    if (w) {
      through_table(pixels + (r + 1) * stride, table, b, sw);
      for (int x = 0; x < sw; ++x) a[x] = blend(a[x], b[x], w);
    }
    if (own_width)
      std::memcpy(dst, a, size_t(sw) * 4);
    else
      spread(s, a, dst);
  }
}

void dac_table_argb(const uint8_t* levels, uint32_t table[256]) { dac_table_argb_bits(levels, 6, table); }

void dac_table_argb_bits(const uint8_t* levels, int bits, uint32_t table[256]) {
  if (bits == 8) {
    for (int i = 0; i < 256; ++i)
      table[i] = 0xFF000000u | (uint32_t(levels[i * 3]) << 16) | (uint32_t(levels[i * 3 + 1]) << 8) |
                 levels[i * 3 + 2];
    return;
  }
  for (int i = 0; i < 256; ++i)
    table[i] = 0xFF000000u | (uint32_t(dac_to_8bit(levels[i * 3])) << 16) |
               (uint32_t(dac_to_8bit(levels[i * 3 + 1])) << 8) | dac_to_8bit(levels[i * 3 + 2]);
}

}  // namespace fbm
