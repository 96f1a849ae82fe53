/*
 * Appends slide records to the byte vector in SLIDE_OUT and packs finished slides into a library.
 * A slide_begin function must come first, since it clears the vector and sets the level and byte
 * order that slide_word consults for every later record. slide_line picks between two vector forms
 * with the help of a pen that the caller keeps for the slide.
 */
#include "tools/writers/slidewriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void put_le16(std::vector<uint8_t>* b, int w) {
  b->push_back(static_cast<uint8_t>(w & 0xFF));
  b->push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
}

void put_le32(std::vector<uint8_t>* b, uint32_t v) {
  for (int i = 0; i < 4; i++) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_id(std::vector<uint8_t>* b) {
  static const char id[] = "Drafton Slide\r\n\x1a";
  for (char c : id) b->push_back(static_cast<uint8_t>(c));  // 16 characters and the NUL: 17 bytes
}

}  // namespace

void slide_word(SLIDE_OUT* s, int word) {
  if (s->level >= 2 && s->big_endian) {
    s->bytes.push_back(static_cast<uint8_t>((word >> 8) & 0xFF));
    s->bytes.push_back(static_cast<uint8_t>(word & 0xFF));
  } else {
    put_le16(&s->bytes, word);
  }
}

void slide_byte(SLIDE_OUT* s, int byte) { s->bytes.push_back(static_cast<uint8_t>(byte & 0xFF)); }

void slide_begin_e7(SLIDE_OUT* s, bool big_endian, int xdots, int ydots, int32_t aspect_e7) {
  // Level and order are set before the first slide_word call, which depends on both.
  s->level = 2;
  s->big_endian = big_endian;
  s->bytes.clear();
  put_id(&s->bytes);
  s->bytes.push_back('V');
  s->bytes.push_back(2);
  slide_word(s, xdots);
  slide_word(s, ydots);
  put_le32(&s->bytes, static_cast<uint32_t>(aspect_e7));  // low byte first in both orders
  slide_word(s, 0);                                      // hardware fill
  // Comes out as 12 34 or 34 12, which shows the byte order of the words.
  slide_word(s, 0x1234);
}

void slide_begin(SLIDE_OUT* s, int level, bool big_endian, int xdots, int ydots, double aspect) {
  if (level >= 2) {
    // Rounds rather than truncates: 1.213446619 is stored as 12134466.
    slide_begin_e7(s, big_endian, xdots, ydots, static_cast<int32_t>(std::llround(aspect * 10000000.0)));
    return;
  }
  s->level = 1;
  s->big_endian = false;
  s->bytes.clear();
  put_id(&s->bytes);
  s->bytes.push_back('V');
  s->bytes.push_back(1);
  put_le16(&s->bytes, xdots);
  put_le16(&s->bytes, ydots);
  // The double is stored as its 64-bit pattern, low half first.
  uint64_t bits;
  std::memcpy(&bits, &aspect, sizeof bits);
  put_le32(&s->bytes, static_cast<uint32_t>(bits));
  put_le32(&s->bytes, static_cast<uint32_t>(bits >> 32));
  put_le16(&s->bytes, 0);  // hardware fill
  s->bytes.push_back(0);   // spare
}

void slide_color(SLIDE_OUT* s, int color) { slide_word(s, 0xFF00 | (color & 0xFF)); }

void slide_vector(SLIDE_OUT* s, int fx, int fy, int tx, int ty) {
  slide_word(s, fx);
  slide_word(s, fy);
  slide_word(s, tx);
  slide_word(s, ty);
}

// Both ends are relative to the last point, not to each other. The record takes 5 bytes against 8
// for slide_vector. Without the mask, the sign bits of a negative dx1 would overwrite the 0xFB: -3
// must give 0xFBFD.
void slide_offset_vector(SLIDE_OUT* s, int dx1, int dy1, int dx2, int dy2) {
  slide_word(s, 0xFB00 | (dx1 & 0xFF));
  slide_byte(s, dy1);
  slide_byte(s, dx2);
  slide_byte(s, dy2);
}

void slide_common_vector(SLIDE_OUT* s, int dx, int dy) {
  slide_word(s, 0xFE00 | (dx & 0xFF));
  slide_byte(s, dy);
}

// Start, vertex and end share the 0xFD00 word and differ only in the two words after it. Here x is
// 0 and y is negated, so value 2 is stored as 0xFFFE; value 1 would give the same bytes as
// slide_fill_end.
void slide_fill_start(SLIDE_OUT* s, int value) {
  slide_word(s, 0xFD00);
  slide_word(s, 0);
  slide_word(s, -value);
}

void slide_fill_vertex(SLIDE_OUT* s, int x, int y) {
  slide_word(s, 0xFD00);
  slide_word(s, x);
  slide_word(s, y);
}

void slide_fill_end(SLIDE_OUT* s) {
  slide_word(s, 0xFD00);
  slide_word(s, 0);
  slide_word(s, -1);
}

void slide_end(SLIDE_OUT* s) { slide_word(s, 0xFC00); }

// With the pen at (100, 50), a line from (110, 60) to (90, 40) has offsets 10, 10, -10, -10 and
// takes the short form. A new pen at 32000 puts ordinary coordinates out of range, so the first
// line is absolute.
void slide_line(SLIDE_OUT* s, SLIDE_PEN* pen, int fx, int fy, int tx, int ty) {
  auto fits = [](int d) { return d >= -128 && d <= 127; };
  int dx1 = fx - pen->last_x, dy1 = fy - pen->last_y;
  int dx2 = tx - pen->last_x, dy2 = ty - pen->last_y;
  // An absolute vector's first word is its x, which must not look like a
  // record kind (high byte 0xFB..0xFF); drawing coordinates never do.
  if (fits(dx1) && fits(dy1) && fits(dx2) && fits(dy2))
    slide_offset_vector(s, dx1, dy1, dx2, dy2);
  else
    slide_vector(s, fx, fy, tx, ty);
  // The from-point, not the to-point, becomes the last point, in both forms.
  pen->last_x = fx;
  pen->last_y = fy;
}

std::vector<uint8_t> slide_library(const std::vector<SLIDE_LIB_ENTRY>& entries) {
  static const char id[] = "Drafton Slide Library 1.0\r\n\x1a";
  std::vector<uint8_t> b(32, 0);
  std::memcpy(b.data(), id, sizeof id);  // with its NUL
  // Each directory entry is a 32-byte name and a 4-byte address from the start of the library. Two
  // entries plus the empty one end at 32 + 108 = 140, where the first slide begins.
  size_t dir_end = 32 + 36 * (entries.size() + 1);
  size_t addr = dir_end;
  for (const SLIDE_LIB_ENTRY& e : entries) {
    uint8_t name[32] = {};
    // Copying at most 31 bytes keeps a NUL at the end of a long name.
    std::memcpy(name, e.name.data(), e.name.size() < 31 ? e.name.size() : 31);
    b.insert(b.end(), name, name + 32);
    put_le32(&b, static_cast<uint32_t>(addr));
    addr += e.slide.size();
  }
  b.resize(dir_end, 0);  // the empty entry that ends the directory
  // Must follow the same order as the loop above, or the stored addresses would point at the wrong
  // slides.
  for (const SLIDE_LIB_ENTRY& e : entries) b.insert(b.end(), e.slide.begin(), e.slide.end());
  return b;
}

bool slide_write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}
