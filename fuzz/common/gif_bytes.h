// GIF files made to measure, for seeds and for the pictures fuzz targets
// show: 320 x 200 pictures of 2 to 256 colours, plain or interlaced, with a
// global or a local colour table. The LZW coder can leave out the first
// clear code, clear early, or keep coding at 12 bits once the table is full
// (a deferred clear).
#pragma once

#include <cstdint>
#include <vector>

struct LZW_STYLE {
  bool first_clear = true;
  int clear_every = 0;       // also clear after this many codes (0: never)
  bool defer_clear = false;  // a full table stays full: no clear
};

struct GIF_RECIPE {
  int bits = 8;  // colours = 1 << bits
  bool interlaced = false;
  bool local_table = false;
  bool extensions = false;  // a graphic control and a comment block first
  bool noise = false;       // pixels at random: the table fills fast
  LZW_STYLE style;
  int min_size = 0;  // LZW minimum code size; 0: the bits (at least 2)
};

std::vector<uint8_t> gif_bytes(const GIF_RECIPE& recipe);
