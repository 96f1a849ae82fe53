// FLC frame records: the colour chunk of changed entries, the word- and
// byte-oriented line deltas, and the choice of the smallest pixel chunk.
// The byte delta wins where changes are short or fall between words (a
// moved block's edges, scattered pixels, dithered patterns), the word
// delta where they come in runs of equal pairs.
#include <algorithm>
#include <cstring>

#include "encoder/flc.h"
#include "encoder/scan.h"
#include "encoder/writefli.h"
#include "lib/peekpoke.h"

namespace {

constexpr int kFrameHead = 16;
constexpr int kChunkHead = 6;

inline bool word_eq(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1]; }

inline uint8_t* pad(uint8_t* start, uint8_t* end) {
  if ((end - start) & 1) *end++ = 0;
  return end;
}

void chunk_head(uint8_t* at, size_t size, int type) {
  put32(at, uint32_t(size));
  put16(at + 4, uint16_t(type));
}

// Consecutive words equal to the first, at most n.
inline int same_words(const uint8_t* p, int n) {
  int r = 1;
  while (r < n && word_eq(p, p + 2 * r)) ++r;
  return r;
}

// Packets for the changed words of a row on the grid of words at byte
// offsets o, o + 2, ... (words first .. nw-1 looked at). *at: the decoder's
// position after the packets written so far (a skip never goes back).
uint8_t* grid_packets(const uint8_t* a, const uint8_t* b, int o, int first, int nw, int* at, uint8_t* out,
                      int* packets) {
  int k = first;
  for (;;) {
    const int off = o + 2 * k;
    const int rem = 2 * (nw - k);
    const int d = scan::bcompare(a + off, b + off, rem);
    if (d >= rem) break;
    k += d / 2;
    const int x = o + 2 * k;
    int skip = x - *at;
    while (skip > 255) {  // an empty packet carries the rest of the skip
      *out++ = 254;
      *out++ = 0;
      ++*packets;
      skip -= 254;
    }
    *out++ = uint8_t(skip);
    const int room = std::min(nw - k, 127);
    const int r = same_words(b + x, room);
    if (r >= 2) {
      *out++ = uint8_t(-r);
      out[0] = b[x];
      out[1] = b[x + 1];
      out += 2;
      k += r;
    } else {
      // A literal, ended before two unchanged words (or one at the row's
      // end) and before a run of four.
      int n = 1;
      while (n < room) {
        const uint8_t* pa = a + x + 2 * n;
        const uint8_t* pb = b + x + 2 * n;
        if (word_eq(pa, pb) && (k + n + 1 >= nw || word_eq(pa + 2, pb + 2))) break;
        if (k + n + 2 < nw && word_eq(pb, pb + 2) && word_eq(pb, pb + 4)) break;
        ++n;
      }
      *out++ = uint8_t(n);
      std::memcpy(out, b + x, size_t(2 * n));
      out += 2 * n;
      k += n;
    }
    ++*packets;
    *at = o + 2 * k;
  }
  return out;
}

// One changed row: its packet count and packets; null when the row's
// changes cannot be covered by words inside the row.
uint8_t* delta_row(const uint8_t* a, const uint8_t* b, int w, uint8_t* out) {
  uint8_t* const count_at = out;
  uint8_t* const body = out + 2;
  int packets = 0, at = 0;
  uint8_t* p = body;
  if (!(w & 1)) {
    p = grid_packets(a, b, 0, 0, w / 2, &at, body, &packets);
  } else {
    // An odd row: words on the grid that leaves out an unchanged end byte;
    // with both end bytes changed, the last one goes with the word before
    // it, or the first one with the word after it.
    const int nw = (w - 1) / 2;
    const bool first = a[0] != b[0], last = a[w - 1] != b[w - 1];
    if (!last) {
      p = grid_packets(a, b, 0, 0, nw, &at, body, &packets);
    } else if (!first) {
      p = grid_packets(a, b, 1, 0, nw, &at, body, &packets);
    } else {
      if (w < 3) return nullptr;
      p = grid_packets(a, b, 0, 0, nw, &at, body, &packets);
      if (at <= w - 3) {
        int skip = w - 2 - at;
        while (skip > 255) {
          *p++ = 254;
          *p++ = 0;
          ++packets;
          skip -= 254;
        }
        *p++ = uint8_t(skip);
        *p++ = 1;
        p[0] = b[w - 2];
        p[1] = b[w - 1];
        p += 2;
        ++packets;
      } else if (a[2] == b[2]) {
        // The word at 0 rewrites byte 1 as it is now; the grid from byte 3.
        p = body;
        p[0] = 0;
        p[1] = 1;
        p[2] = b[0];
        p[3] = b[1];
        p += 4;
        packets = 1;
        at = 2;
        p = grid_packets(a, b, 1, 1, nw, &at, p, &packets);
      } else {
        return nullptr;
      }
    }
  }
  put16(count_at, uint16_t(packets));
  return p;
}

