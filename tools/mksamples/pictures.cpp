// The demo's title picture, TITLE.GIF, and DEMO.SCR, the script that shows
// it and the three sample animations that scripts/demo converts beside it
// (slides.fli, render.fli, mixed.fli).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/mksamples/mksamples.h"
#include "tools/writers/gifwriter.h"

namespace {

// Colours of the picture.
enum {
  SKY = 0,        // 0-95: a sky from deep blue to orange at the horizon
  SUN = 96,       // 96-127: the sun, yellow at its core
  HILLS = 128,    // 128-191: hills, dark to light green
  WATER = 192,    // 192-223: water
  INK = 254,
  PAPER = 255,
};

void set_colour(uint8_t* cmap, int i, int r, int g, int b) {
  cmap[3 * i] = static_cast<uint8_t>(r);
  cmap[3 * i + 1] = static_cast<uint8_t>(g);
  cmap[3 * i + 2] = static_cast<uint8_t>(b);
}

int mix(int a, int b, int i, int n) { return a + (b - a) * i / n; }

void make_palette(uint8_t* cmap) {
  std::memset(cmap, 0, 768);
  for (int i = 0; i < 96; i++) set_colour(cmap, SKY + i, mix(4, 63, i, 95), mix(8, 40, i, 95), mix(32, 20, i, 95));
  for (int i = 0; i < 32; i++) set_colour(cmap, SUN + i, 63, mix(63, 36, i, 31), mix(48, 0, i, 31));
  for (int i = 0; i < 64; i++) set_colour(cmap, HILLS + i, mix(2, 20, i, 63), mix(12, 50, i, 63), mix(4, 16, i, 63));
  for (int i = 0; i < 32; i++) set_colour(cmap, WATER + i, mix(4, 40, i, 31), mix(10, 30, i, 31), mix(30, 50, i, 31));
  set_colour(cmap, INK, 6, 4, 16);
  set_colour(cmap, PAPER, 63, 63, 60);
}

// A 5 x 7 font for the letters of the title.
struct GLYPH {
  char c;
  uint8_t rows[7];  // bit 4 is the leftmost column
};
const GLYPH glyphs[] = {
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};

void put(uint8_t* px, int x, int y, int colour) {
  if (x >= 0 && x < GIF_WIDTH && y >= 0 && y < GIF_HEIGHT) px[y * GIF_WIDTH + x] = static_cast<uint8_t>(colour);
}

// Text centred on row y, each font pixel a scale x scale block, with a
// shadow one block down and to the right.
void draw_title(uint8_t* px, const char* text, int y, int scale) {
  int n = static_cast<int>(std::strlen(text));
  int x0 = (GIF_WIDTH - n * 6 * scale + scale) / 2;
  for (int pass = 0; pass < 2; pass++) {
    int shift = pass == 0 ? scale / 2 + 1 : 0;
    int colour = pass == 0 ? INK : PAPER;
    for (int i = 0; i < n; i++) {
      const GLYPH* g = nullptr;
      for (const GLYPH& c : glyphs)
        if (c.c == text[i]) g = &c;
      if (!g) continue;
      for (int r = 0; r < 7; r++)
        for (int col = 0; col < 5; col++)
          if (g->rows[r] & (0x10 >> col))
            for (int dy = 0; dy < scale; dy++)
              for (int dx = 0; dx < scale; dx++)
                put(px, x0 + (i * 6 + col) * scale + dx + shift, y + r * scale + dy + shift, colour);
    }
  }
}

void make_picture(uint8_t* px) {
  const int horizon = 130;
  const double sun_x = 230, sun_y = 112, sun_r = 34;
  for (int y = 0; y < GIF_HEIGHT; y++) {
    for (int x = 0; x < GIF_WIDTH; x++) {
      int c;
      if (y < horizon) {
        c = SKY + y * 95 / horizon;
        double d = std::hypot(x - sun_x, y - sun_y);
        if (d < sun_r) c = SUN + static_cast<int>(d * 31 / sun_r);
      } else {
        // The sun's reflection broken into ripples.
        int ripple = ((y - horizon) * 7 + (x / 3) * 5) % 11;
        c = WATER + (y - horizon) * 31 / (GIF_HEIGHT - horizon);
        if (std::fabs(x - sun_x) < sun_r * (1.0 - (y - horizon) / 90.0) && ripple < 4) c = SUN + 20;
      }
      // Two rows of hills against the sky.
      double far_hill = horizon - 18 - 14 * std::sin(x / 37.0) - 6 * std::sin(x / 11.0 + 1);
      double near_hill = horizon - 4 - 10 * std::sin(x / 23.0 + 2) - 4 * std::cos(x / 7.0);
      if (y < horizon && y >= near_hill) c = HILLS + 10 + static_cast<int>((y - near_hill) * 2) % 20;
      else if (y < horizon && y >= far_hill) c = HILLS + 40 + static_cast<int>(y - far_hill) % 20;
      px[y * GIF_WIDTH + x] = static_cast<uint8_t>(c);
    }
  }
  draw_title(px, "REELVU", 22, 6);
  draw_title(px, "FLIP-BOOK DEMO", 80, 2);
}

// Comments say what each line does, for whoever opens the file.
const char demo_script[] =
    "; The demo show: the title, then the three sample animations.\n"
    "; Esc ends the show; the right button skips the current item.\n"
    "TITLE.GIF -P 3 -T FADEOUT\n"
    "SLIDES.FLI -L 2 -T FADEIN FADEOUT\n"
    "RENDER.FLI -S 5 -L 2 -P 1 -T FADEIN FADEOUT\n"
    "MIXED.FLI -L 3 -T FADEIN FADEOUT\n"
    "LOOP 2\n"
    "EXITTODOS\n";

}  // namespace

bool write_picture_samples(const std::string& dir) {
  std::vector<uint8_t> pixels(GIF_WIDTH * GIF_HEIGHT);
  uint8_t cmap[768];
  make_palette(cmap);
  make_picture(pixels.data());
  bool ok = true;
  std::string title = dir + "/TITLE.GIF";
  if (!gif_write(title.c_str(), pixels.data(), cmap)) {
    std::fprintf(stderr, "mksamples: cannot write %s\n", title.c_str());
    ok = false;
  }
  std::string script = dir + "/DEMO.SCR";
  std::FILE* f = std::fopen(script.c_str(), "w");
  bool written = f && std::fputs(demo_script, f) >= 0;
  if (f) written = std::fclose(f) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "mksamples: cannot write %s\n", script.c_str());
    ok = false;
  }
  return ok;
}
