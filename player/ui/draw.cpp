// Drawing primitives of the interface, the interface colours and text.
//
// Everything draws into the 320 x 200 screen (its rows display_form.bpr
// bytes apart), save-under buffers and the cursor's cell. The blits,
// xor_box and put_dot clip to the 320 x 200 screen; fill_box, hline and
// vline trust their callers to stay on the screen, but never touch a byte
// outside the screen's buffer.
#include "player/ui/draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lib/vga.h"
#include "player/core/screen.h"

namespace {

struct DRAW_STATE {
  uint8_t ui_colours[5] = {0, 0, 0, 0, 0};
  int ui_colours_reserved = 0;
};

DRAW_STATE draw_state;

}  // namespace

uint8_t (&ui_colours)[5] = draw_state.ui_colours;
int& ui_colours_reserved = draw_state.ui_colours_reserved;
void draw_reset_state() { draw_state = DRAW_STATE{}; }

const uint8_t ui_rgb[15] = {
    0,  0,  0,   // black: text
    24, 24, 24,  // dark: outlines
    42, 42, 42,  // grey: backgrounds
    58, 58, 58,  // light: selected fills, cursor arms
    63, 0,  0,   // red: highlights
};

namespace {

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 200;
// Rows of the screen lie display_form.bpr bytes apart: 320 on the 320 x 200
// screen, the mode's width when the screen is the 320 x 200 window at the
// centre of an extended mode's picture.
inline int screen_bpr() { return display_form.bpr; }
inline long screen_bytes() { return long(SCREEN_H - 1) * screen_bpr() + SCREEN_W; }

// Confines a destination rectangle to the screen, moving the source corner
// along with it. False when nothing is left to draw.
bool clip_to_screen(int* w, int* h, int* sx, int* sy, int* dx, int* dy) {
  if (*w <= 0 || *dx >= SCREEN_W) return false;
  if (*dx + *w > SCREEN_W) *w = SCREEN_W - *dx;
  if (*dx < 0) {
    *w += *dx;
    if (*w <= 0) return false;
    *sx -= *dx;
    *dx = 0;
  }
  if (*h <= 0 || *dy >= SCREEN_H) return false;
  if (*dy + *h > SCREEN_H) *h = SCREEN_H - *dy;
  if (*dy < 0) {
    *h += *dy;
    if (*h <= 0) return false;
    *sy -= *dy;
    *dy = 0;
  }
  return true;
}

// Sets `count` bytes from `offset` on, keeping to the buffer.
inline void set_span(uint8_t* screen, long offset, long count, int colour) {
  long end = offset + count;
  if (offset < 0) offset = 0;
  if (end > screen_bytes()) end = screen_bytes();
  if (end > offset) std::memset(screen + offset, colour, size_t(end - offset));
}

template <bool Opaque>
void draw_bits(int w, int h, int sx, int sy, const uint8_t* bits, int bits_bpr, int dx, int dy,
               uint8_t* dst, int dst_bpr, int fg, int bg) {
  if (!clip_to_screen(&w, &h, &sx, &sy, &dx, &dy)) return;
  const uint8_t* src_row = bits + long(sy) * bits_bpr + sx / 8;
  uint8_t* dst_row = dst + long(dy) * dst_bpr + dx;
  const uint8_t first_mask = uint8_t(0x80 >> (sx & 7));
  const uint8_t f = uint8_t(fg), b = uint8_t(bg);
  for (int row = 0; row < h; row++) {
    const uint8_t* s = src_row;
    uint8_t mask = first_mask;
    uint8_t byte = *s;
    for (int i = 0; i < w; i++) {
      if (byte & mask) {
        dst_row[i] = f;
      } else if (Opaque) {
        dst_row[i] = b;
      }
      mask >>= 1;
      if (!mask) {
        mask = 0x80;
        // Only fetch the next byte when a pixel of it is still to come.
        if (i + 1 < w) byte = *++s;
      }
    }
    src_row += bits_bpr;
    dst_row += dst_bpr;
  }
}

}  // namespace

void blit_rect(int w, int h, int sx, int sy, const uint8_t* src, int src_bpr, int dx, int dy,
               uint8_t* dst, int dst_bpr) {
  if (!clip_to_screen(&w, &h, &sx, &sy, &dx, &dy)) return;
  const uint8_t* s = src + long(sy) * src_bpr + sx;
  uint8_t* d = dst + long(dy) * dst_bpr + dx;
  for (int row = 0; row < h; row++) {
    std::memmove(d, s, size_t(w));
    s += src_bpr;
    d += dst_bpr;
  }
}

void expand_bits(int w, int h, int sx, int sy, const uint8_t* bits, int bits_bpr, int dx, int dy,
                 uint8_t* dst, int dst_bpr, int fg, int bg) {
  draw_bits<true>(w, h, sx, sy, bits, bits_bpr, dx, dy, dst, dst_bpr, fg, bg);
}

void stencil_bits(int w, int h, int sx, int sy, const uint8_t* bits, int bits_bpr, int dx, int dy,
                  uint8_t* dst, int dst_bpr, int fg, int bg) {
  draw_bits<false>(w, h, sx, sy, bits, bits_bpr, dx, dy, dst, dst_bpr, fg, bg);
}

