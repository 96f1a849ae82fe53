// Colour map changes as a CK_CMAP payload.
#include <cstring>

#include "encoder/scan.h"
#include "encoder/writefli.h"
#include "lib/peekpoke.h"
#include "lib/ptrseg.h"

uint8_t* fccomp(const uint8_t* last_cmap, const uint8_t* this_cmap, uint8_t* out, int ncolours) {
  int r = ncolours > 0 ? ncolours * 3 : 0;  // bytes left to look at
  if (r == 0 || std::memcmp(last_cmap, this_cmap, size_t(r)) == 0) return out + 2;

  const uint8_t* last = last_cmap;
  const uint8_t* cur = this_cmap;
  uint8_t* p = out + 2;
  unsigned packets = 0;
  for (;;) {
    // Whole entries that did not change.
    const int skip = scan::bcompare(last, cur, r) / 3;
    last += 3 * skip;
    cur += 3 * skip;
    r -= 3 * skip;
    if (r == 0) break;
    *p++ = uint8_t(skip);  // at most 255: a changed entry follows

    // The stretch of entries none of which is wholly unchanged.
    const uint8_t* first = cur;
    int changed = 0;
    for (;;) {
      const int c = scan::bcontrast(last, cur, r) / 3;
      changed += c;
      last += 3 * c;
      cur += 3 * c;
      r -= 3 * c;
      if (r < 3) break;
      if (scan::bcompare(last, cur, 3) == 3) break;
      ++changed;  // differs in some byte
      last += 3;
      cur += 3;
      r -= 3;
    }
    *p++ = uint8_t(changed);  // 256 is written as 0
    copy_bytes(first, p, unsigned(3 * changed));
    p += 3 * changed;
    ++packets;
    if (r == 0) break;
  }
  put16(out, uint16_t(packets));
  return pad_even(p);
}
