// Frame compression: one picture (and, for change frames, the picture
// before it) into one FLI frame record: a 16-byte frame header, then the
// colour chunk and the pixel chunk, each left out when nothing changed.
// Pictures are 320 x 200, 320 bytes a row; colour maps 256 x 3 bytes.
#pragma once

#include <cstdint>

#include "lib/ptrseg.h"

constexpr int FLI_COMP_LIMIT = 60000;  // row data at which compression is abandoned
constexpr int FLI_WIDTH = 320;
constexpr int FLI_HEIGHT = 200;
constexpr int FLI_SCREEN_BYTES = FLI_WIDTH * FLI_HEIGHT;
constexpr int FLI_CMAP_BYTES = 768;

// The end of a payload moved up to an even address; the added byte is set
// to 0 so that the same pictures always give the same file.
inline uint8_t* pad_even(uint8_t* end) {
  uint8_t* even = enorm_pointer(end);
  if (even != end) *end = 0;
  return even;
}

// Builds the frame in comp_buf (at least FLI_COMP_BUF bytes, even address).
// type CK_LC (12): the changes from last_screen/last_cmap; type CK_BRUN (15):
// the whole picture and map (last_* are not used and may be null).
// Returns the frame length, also stored in the frame header.
long fli_comp_frame(uint8_t* comp_buf, const uint8_t* last_screen, const uint8_t* last_cmap,
                    const uint8_t* this_screen, const uint8_t* this_cmap, int type);

// A CK_CMAP payload holding the whole map as one packet; returns the
// position after it (cbuf + 772).
uint8_t* full_cmap(uint8_t* cbuf, const uint8_t* cmap);
// A CK_CMAP payload of the entries that changed among the first ncolours;
// returns the end moved up to an even address (out + 2 when none changed).
uint8_t* fccomp(const uint8_t* last_cmap, const uint8_t* this_cmap, uint8_t* out, int ncolours);

// A CK_LC payload; returns the end moved up to an even address (out + 2
// when no row changed), or null when the row data reached 60000 bytes.
uint8_t* lccomp(const uint8_t* last_screen, const uint8_t* this_screen, uint8_t* out, int bpr,
                int lines);
// One changed CK_LC row of count pixels; returns the position after it.
uint8_t* sbrc_line(const uint8_t* last_row, const uint8_t* this_row, uint8_t* out, int count);

// A CK_BRUN payload (the second screen is not used); returns the end moved
// up to an even address, or null when the row data reached 60000 bytes.
uint8_t* brun(const uint8_t* screen, const uint8_t* unused, uint8_t* out, int bpr, int lines);
// One CK_BRUN row of count pixels; returns the position after it.
uint8_t* brun_comp_line(const uint8_t* row, uint8_t* out, int count);
