// Line-compressed changes (CK_LC): for each row, packets of skipped pixels
// followed by a literal or a run of new pixels.
#include <algorithm>
#include <cstring>

#include "encoder/scan.h"
#include "encoder/writefli.h"
#include "lib/peekpoke.h"
#include "lib/ptrseg.h"

namespace {

inline bool rows_equal(const uint8_t* a, const uint8_t* b, size_t n) {
  return std::memcmp(a, b, n) == 0;
}

// Rows from `from` on (below `lines`) that are identical in both pictures,
// counted from the top. Blocks of rows are compared at once, so a long
// unchanged stretch costs one block compare per 16 rows.
int equal_rows_down(const uint8_t* a, const uint8_t* b, size_t bpr, int from, int lines) {
  constexpr int kBlock = 16;
  int row = from;
  while (row + kBlock <= lines && rows_equal(a + row * bpr, b + row * bpr, kBlock * bpr))
    row += kBlock;
  while (row < lines && rows_equal(a + row * bpr, b + row * bpr, bpr)) ++row;
  return row - from;
}

// The same counted upwards from the bottom row (lines - 1), not below `floor`.
int equal_rows_up(const uint8_t* a, const uint8_t* b, size_t bpr, int floor, int lines) {
  constexpr int kBlock = 16;
  int end = lines;  // rows [end, lines) are equal
  while (end - kBlock >= floor &&
         rows_equal(a + (end - kBlock) * bpr, b + (end - kBlock) * bpr, kBlock * bpr))
    end -= kBlock;
  while (end > floor && rows_equal(a + (end - 1) * bpr, b + (end - 1) * bpr, bpr)) --end;
  return lines - end;
}

}  // namespace

uint8_t* lccomp(const uint8_t* last_screen, const uint8_t* this_screen, uint8_t* out, int bpr,
                int lines) {
  if (bpr < 0) bpr = 0;
  if (lines < 0) lines = 0;
  const size_t step = size_t(bpr);
  const int top = bpr ? equal_rows_down(last_screen, this_screen, step, 0, lines) : lines;
  if (top == lines) return out + 2;

  // Rows below the last changed one are not described: the line count ends
  // at the last changed row. They are not scanned row by row; the one byte
  // each would have added to the running total is counted at the end.
  const int bottom = equal_rows_up(last_screen, this_screen, step, top, lines);
  const int last_row = lines - bottom;  // one past the last changed row

  put16(out, uint16_t(top));
  uint8_t* const line_count = out + 2;
  uint8_t* const rows = out + 4;
  uint8_t* p = rows;
  const uint8_t* a = last_screen + size_t(top) * step;
  const uint8_t* b = this_screen + size_t(top) * step;
  for (int row = top; row < last_row; ++row, a += step, b += step) {
    // An unchanged row comes out of sbrc_line as the single 0 byte it is
    // written as, so no separate compare is needed.
    p = sbrc_line(a, b, p, bpr);
    if (p - rows >= FLI_COMP_LIMIT) return nullptr;
  }
  if (p - rows + bottom >= FLI_COMP_LIMIT) return nullptr;
  put16(line_count, uint16_t(last_row - top));
  return pad_even(p);
}

uint8_t* sbrc_line(const uint8_t* last_row, const uint8_t* this_row, uint8_t* out, int count) {
  const uint8_t* last = last_row;
  const uint8_t* cur = this_row;
  uint8_t* const packet_count = out++;
  unsigned packets = 0;
  while (count > 0) {
    int skip = scan::bcompare(last, cur, count);
    count -= skip;
    if (count <= 0) break;  // the rest of the row is unchanged
    // A skip byte holds at most 255: bridge longer skips with a packet that
    // rewrites the unchanged pixel 255 ahead.
    while (skip >= 256) {
      out[0] = 255;
      out[1] = 1;
      out[2] = cur[255];
      out += 3;
      last += 256;
      cur += 256;
      skip -= 256;
      ++packets;
    }
    *out++ = uint8_t(skip);
    last += skip;
    cur += skip;
    ++packets;

    if (count <= 4) {  // a short tail goes whole
      *out++ = uint8_t(count);
      std::memcpy(out, cur, size_t(count));
      out += count;
      break;
    }
    const int window = std::min(count, 127);
    int run = scan::bsame(cur, window);
    if (run >= 4) {
      // End the run where a stretch of 4 unchanged pixels begins.
      run = std::min(run, scan::tnskip(last, cur, run, 4));
      out[0] = uint8_t(-run);
      out[1] = cur[0];
      out += 2;
      last += run;
      cur += run;
      count -= run;
    } else {
      // End the literal before 3 unchanged pixels or a run of 4.
      const int literal = scan::tnsame(cur, scan::tnskip(last, cur, window, 3), 4);
      *out++ = uint8_t(literal);
      std::memcpy(out, cur, size_t(literal));
      out += literal;
      last += literal;
      cur += literal;
      count -= literal;
    }
  }
  *packet_count = uint8_t(packets);
  return out;
}