// Whether the run of r bytes at x costs less as a packet of its own than
// as r bytes of a literal. The run's packet is `base` bytes more than the
// literal's share of a header (1 at a packet's start, 3 inside a literal,
// which must end for it), and where changes go on after it a new packet's
// two header bytes, which a literal would have saved by taking along the
// one unchanged byte (g) between.
inline bool run_pays(const uint8_t* a, const uint8_t* b, int x, int r, int base, int w) {
  const int j = x + r;
  const int n = std::min(2, w - j);
  const int g = n > 0 ? scan::bcompare(a + j, b + j, n) : 0;
  if (g == n) return r > base;  // the row ends, or two unchanged bytes
  return r + g > base + 2;
}

// Byte-oriented packets for one changed row: a packet-count byte, then for
// each packet a skip byte and a count (literal bytes, or the negated
// length of a run of one byte). A single unchanged byte between changes
// goes into the literal around it; a literal
// ends before a run that costs less as a packet of its own (three bytes,
// and the next packet's header when changes go on after it); a run takes
// the unchanged bytes of its value after it. Skips longer than a byte holds go
// on by a literal of the one unchanged byte there. Null when the row would
// take more packets than its count byte holds.
uint8_t* byte_delta_row(const uint8_t* a, const uint8_t* b, int w, uint8_t* out) {
  uint8_t* const count_at = out++;
  int packets = 0, at = 0;
  for (;;) {
    const int x = at + scan::bcompare(a + at, b + at, w - at);
    if (x >= w) break;
    while (x - at > 255) {
      out[0] = 255;
      out[1] = 1;
      out[2] = b[at + 255];
      out += 3;
      at += 256;
      ++packets;
    }
    if (packets >= 255) return nullptr;
    *out++ = uint8_t(x - at);
    const int room = std::min(w - x, 127);
    const int r = scan::bsame(b + x, room);
    if (run_pays(a, b, x, r, 1, w)) {
      out[0] = uint8_t(-r);
      out[1] = b[x];
      out += 2;
      at = x + r;
    } else {
      int n = 1;
      while (n < room) {
        const int i = x + n;
        if (a[i] == b[i]) {
          // One unchanged byte costs less than ending here; two cost as
          // much, and ending leaves the next packet free to be a run.
          if (n + 1 >= room || i + 1 >= w || a[i + 1] == b[i + 1]) break;
          n += 1;
          continue;
        }
        if (i + 3 < w && b[i] == b[i + 1] && b[i] == b[i + 2] && b[i] == b[i + 3] &&
            run_pays(a, b, i, scan::bsame(b + i, std::min(w - i, 127)), 3, w))
          break;
        ++n;
      }
      *out++ = uint8_t(n);
      std::memcpy(out, b + x, size_t(n));
      out += n;
      at = x + n;
    }
    ++packets;
  }
  *count_at = uint8_t(packets);
  return out;
}

}  // namespace

size_t flc_frame_bound(int w, int h) {
  const size_t area = size_t(w) * size_t(h);
  const size_t brun = size_t(h) * (size_t(w) + size_t(w) / 127 + 2);
  return kFrameHead + kChunkHead + 2 + 256 * 5 + kChunkHead + std::max(area, brun) + 4 * size_t(w) + 64;
}

uint8_t* flc_colours(const uint8_t* prev, const uint8_t* cmap, uint8_t* out) {
  uint8_t* p = out + 2;
  int packets = 0;
  if (!prev) {
    p[0] = 0;
    p[1] = 0;  // 256 entries
    std::memcpy(p + 2, cmap, 768);
    p += 770;
    packets = 1;
  } else {
    int at = 0;
    for (int i = 0; i < 256;) {
      if (std::memcmp(prev + 3 * i, cmap + 3 * i, 3) == 0) {
        ++i;
        continue;
      }
      int j = i + 1;
      while (j < 256 && std::memcmp(prev + 3 * j, cmap + 3 * j, 3) != 0) ++j;
      *p++ = uint8_t(i - at);
      *p++ = uint8_t(j - i);  // 256 as 0
      std::memcpy(p, cmap + 3 * i, size_t(3 * (j - i)));
      p += 3 * (j - i);
      ++packets;
      at = i = j;
    }
  }
  put16(out, uint16_t(packets));
  return pad(out, p);
}

uint8_t* flc_delta(const uint8_t* prev, const uint8_t* cur, int w, int h, uint8_t* out, size_t limit) {
  uint8_t* p = out + 2;
  int lines = 0, skip = 0;
  const size_t bpr = size_t(w);
  // Rows held still are passed over eight at a time with one compare of
  // the block (the library's memcmp is the fastest block compare there is).
  constexpr int kRows = 8;
  for (int y = 0; y < h; y++) {
    const uint8_t* a = prev + bpr * size_t(y);
    const uint8_t* b = cur + bpr * size_t(y);
    if (y + kRows <= h && std::memcmp(a, b, bpr * kRows) == 0) {
      skip += kRows;
      y += kRows - 1;
      continue;
    }
    if (std::memcmp(a, b, bpr) == 0) {
      ++skip;
      continue;
    }
    if (skip) {
      put16(p, uint16_t(-skip));  // 0xC000 and above: lines skipped
      p += 2;
      skip = 0;
    }
    p = delta_row(a, b, w, p);
    if (!p || size_t(p - out) > limit) return nullptr;
    ++lines;
  }
  put16(out, uint16_t(lines));
  return pad(out, p);
}

