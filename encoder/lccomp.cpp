// Line-compressed changes (CK_LC): for each row, packets of skipped pixels
// followed by a literal or a run of new pixels.
#include <algorithm>
#include <bit>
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

// The skip byte before a packet, for `skip` unchanged pixels from `from`
// on. A skip byte holds at most 255: longer skips are bridged with packets
// that rewrite the unchanged pixel 255 ahead, 256 pixels each.
[[gnu::always_inline]] inline uint8_t* put_skip(const uint8_t* from, int skip, uint8_t* out,
                                                unsigned& packets) {
  for (; skip >= 256; skip -= 256, from += 256) {
    out[0] = 255;
    out[1] = 1;
    out[2] = from[255];
    out += 3;
    ++packets;
  }
  *out++ = uint8_t(skip);
  ++packets;
  return out;
}

// Rows too wide for the bit masks below: the same packets found by
// scanning the bytes afresh for each decision.
uint8_t* sbrc_line_scan(const uint8_t* last_row, const uint8_t* this_row, uint8_t* out,
                        int count) {
  const uint8_t* last = last_row;
  const uint8_t* cur = this_row;
  uint8_t* const packet_count = out++;
  unsigned packets = 0;
  while (count > 0) {
    int skip = scan::bcompare(last, cur, count);
    count -= skip;
    if (count <= 0) break;  // the rest of the row is unchanged
    out = put_skip(cur, skip, out, packets);
    last += skip;
    cur += skip;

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

// A changed row as bit masks, built once with wide compares, so that every
// decision about a packet is a few operations on 64-bit words instead of a
// scan of the bytes ahead (a literal would otherwise rescan the rest of the
// changed stretch for every packet). Bit k of word k / 64 stands for pixel k:
//   same[k]   the pixel did not change (last[k] == cur[k]);
//   next[k]   the new pixel equals the one after it (cur[k] == cur[k + 1]);
//   run4[k]   four equal new pixels start at k.
// Bits past the row are 0. next and run4 are filled in only from the word
// of the first changed pixel on, and only up to that of the fourth pixel
// past the last change, 0 after it; sbrc_line says why the packets look
// no further.
constexpr int kMaskPixels = 1024;
constexpr int kMaskWords = kMaskPixels / 64;

struct RowMasks {
  uint64_t same[kMaskWords + 1];  // a word to spare for bits_at
  uint64_t next[kMaskWords + 1];
  uint64_t run4[kMaskWords + 1];
};

// 64 bits of a[k] == b[k] from k on, for positions below limit only.
inline uint64_t eq_word(const uint8_t* a, const uint8_t* b, int k, int limit) {
  if (k + 64 <= limit)
    return uint64_t(scan::eq_bits16(a + k, b + k)) |
           uint64_t(scan::eq_bits16(a + k + 16, b + k + 16)) << 16 |
           uint64_t(scan::eq_bits16(a + k + 32, b + k + 32)) << 32 |
           uint64_t(scan::eq_bits16(a + k + 48, b + k + 48)) << 48;
  uint64_t m = 0;
  for (int j = 0; j < 4; ++j) m |= uint64_t(scan::eq_bits16(a, b, k + 16 * j, limit)) << (16 * j);
  return m;
}

// Whether the 64 bytes at a and b are the same.
inline bool block_equal64(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__) && !defined(FB_SCAN_PORTABLE)
  auto eq = [&](int k) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k)));
  };
  const __m128i all = _mm_and_si128(_mm_and_si128(eq(0), eq(16)), _mm_and_si128(eq(32), eq(48)));
  return _mm_movemask_epi8(all) == 0xFFFF;
#else
  return std::memcmp(a, b, 64) == 0;
#endif
}

// The 64 bits of a mask from bit k on.
inline uint64_t bits_at(const uint64_t* bits, int k) {
  const int w = k >> 6, b = k & 63;
  return bits[w] >> b | (bits[w + 1] << 1) << (63 - b);
}

// Consecutive set bits from bit i on, at most n.
inline int ones_from(const uint64_t* bits, int i, int n) {
  for (int c = 0; c < n; c += 64) {
    const uint64_t x = ~bits_at(bits, i + c);
    if (x) return std::min(n, c + std::countr_zero(x));
  }
  return n;
}

// Consecutive clear bits from bit i on, at most n: the offset of the first
// set bit, or n when there is none.
inline int zeros_from(const uint64_t* bits, int i, int n) {
  for (int c = 0; c < n; c += 64) {
    const uint64_t x = bits_at(bits, i + c);
    if (x) return std::min(n, c + std::countr_zero(x));
  }
  return n;
}

