// A fresh headless machine with the player's interface on it: mode 13h, the
// start-up palette in the DAC and the interface colours chosen for it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/vga.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/input.h"
#include "player/core/player.h"
#include "player/ui/alerts.h"
#include "player/ui/cursor.h"
#include "player/ui/draw.h"
#include "player/ui/gadget.h"
#include "player/ui/menu.h"
#include "player/ui/slider.h"

// Key words as the BIOS gives them.
enum : uint16_t {
  KEY_y = 0x1579,
  KEY_Y = 0x1559,
  KEY_n = 0x316E,
  KEY_N = 0x314E,
  KEY_q = 0x1071,
  KEY_Q = 0x1051,
  KEY_x = 0x2D78,
  KEY_ENTER = 0x1C0D,
  KEY_CTRL_C = 0x2E03,
};

inline void start_player_machine(const HL_SCRIPT& script) {
  hl_reset(script);
  // The machine and the interface start afresh; the player's run state
  // (what is open, the names kept) is the test's own, so that a scene can
  // start the machine again on a player that has things open
  // (player_reset_state resets that too).
  interface_reset_state();
  dos_set_vmode(0x13);
  mouse_present = mouse_reset();
  hook_timer();
  set_fast_timer();
  jset_colors(0, 256, startup_palette);
  find_ui_colours();
}

// The screen filled with a pattern that no interface colour matches.
inline std::vector<uint8_t> fill_screen_pattern() {
  uint8_t* s = display_form.p;
  for (int i = 0; i < 64000; i++) s[i] = uint8_t(100 + (i % 7));
  return std::vector<uint8_t>(s, s + 64000);
}

inline uint8_t pixel_of(const HL_CAPTURE& c, int x, int y) { return c.pixels[y * 320 + x]; }

// The text drawn on a captured screen in the interface font from (x, y),
// as draw_text places it (glyphs on rows y + 1 to y + 6, six pixels apart),
// read by matching each cell's ink against the font's printable glyphs;
// "?" for a cell that matches none, trailing spaces dropped. Only capitals
// can be told apart: draw_text shows every letter as one.
inline std::string screen_text(const HL_CAPTURE& c, int x, int y, int cells, uint8_t ink) {
  auto font_ink = [](int code, int col, int row) {
    int column = 6 * code + col;
    return ((ui_font_bits[row * 192 + column / 8] >> (7 - column % 8)) & 1) != 0;
  };
  std::string text;
  for (int i = 0; i < cells; i++) {
    char found = '?';
    for (int code = 32; code < 127 && found == '?'; code++) {
      if (code >= 'a' && code <= 'z') continue;
      bool same = true;
      for (int row = 0; row < 6 && same; row++)
        for (int col = 0; col < 6 && same; col++) {
          int px = x + 6 * i + col, py = y + 1 + row;
          bool on = px >= 0 && px < 320 && py >= 0 && py < 200 && c.pixels[py * 320 + px] == ink;
          same = on == font_ink(code, col, row);
        }
      if (same) found = char(code);
    }
    text += found;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The screen as it is now.
inline std::vector<uint8_t> screen_now() {
  return std::vector<uint8_t>(display_form.p, display_form.p + 64000);
}

// Pixels that differ from `want` inside (x, y, w, h) or, with `outside`,
// outside it.
inline int pixels_changed(const uint8_t* have, const std::vector<uint8_t>& want, int x, int y,
                          int w, int h, bool outside) {
  int n = 0;
  for (int r = 0; r < 200; r++)
    for (int c = 0; c < 320; c++) {
      bool in = c >= x && c < x + w && r >= y && r < y + h;
      if (in != outside && have[r * 320 + c] != want[size_t(r) * 320 + size_t(c)]) n++;
    }
  return n;
}

// save_under's memory that fails from the n-th block on (counting from 1);
// 0 never fails.
inline int& save_under_fail_from() {
  static int n = 0;
  return n;
}
inline int& save_under_taken() {
  static int n = 0;
  return n;
}
inline void* failing_alloc(size_t size) {
  int k = ++save_under_taken();
  if (save_under_fail_from() && k >= save_under_fail_from()) return nullptr;
  return std::malloc(size);
}
// From now on, the n-th save-under block and every later one fails.
inline void fail_save_under_from(int n) {
  save_under_taken() = 0;
  save_under_fail_from() = n;
  save_under_alloc = failing_alloc;
}
