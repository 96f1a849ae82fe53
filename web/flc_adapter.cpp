/*
 * Keeps a single FLC reader state that opening fills and the stepping, seeking, decoding and pixel
 * calls then share, so a successful open must come before them.
 */
#include "web/flc_adapter.h"

#include <cstring>

#include "lib/flcread.h"
#include "lib/jfile.h"

namespace {
FLC_FILE flc;
const char* const NAME = "";
}  // namespace

int flc_view_open(FLC_VIEW* view) {
  close_flc(&flc);
  if (!open_flc(NAME, &flc)) return 0;
  view->width = flc.head.width;
  view->height = flc.head.height;
  view->frames = flc.head.frames;
  view->speed_ms = flc.head.speed;
  return 1;
}

int flc_view_next() { return next_flc_frame(NAME, &flc); }
long flc_view_tell() { return jseek(flc.handle, 0, 1); }
int flc_view_seek(long pos) { return jseek(flc.handle, pos, 0) != -1; }
const uint8_t* flc_view_pixels() { return flc.picture; }
const uint8_t* flc_view_cmap8() { return flc.cmap8; }

void flc_view_decode(const uint8_t* record, uint32_t size) {
  // Points at the reader's own picture and colours, so the result shows through flc_view_pixels.
  FLC_PICTURE pic{flc.picture, flc.head.width, flc.head.height, flc.cmap, 0, 0, flc.scratch, flc.cmap8};
  decode_flc_frame(record, size, &pic);
}

int flc_view_first() {
  // Zeroed first so that what frame 1's record leaves unset reads 0 and not a later frame's value.
  std::memset(flc.picture, 0, size_t(flc.head.width) * flc.head.height);
  std::memset(flc.cmap, 0, sizeof flc.cmap);
  std::memset(flc.cmap8, 0, sizeof flc.cmap8);
  if (jseek(flc.handle, flc.frame1_pos, 0) == -1) return 0;
  return next_flc_frame(NAME, &flc);
}

void flc_view_close() { close_flc(&flc); }