void xor_box(uint8_t* screen, int x, int y, int w, int h, int colour) {
  int sx = 0, sy = 0;
  if (!clip_to_screen(&w, &h, &sx, &sy, &x, &y)) return;
  const uint8_t c = uint8_t(colour);
  uint8_t* row = screen + long(y) * screen_bpr() + x;
  for (int r = 0; r < h; r++, row += screen_bpr()) {
    for (int i = 0; i < w; i++) row[i] ^= c;
  }
}

void fill_box(uint8_t* screen, int x, int y, int w, int h, int colour) {
  if (w <= 0 || h <= 0) return;
  long offset = long(y) * screen_bpr() + x;
  for (int r = 0; r < h; r++, offset += screen_bpr()) set_span(screen, offset, w, colour);
}

void hline(uint8_t* screen, int x, int y, int w, int colour) {
  if (w <= 0) return;
  set_span(screen, long(y) * screen_bpr() + x, w, colour);
}

void vline(uint8_t* screen, int x, int y, int h, int colour) {
  long offset = long(y) * screen_bpr() + x;
  for (int r = 0; r < h; r++, offset += screen_bpr()) {
    if (offset >= 0 && offset < screen_bytes()) screen[offset] = uint8_t(colour);
  }
}

void put_dot(uint8_t* screen, int x, int y, int colour) {
  if (x < 0 || x >= SCREEN_W || y < 0 || y >= SCREEN_H) return;
  screen[long(y) * screen_bpr() + x] = uint8_t(colour);
}

void frame_box(int colour, int x0, int y0, int x1, int y1) {
  uint8_t* s = display_form.p;
  hline(s, x0, y0, x1 - x0, colour);
  hline(s, x0, y1 - 1, x1 - x0, colour);
  vline(s, x0, y0 + 1, y1 - y0 - 2, colour);
  vline(s, x1 - 1, y0 + 1, y1 - y0 - 2, colour);
}

int closest_colour(const uint8_t* rgb, const uint8_t* cmap, int count) {
  int best = 0;
  long best_distance = 32000;
  for (int i = 0; i < count; i++, cmap += 3) {
    long dr = long(rgb[0]) - cmap[0];
    long dg = long(rgb[1]) - cmap[1];
    long db = long(rgb[2]) - cmap[2];
    long d = dr * dr + dg * dg + db * db;
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

void draw_text(char* text, int x, int y, int fg, BLITTER blitter, int bg) {
  // The interface shows everything in capitals, and leaves the caller's
  // text that way.
  for (char* c = text; *c; c++) *c = char(upper_case(uint8_t(*c)));
  uint8_t* screen = display_form.p;
  for (const char* c = text; *c; c++, x += 6) {
    int code = uint8_t(*c);
    blitter(6, 6, 6 * code, 0, ui_font_bits, 192, x, y + 1, screen, screen_bpr(), fg, bg);
  }
}

void find_ui_colours() {
  const uint8_t* cmap = display_form.cmap;
  for (int i = 0; i < 5; i++) ui_colours[i] = uint8_t(closest_colour(ui_rgb + 3 * i, cmap, 256));

  // Two roles that look alike would make text vanish into its background:
  // then the interface brings its own colours into the top five registers.
  ui_colours_reserved = 0;
  for (int i = 0; i < 5 && !ui_colours_reserved; i++) {
    for (int j = 0; j < 5; j++) {
      if (i == j) continue;
      const uint8_t* a = cmap + 3 * ui_colours[i];
      const uint8_t* b = cmap + 3 * ui_colours[j];
      int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
      if (dr * dr + dg * dg + db * db < 36) {
        ui_colours_reserved = 1;
        break;
      }
    }
  }
  if (ui_colours_reserved) {
    jset_colors(251, 5, ui_rgb);
    for (int i = 0; i < 5; i++) ui_colours[i] = uint8_t(251 + i);
  }
}

void restore_ui_colours() {
  if (ui_colours_reserved) jset_colors(251, 5, display_form.cmap + 251 * 3);
}

void save_rect(uint8_t* buf, int x, int y, int w, int h) {
  // Screen to buffer through the same clip as the blits: only the rows and
  // columns that lie on the screen are read, the rest of buf stays as it is.
  int sx = x, sy = y, bx = 0, by = 0, cw = w, ch = h;
  if (!clip_to_screen(&cw, &ch, &bx, &by, &sx, &sy)) return;
  const uint8_t* s = display_form.p + long(sy) * screen_bpr() + sx;
  uint8_t* d = buf + long(by) * w + bx;
  for (int row = 0; row < ch; row++, s += screen_bpr(), d += w) std::memcpy(d, s, size_t(cw));
}

void restore_rect(const uint8_t* buf, int x, int y, int w, int h) {
  blit_rect(w, h, 0, 0, buf, w, x, y, display_form.p, screen_bpr());
}

void* (*save_under_alloc)(size_t size) = std::malloc;

uint8_t* save_under(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return nullptr;
  auto* buf = static_cast<uint8_t*>(save_under_alloc(size_t(w) * size_t(h)));
  if (buf) save_rect(buf, x, y, w, h);
  return buf;
}

void put_back(uint8_t* buf, int x, int y, int w, int h) {
  if (!buf) return;
  restore_rect(buf, x, y, w, h);
  std::free(buf);
}
