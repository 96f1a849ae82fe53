// The FLC reader as the browser entry uses it: one open file, its picture
// and colours. Everything the entry needs of the reader passes here, so a
// change of the reader's interface stays in this file.
#pragma once

#include <cstdint>

enum : unsigned { FLC_VIEW_MAGIC = 0xAF12 };  // the header's magic word

struct FLC_VIEW {
  int width, height, frames;
  uint32_t speed_ms;
};

// Opens the page's file as FLC (0 after the reader's message).
int flc_view_open(FLC_VIEW* view);
// The next frame record decoded into the picture (0 after the message).
int flc_view_next();
// The place after frame 1, and going back there (frame 2 comes next).
long flc_view_tell();
int flc_view_seek(long pos);
const uint8_t* flc_view_pixels();  // width * height bytes
const uint8_t* flc_view_cmap8();   // 768 bytes of 8-bit levels, as the file gives them
// Decodes a frame record held in memory into the picture, as the next
// frame read from the file is (for the benchmark page, which times the
// decoding apart from the reading).
void flc_view_decode(const uint8_t* record, uint32_t size);
// Clears the picture and colours to 0 and reads frame 1 again.
int flc_view_first();
void flc_view_close();
