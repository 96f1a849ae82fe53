// The picture scaled to the window on the processor: index bytes (320 x 200
// in mode 13h, the mode's own size in an extended mode) shown at any size
// through a 256-entry table of the window's pixels.
// Columns are whole pixels (each window column shows the source column at
// its centre); rows are stretched by whole copies of a source row, and only
// a window row where two source rows meet is a blend of the two, weighted
// by how much of it each covers. So the 4:3 stretch of the 200 rows keeps
// whole pixels and is softened only where two rows meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fbm {

struct SCALER {
  int src_w = 320, src_h = 200;   // the picture's own size
  int width = 0, height = 0;      // the picture's size in the window
  std::vector<uint16_t> column;   // per window column: the source column
  std::vector<uint16_t> row;      // per window row: the source row (the upper one of a blend)
  std::vector<uint16_t> weight;   // per window row: share of the row below, 0..255 of 256
  std::vector<int32_t> first_row, last_row;  // per source row: the window rows it reaches
  std::vector<uint32_t> line;     // scratch: two source rows through the table
};

// Lays the scaler out for a 320 x 200 picture shown at width x height
// window pixels (each at least 1).
void scaler_layout(SCALER* s, int width, int height);
// The same for a picture of src_w x src_h (1 to 4096 each).
void scaler_layout_source(SCALER* s, int src_w, int src_h, int width, int height);

// The window rows [*y0, *y1) that show something of source rows [r0, r1).
void scaler_rows_of(const SCALER* s, int r0, int r1, int* y0, int* y1);

// Draws window rows [y0, y1) of the picture: `out` is the picture's top-left
// pixel in the window, `pitch` the window's row length in pixels. The table
// gives each index byte's window pixel; channels are 8 bits in any order.
void scaler_draw_rows(SCALER* s, const uint8_t* pixels, const uint32_t table[256], uint32_t* out,
                      size_t pitch, int y0, int y1);

// The table for the DAC's 6-bit levels in 0xAARRGGBB pixels (A = FF).
void dac_table_argb(const uint8_t* levels, uint32_t table[256]);
// The same for levels of `bits` (6 or 8) bits a channel.
void dac_table_argb_bits(const uint8_t* levels, int bits, uint32_t table[256]);

}  // namespace fbm
