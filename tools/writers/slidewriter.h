// A small writer of slides and slide libraries, for tests and samples.
//
// A slide is built in memory record by record, in either format level and,
// at level 2, in either byte order; a library is built from named slides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SLIDE_OUT {
  int level;        // 1: 34-byte header; 2: 31-byte header with a byte-order word
  bool big_endian;  // level 2 only: words high byte first
  std::vector<uint8_t> bytes;
};

// The aspect ratio of the 320 x 200 frame, which a slide of that size
// carries to be drawn unscaled.
constexpr double SLIDE_FRAME_ASPECT = 1.213446619;

// Starts a slide of xdots x ydots with the given aspect ratio (level 2
// stores it as round(aspect x 10,000,000)).
void slide_begin(SLIDE_OUT* s, int level, bool big_endian, int xdots, int ydots, double aspect);
// The same header with the level-2 aspect integer given as stored.
void slide_begin_e7(SLIDE_OUT* s, bool big_endian, int xdots, int ydots, int32_t aspect_e7);

void slide_word(SLIDE_OUT* s, int word);  // one 16-bit word in the slide's byte order
void slide_byte(SLIDE_OUT* s, int byte);
void slide_color(SLIDE_OUT* s, int color);
void slide_vector(SLIDE_OUT* s, int fx, int fy, int tx, int ty);
// From (last + (dx1, dy1)) to (last + (dx2, dy2)); offsets -128..127.
void slide_offset_vector(SLIDE_OUT* s, int dx1, int dy1, int dx2, int dy2);
// From (last + (dx, dy)) to the previous vector's from-point.
void slide_common_vector(SLIDE_OUT* s, int dx, int dy);
void slide_fill_start(SLIDE_OUT* s, int value);
void slide_fill_vertex(SLIDE_OUT* s, int x, int y);
void slide_fill_end(SLIDE_OUT* s);
void slide_end(SLIDE_OUT* s);

// One line, written as an offset vector when its points lie within a byte's
// offset of the reader's last point and as an absolute vector otherwise;
// the pen tracks that last point.
struct SLIDE_PEN {
  int last_x = 32000, last_y = 32000;
};
void slide_line(SLIDE_OUT* s, SLIDE_PEN* pen, int fx, int fy, int tx, int ty);

struct SLIDE_LIB_ENTRY {
  std::string name;  // stored as given (the reader looks names up in upper case)
  std::vector<uint8_t> slide;
};
// The bytes of a slide library holding the entries in order.
std::vector<uint8_t> slide_library(const std::vector<SLIDE_LIB_ENTRY>& entries);

bool slide_write_file(const std::string& path, const std::vector<uint8_t>& bytes);
