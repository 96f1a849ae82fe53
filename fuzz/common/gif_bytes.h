// GIF files made to measure, for seeds and for the pictures fuzz targets
// show: 320 x 200 pictures of 2 to 256 colours, plain or interlaced, with a
// global or a local colour table. The LZW coder can leave out the first
// clear code, clear early, or keep coding at 12 bits once the table is full
// (a deferred clear). Pixels past the picture's 64000 make data that goes
// on after the last row.
#pragma once

#include <cstdint>
#include <vector>

struct LZW_STYLE {
  bool first_clear = true;
  int clear_every = 0;  // also clear after this many codes (0: never)
  // Once the table is full: this many codes more at 12 bits before the
  // clear (a deferred clear); -1: the table stays full to the end.
  int full_codes = 0;
};

struct GIF_RECIPE {
  int bits = 8;  // colours = 1 << bits
  bool interlaced = false;
  bool local_table = false;
  bool extensions = false;  // a graphic control and a comment block first
  int noise_rows = 0;       // rows of pixels at random on top: the table fills fast
  int band_colours = 0;     // colours of the bands below them (0: all)
  LZW_STYLE style;
  int min_size = 0;  // LZW minimum code size; 0: the bits (at least 2)
  int extra_pixels = 0;  // coded after the picture's last row
};

std::vector<uint8_t> gif_bytes(const GIF_RECIPE& recipe);
