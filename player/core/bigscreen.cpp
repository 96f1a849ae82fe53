// Extended modes for pictures larger than the screen.
#include "player/core/bigscreen.h"

#include <cstring>

#include "lib/flcread.h"
#include "lib/jfile.h"
#include "lib/vga.h"
#include "platform/machine.h"
#include "player/core/screen.h"
#include "player/core/gif.h"

namespace {

// While no extended mode is on, the size stays 320 x 200, so big_place, big_bpr and big_window
// give mode 13h values without testing active.
struct BIG_STATE {
  bool active = false;
  int w = 320, h = 200;  // the mode's size
};

BIG_STATE big;

// Low byte first: 0x40, 0x01 gives 320.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The GIF's first image descriptor's size: the header, the global colour
// table and extensions are gone over.
bool gif_size(int handle, int* w, int* h) {
  uint8_t head[13];
  if (jreadwrite(handle, head, 13, JREAD) != 13 || std::memcmp(head, "GIF", 3) != 0) return false;
  long pos = 13;
  // The low three bits give the table's length: 7 means 3 << 8 = 768 bytes, so the blocks start at
  // 781.
  if (head[10] & 0x80) pos += 3L << ((head[10] & 7) + 1);
  // The bound ends the search in a file that holds extension after extension and no image.
  for (int blocks = 0; blocks < 100000; blocks++) {
    uint8_t c;
    if (jseek(handle, pos, 0) == -1 || jreadwrite(handle, &c, 1, JREAD) != 1) return false;
    pos++;
    if (c == ',') {
      uint8_t d[9];
      if (jreadwrite(handle, d, 9, JREAD) != 9) return false;
      *w = le16(d + 4);
      *h = le16(d + 6);
      return true;
    }
    if (c != '!') return false;
    pos++;  // the extension's label
    for (;;) {
      uint8_t n;
      if (jseek(handle, pos, 0) == -1 || jreadwrite(handle, &n, 1, JREAD) != 1) return false;
      // Steps over the count byte and the n bytes it announces; a count of 0 closes the extension.
      pos += 1 + n;
      if (n == 0) break;
    }
  }
  return false;
}

}  // namespace

bool picture_size_of(const char* name, int* w, int* h) {
  const bool flc = is_flc_file(name);
  const int handle = jopen(name, 0);
  if (!handle) return false;
  bool ok;
  if (!flc) {
    ok = gif_size(handle, w, h);
  } else {
    uint8_t bytes[FLC_HEAD_SIZE];
    FLC_HEAD head;
    ok = jreadwrite(handle, bytes, FLC_HEAD_SIZE, JREAD) == FLC_HEAD_SIZE;
    if (ok) {
      flc_head_from_bytes(bytes, &head);
      ok = flc_sides_ok(&head);
      *w = head.width;
      *h = head.height;
    }
  }
  jclose(handle);
  // ok comes first, since a failed read can leave *w and *h unset.
  return ok && *w >= 1 && *h >= 1 && *w <= GIF_MAX_SIDE && *h <= GIF_MAX_SIDE;
}

bool big_enter(int w, int h) {
  // Each side is raised on its own: 640 x 100 asks for 640 x 200.
  const int mw = w > 320 ? w : 320, mh = h > 200 ? h : 200;
  if (!mach_set_extended_mode(mw, mh)) {
    if (big.active) big_leave();
    return false;
  }
  mach_set_dac_width(8);
  big.active = true;
  big.w = mw;
  big.h = mh;
  // In a 640 x 480 mode the window starts 140 rows down and 160 pixels in, at offset 140 * 640 +
  // 160 = 89760.
  display_form.p = mach_video_memory() + size_t((mh - 200) / 2) * size_t(mw) + size_t((mw - 320) / 2);
  display_form.bpr = uint16_t(mw);
  return true;
}

void big_leave() {
  if (!big.active) return;
  big.active = false;
  big.w = 320;
  big.h = 200;
  // Mode 13h comes back cleared, in the colours the picture left (white
  // after a fade out), as the screen would stand had the picture been
  // shown in mode 13h.
  uint8_t levels[768];
  // The colours are copied before the mode is set, because setting a mode can change the DAC.
  std::memcpy(levels, mach_dac(), sizeof levels);
  if (mach_dac_width() == 8)
    for (uint8_t& v : levels) v = uint8_t(v >> 2);
  dos_set_vmode(0x13);
  display_form.p = mach_video_memory();
  display_form.bpr = 320;
  jset_colors(0, 256, levels);
}

void big_mode_for(const char* name) {
  int w, h;
  // The order matters: w and h hold a size only once picture_size_of succeeds. A failure at any
  // step ends in mode 13h.
  if (picture_size_of(name, &w, &h) && big_picture(w, h) && big_enter(w, h)) return;
  big_leave();
}

bool big_active() { return big.active; }

uint8_t* big_place(int w, int h) {
  // The picture must fit the mode, or the offset goes negative. A 640 x 100 picture in 640 x 200
  // starts at row 50.
  return mach_video_memory() + size_t((big.h - h) / 2) * size_t(big.w) + size_t((big.w - w) / 2);
}

int big_bpr() { return big.w; }

void big_window(int* x, int* y, int* w, int* h) {
  *x = (big.w - 320) / 2;
  *y = (big.h - 200) / 2;
  *w = big.w;
  *h = big.h;
}

// Only the record is reset; the video mode and display_form stay as they are.
void big_reset_state() { big = BIG_STATE{}; }