inline uint64_t low_bits(int n) { return n >= 64 ? ~0ull : (1ull << n) - 1; }
// The same for 1 <= n <= 64, without a branch.
inline uint64_t low_bits_1(int n) { return ~0ull >> (64 - n); }

// tnskip over n <= 64 positions whose agreement is the bits of x, without
// a loop. The first stretch of mustmatch agreeing positions that fits in
// the n is the answer. Failing that, the scan ends in the last mustmatch-1
// positions, at the first stretch of agreement starting there: its start
// when that stretch reaches the n-th position, else n.
template <int mustmatch>
inline int tnskip_bits(uint64_t x, int n) {  // 1 <= n <= 64
  x &= low_bits_1(n);
  uint64_t fits = x;
  for (int t = 1; t < mustmatch; ++t) fits &= x >> t;
  if (fits) return std::countr_zero(fits);
  const int trailing = std::countl_one(x << (64 - n));
  if (trailing == 0) return n;
  const int tail_start = n - trailing;
  const int tail_zone = std::max(0, n - mustmatch + 1);
  const uint64_t starts = x & ~(x << 1);
  const uint64_t before = low_bits(tail_start) & ~low_bits(tail_zone);
  return starts & before ? n : tail_start;
}

// tnskip over the n pixels from i, read off the unchanged-pixel mask.
inline int mask_tnskip(const RowMasks& m, int i, int n, int mustmatch) {
  const int start = i;
  int r = n;
  for (;;) {
    const int k = zeros_from(m.same, i, r);
    i += k;
    r -= k;
    if (r < mustmatch) return ones_from(m.same, i, r) == r ? i - start : n;
    const int j = ones_from(m.same, i, mustmatch);
    if (j == mustmatch) return i - start;
    i += j;
    r -= j;
  }
}

// tnsame(cur + i, n, 4): the first offset at which four equal pixels lie
// wholly within the n, or n.
inline int mask_tnsame4(const RowMasks& m, int i, int n) {
  if (n < 4) return n;
  const int j = zeros_from(m.run4, i, n - 3);
  return j == n - 3 ? n : j;
}

// A few bytes, copied without a library call: two overlapping blocks.
inline void copy_short(const uint8_t* from, uint8_t* to, int n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(to, from, size_t(n));
      return;
    }
    uint64_t x, y;
    std::memcpy(&x, from, 8);
    std::memcpy(&y, from + n - 8, 8);
    std::memcpy(to, &x, 8);
    std::memcpy(to + n - 8, &y, 8);
  } else if (n >= 4) {
    uint32_t x, y;
    std::memcpy(&x, from, 4);
    std::memcpy(&y, from + n - 4, 4);
    std::memcpy(to, &x, 4);
    std::memcpy(to + n - 4, &y, 4);
  } else {
    for (int i = 0; i < n; ++i) to[i] = from[i];
  }
}