uint8_t* flc_byte_delta(const uint8_t* prev, const uint8_t* cur, int w, int h, uint8_t* out, size_t limit) {
  const size_t bpr = size_t(w);
  int top = 0, bottom = h;
  constexpr int kRows = 8;
  while (top + kRows <= h && std::memcmp(prev + bpr * size_t(top), cur + bpr * size_t(top), bpr * kRows) == 0)
    top += kRows;
  while (top < h && std::memcmp(prev + bpr * size_t(top), cur + bpr * size_t(top), bpr) == 0) ++top;
  if (top == h) return nullptr;
  while (std::memcmp(prev + bpr * size_t(bottom - 1), cur + bpr * size_t(bottom - 1), bpr) == 0) --bottom;
  put16(out, uint16_t(top));
  put16(out + 2, uint16_t(bottom - top));
  uint8_t* p = out + 4;
  for (int y = top; y < bottom; y++) {
    const uint8_t* a = prev + bpr * size_t(y);
    const uint8_t* b = cur + bpr * size_t(y);
    if (std::memcmp(a, b, bpr) == 0) {
      *p++ = 0;
      continue;
    }
    p = byte_delta_row(a, b, w, p);
    if (!p || size_t(p - out) > limit) return nullptr;
  }
  return pad(out, p);
}

size_t flc_comp_frame(uint8_t* out, uint8_t* scratch, const uint8_t* prev, const uint8_t* prev_cmap,
                      const uint8_t* cur, const uint8_t* cmap, int w, int h) {
  std::memset(out, 0, kFrameHead);
  int chunks = 0;
  uint8_t* chunk = out + kFrameHead;
  uint8_t* end = flc_colours(prev ? prev_cmap : nullptr, cmap, chunk + kChunkHead);
  if (end - chunk > kChunkHead + 2) {
    chunk_head(chunk, size_t(end - chunk), FLC_CK_COLOR_256);
    ++chunks;
    chunk = end;
  }

  const size_t area = size_t(w) * size_t(h);
  uint8_t* const data = chunk + kChunkHead;
  const bool still = prev && std::memcmp(prev, cur, area) == 0;
  const bool black = !still && cur[0] == 0 && size_t(scan::bsame(cur, int(area))) == area;
  if (still) {
    // Where the frame would hold no chunk at all, a delta of no lines:
    // GStreamer's decoder shows no frame for a record without chunks, and
    // Pillow takes no chunk of fewer than ten bytes.
    end = chunk;
    if (chunks == 0) {
      chunk_head(chunk, kChunkHead + 4, FLC_CK_DELTA);
      std::memset(data, 0, 4);
      end = data + 4;
      ++chunks;
    }
  } else if (black) {
    // Four bytes of nothing after it: Pillow takes no chunk of fewer than
    // ten bytes.
    chunk_head(chunk, kChunkHead + 4, FLC_CK_BLACK);
    std::memset(data, 0, 4);
    end = data + 4;
    ++chunks;
  } else {
    // Raw copies are not written: GStreamer's decoder shows them wrong, and
    // FFmpeg's leaves them alone at widths that are not a multiple of 4;
    // byte runs are never longer than a copy by more than one byte in 127
    // and two a line.
    const size_t brun_cap = size_t(h) * (size_t(w) + size_t(w) / 127 + 2);
    // Each candidate goes into whichever of data and scratch does not hold
    // the best so far.
    size_t best = brun_cap + 2;
    int kind = 0;
    uint8_t* best_at = nullptr;
    auto other = [&] { return best_at == data ? scratch : data; };
    auto take = [&](uint8_t* at, uint8_t* e, int k) {
      if (e && (!best_at || size_t(e - at) < best)) {
        best = size_t(e - at);
        best_at = at;
        kind = k;
      }
    };
    if (prev) {
      uint8_t* at = other();
      take(at, flc_delta(prev, cur, w, h, at, best), FLC_CK_DELTA);
      at = other();
      take(at, flc_byte_delta(prev, cur, w, h, at, best_at ? best - 1 : best), FLC_CK_BYTE_DELTA);
    }
    // No byte-run picture is shorter than a byte and a packet a line.
    const size_t brun_floor = size_t(h) * (1 + 2 * ((size_t(w) + 126) / 127));
    if (!best_at || best > brun_floor) {
      uint8_t* const at = other();
      uint8_t* q = at;
      for (int y = 0; y < h; y++) q = brun_comp_line(cur + size_t(w) * size_t(y), q, w);
      take(at, pad(at, q), FLC_CK_BYTE_RUN);
    }
    if (best_at != data) std::memcpy(data, best_at, best);
    chunk_head(chunk, kChunkHead + best, kind);
    end = data + best;
    ++chunks;
  }
  put32(out, uint32_t(end - out));
  put16(out + 4, 0xF1FA);
  put16(out + 6, uint16_t(chunks));
  return size_t(end - out);
}