// Writes the packets of a row from the skip before pos on, when what is
// left of the changes (up to end) lies within 60 pixels of pos: same and
// next are the masks' bits from pos on, shifted along with it. Everything
// a packet and the skip after it look at lies below end + 4, so within
// these 64 bits; the bits shifted in above them are 0, which reads as
// "changed" or "no run", harmlessly that far out.
[[gnu::always_inline]] inline uint8_t* packets_near(const uint8_t* cur, int pos, int skip, int count, int end,
                             uint64_t same, uint64_t next, uint8_t* out, unsigned& packets) {
  for (;;) {
    out = put_skip(cur + pos - skip, skip, out, packets);

    const int rest = count - pos;
    if (rest <= 4) {
      *out++ = uint8_t(rest);
      copy_short(cur + pos, out, rest);
      return out + rest;
    }
    const int window = std::min(rest, 127);
    const int changing = end - pos;
    const uint64_t run4 = next & next >> 1 & next >> 2;
    int n;
    if (run4 & 1) {
      const int run = std::min(window, 1 + std::countr_one(next));
      n = tnskip_bits<4>(same, std::min(run, changing + 4));
      out[0] = uint8_t(-n);
      out[1] = cur[pos];
      out += 2;
    } else {
      const int send = tnskip_bits<3>(same, std::min(window, changing + 3));
      const uint64_t runs = send >= 4 ? run4 & low_bits(send - 3) : 0;
      n = runs ? std::countr_zero(runs) : send;
      *out++ = uint8_t(n);
      copy_short(cur + pos, out, n);
      out += n;
    }
    pos += n;
    if (pos >= end) return out;  // the rest of the row is unchanged
    // n < changing <= 60 here, and the skip ends at a change below end.
    same >>= n;
    next >>= n;
    skip = std::countr_one(same);
    pos += skip;
    same >>= skip;
    next >>= skip;
  }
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
  if (count > kMaskPixels) return sbrc_line_scan(last_row, this_row, out, count);
  uint8_t* const packet_count = out++;
  if (count <= 0) {
    *packet_count = 0;
    return out;
  }
  const uint8_t* const cur = this_row;
  RowMasks m;

  // Unchanged pixels of the whole row; which words hold changes.
  const int words = (count + 63) / 64;
  unsigned changed_words = 0;
  for (int w = 0; w < words; ++w) {
    if (64 * w + 64 <= count && block_equal64(last_row + 64 * w, cur + 64 * w)) {
      m.same[w] = ~0ull;
      continue;
    }
    m.same[w] = eq_word(last_row, cur, 64 * w, count);
    changed_words |= unsigned(m.same[w] != low_bits(count - 64 * w)) << w;
  }
  m.same[words] = 0;
  if (changed_words == 0) {  // nothing changed: no packets
    *packet_count = 0;
    return out;
  }
  const int first_word = std::countr_zero(changed_words);
  const int last_word = 31 - std::countl_zero(changed_words);
  const int base = 64 * first_word + std::countr_one(m.same[first_word]);
  // One past the last changed pixel; every pixel from there on is unchanged.
  const int end = 64 * last_word + 64 -
                  std::countl_zero(~m.same[last_word] & low_bits(count - 64 * last_word));

  // What the packets look at: a packet starts at a changed pixel, below
  // end, and its skip ends by end. A literal ends before three unchanged
  // pixels, so by end, and the run4 bits it looks at lie below it. A run is
  // cut where four unchanged pixels begin, by end at the latest: the cut
  // reads same[] no further than end + 3, and next[] up to end + 3 tells a
  // run that reaches end + 4 or beyond, which is cut at the same place
  // however far it really goes.
  unsigned packets = 0;
  if (end - base <= 60) {
    // The usual changed row: one word of each mask from the first change.
    const uint64_t next = eq_word(cur + base, cur + base + 1, 0, count - 1 - base);
    out = packets_near(cur, base, base, count, end, bits_at(m.same, base), next, out, packets);
    *packet_count = uint8_t(packets);
    return out;
  }
  const int next_words = std::min(words - 1, (end + 3) >> 6);
  // (Words before first_word are never looked at.)
  for (int w = first_word; w <= words; ++w)
    m.next[w] = w <= next_words ? eq_word(cur, cur + 1, 64 * w, count - 1) : 0;
  for (int w = first_word; w < words; ++w) {
    const uint64_t n0 = m.next[w], n1 = m.next[w + 1];
    m.run4[w] = n0 & (n0 >> 1 | n1 << 63) & (n0 >> 2 | n1 << 62);
  }
  m.run4[words] = 0;

  int pos = base;
  int skip = base;  // the unchanged pixels before pos
  for (;;) {
    const int changing = end - pos;  // what is left of the changes
    if (changing <= 60) {
      out = packets_near(cur, pos, skip, count, end, bits_at(m.same, pos), bits_at(m.next, pos),
                         out, packets);
      break;
    }
    out = put_skip(cur + pos - skip, skip, out, packets);

    // More than 60 changed pixels ahead leaves more than 4 in the row.
    const int window = std::min(count - pos, 127);
    int n;
    if (m.run4[pos >> 6] >> (pos & 63) & 1) {
      // A run of 4 or more, ended where a stretch of 4 unchanged pixels
      // begins.
      n = 1 + ones_from(m.next, pos, window - 1);
      n = std::min(n, mask_tnskip(m, pos, n, 4));
      out[0] = uint8_t(-n);
      out[1] = cur[pos];
      out += 2;
    } else {
      // A literal, ended before 3 unchanged pixels or a run of 4.
      n = mask_tnsame4(m, pos, mask_tnskip(m, pos, window, 3));
      *out++ = uint8_t(n);
      copy_short(cur + pos, out, n);
      out += n;
    }
    pos += n;
    if (pos >= end) break;  // the rest of the row is unchanged
    skip = ones_from(m.same, pos, end - pos);
    pos += skip;
  }
  *packet_count = uint8_t(packets);
  return out;
}
