/*
 * Encodes whole 8-bit pictures into FLC chunk payloads and assembles them into frame records and a
 * file, held in memory until it is written out. In an animation each picture is drawn, encoded
 * alone or against the one before it, and collected as a frame; the frames then become records
 * that follow a 128-byte header. Sizes, line counts and offsets are known only after the data, so
 * zeros are put down first and patched later. Multi-byte fields are little-endian.
 */
#include "tools/writers/flcwriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void w16(FlcBytes& o, unsigned v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void w32(FlcBytes& o, uint32_t v) {
  w16(o, v & 0xFFFF);
  w16(o, v >> 16);
}

}  // namespace

void flc_set16(FlcBytes& o, size_t at, unsigned v) {
  o[at] = uint8_t(v);
  o[at + 1] = uint8_t(v >> 8);
}
void flc_set32(FlcBytes& o, size_t at, uint32_t v) {
  flc_set16(o, at, v & 0xFFFF);
  flc_set16(o, at + 2, v >> 16);
}

namespace {

// Length of the run of equal bytes at p (at most max).
int run_at(const uint8_t* p, int left, int max) {
  // The count starts at 1, so the caller must have at least one byte left at p.
  int n = 1;
  while (n < left && n < max && p[n] == p[0]) n++;
  return n;
}

// One line of byte-oriented delta packets (skip byte, count byte:
// positive = literal bytes, negative = a run). Returns the packet count.
int lc_line(const uint8_t* b, const uint8_t* a, int w, FlcBytes& o) {
  // pos is the column a reader has reached after the last packet, and x is the column being
  // examined. Their difference is the next skip.
  int packets = 0, pos = 0;
  int x = 0;
  for (;;) {
    while (x < w && a[x] == b[x]) x++;
    if (x >= w) break;
    int skip = x - pos;
    // The skip field is one byte, so longer gaps are split with empty packets: a gap of 600
    // becomes 255, 255 and then 90 on the real packet. Each filler counts as a packet.
    while (skip > 255) {
      o.push_back(255);
      o.push_back(0);
      packets++;
      skip -= 255;
      pos += 255;
    }
    o.push_back(uint8_t(skip));
    // The cap of 127 keeps the count within a signed byte. The run looks only at the new row, so
    // it may also cover pixels that did not change.
    const int r = run_at(a + x, w - x, 127);
    if (r >= 3) {
      o.push_back(uint8_t(-r));
      o.push_back(a[x]);
      x += r;
    } else {
      // Literal bytes up to two unchanged ones in a row or a run of three.
      int n = 0;
      while (x + n < w && n < 127) {
        // A single unchanged byte stays in the literal, as a new packet would cost two bytes of
        // its own. The byte at x is known to differ, so n reaches at least 1 and the outer loop
        // always advances.
        if (x + n + 1 < w && a[x + n] == b[x + n] && a[x + n + 1] == b[x + n + 1]) break;
        if (n > 0 && run_at(a + x + n, w - x - n, 3) >= 3) break;
        n++;
      }
      o.push_back(uint8_t(n));
      o.insert(o.end(), a + x, a + x + n);
      x += n;
    }
    pos = x;
    packets++;
  }
  return packets;
}

}  // namespace

// One packet: its count, the colours skipped, the colours given (256 is
// written as 0), then theirs. Made at its whole size at once rather than
// grown, so the colours are one copy into place.
FlcBytes flc_colours(const uint8_t* cmap, int first, int end) {
  // Entries 16 to 48 give 32 colours, 96 bytes and a payload of 100. end must be greater than
  // first, because an empty range would also store count 0, which means 256.
  const size_t bytes = size_t(end - first) * 3;
  FlcBytes o(4 + bytes);
  flc_set16(o, 0, 1);
  o[2] = uint8_t(first);
  o[3] = uint8_t(end - first);
  std::copy_n(cmap + size_t(first) * 3, bytes, o.begin() + 4);
  return o;
}

FlcBytes flc_copy(const uint8_t* pixels, int w, int h) { return FlcBytes(pixels, pixels + size_t(w) * h); }

FlcBytes flc_byte_run(const uint8_t* pixels, int w, int h) {
  FlcBytes o;
  for (int y = 0; y < h; y++) {
    const uint8_t* row = pixels + size_t(y) * w;
    // Each row starts with its packet count, held as a placeholder until the row is done. Packets
    // never cross into the next row.
    const size_t count_at = o.size();
    o.push_back(0);
    int packets = 0;
    for (int x = 0; x < w;) {
      const int r = run_at(row + x, w - x, 127);
      if (r >= 3) {
        // The signs are the reverse of the delta packets: here a positive count is a run and a
        // negative one is literal bytes.
        o.push_back(uint8_t(r));
        o.push_back(row[x]);
        x += r;
      } else {
        int n = 0;
        while (x + n < w && n < 127 && (n == 0 || run_at(row + x + n, w - x - n, 3) < 3)) n++;
        o.push_back(uint8_t(-n));
        o.insert(o.end(), row + x, row + x + n);
        x += n;
      }
      packets++;
    }
    o[count_at] = uint8_t(packets);  // wraps on rows of many packets, as readers expect
  }
  return o;
}

FlcBytes flc_delta_fli(const uint8_t* before, const uint8_t* after, int w, int h) {
  int first = 0, last = h - 1;
  auto same = [&](int y) { return std::memcmp(before + size_t(y) * w, after + size_t(y) * w, size_t(w)) == 0; };
  while (first < h && same(first)) first++;
  while (last >= first && same(last)) last--;
  FlcBytes o;
  if (first >= h) {
    w16(o, 0);
    w16(o, 0);
    return o;
  }
  w16(o, unsigned(first));
  w16(o, unsigned(last - first + 1));
  for (int y = first; y <= last; y++) {
    const uint8_t* b = before + size_t(y) * w;
    const uint8_t* a = after + size_t(y) * w;
    FlcBytes line;
    int packets = lc_line(b, a, w, line);
    if (packets > 255) {
      // Too many packets for the count byte: the changed span as literals.
      line.clear();
      packets = 0;
      // Both searches stop inside the row, since a row that produced packets has at least one
      // changed pixel.
      int x0 = 0, x1 = w - 1;
      while (a[x0] == b[x0]) x0++;
      while (a[x1] == b[x1]) x1--;
      int pos = 0, skip = x0;
      while (skip > 255) {
        line.push_back(255);
        line.push_back(0);
        packets++;
        skip -= 255;
        pos += 255;
      }
      for (int x = x0; x <= x1; x += 127) {
        const int n = x1 + 1 - x < 127 ? x1 + 1 - x : 127;
        // Only the first literal carries the rest of the skip; the others continue where the last
        // ended. With x0 = 300, a filler of 255 goes first and this byte is 45.
        line.push_back(uint8_t(x == x0 ? x0 - pos : 0));
        line.push_back(uint8_t(n));
        line.insert(line.end(), a + x, a + x + n);
        packets++;
      }
    }
    o.push_back(uint8_t(packets));
    o.insert(o.end(), line.begin(), line.end());
  }
  return o;
}

FlcBytes flc_delta_flc(const uint8_t* before, const uint8_t* after, int w, int h) {
  FlcBytes o;
  w16(o, 0);  // the line count, set at the end
  // Packets cover whole words only; on an odd width the last pixel is left to its own opcode.
  const int even = w & ~1;
  unsigned lines = 0;
  int skipped = 0;
  for (int y = 0; y < h; y++) {
    const uint8_t* b = before + size_t(y) * w;
    const uint8_t* a = after + size_t(y) * w;
    const bool words_changed = std::memcmp(a, b, size_t(even)) != 0;
    const bool last_changed = (w & 1) && a[w - 1] != b[w - 1];
    if (!words_changed && !last_changed) {
      skipped++;
      continue;
    }
    // Skipped rows are written only once a changed row follows, so unchanged rows at the bottom
    // leave nothing. The opcode is the negated count: 3 rows give 0xFFFD. At 16384 it is 0xC000,
    // the lowest value with both top bits set; a larger count would run into the last-pixel
    // opcode.
    while (skipped > 0) {
      const int n = skipped > 16384 ? 16384 : skipped;
      w16(o, 0x10000u - unsigned(n));
      skipped -= n;
    }
    if (last_changed) w16(o, 0x8000u | a[w - 1]);
    FlcBytes line;
    unsigned packets = 0;
    int pos = 0, x = 0;
    auto word_same = [&](int at) { return a[at] == b[at] && a[at + 1] == b[at + 1]; };
    for (;;) {
      while (x < even && word_same(x)) x += 2;
      if (x >= even) break;
      int skip = x - pos;
      // The limit is 254, not 255, to keep every skip even and so on a word boundary: 300 becomes
      // 254 and 46.
      while (skip > 254) {
        line.push_back(254);
        line.push_back(0);
        packets++;
        skip -= 254;
      }
      line.push_back(uint8_t(skip));
      // A run of equal words, or literal words.
      int r = 1;
      while (x + 2 * r < even && r < 127 && a[x + 2 * r] == a[x] && a[x + 2 * r + 1] == a[x + 1]) r++;
      // Two equal words already pay, taking two data bytes instead of four. The count is in words,
      // not bytes.
      if (r >= 2) {
        line.push_back(uint8_t(-r));
        line.push_back(a[x]);
        line.push_back(a[x + 1]);
        x += 2 * r;
      } else {
        // Literals end at the first unchanged word, not at a run, so equal words later in a
        // changed stretch stay literal.
        int n = 0;
        while (x + 2 * n < even && n < 127 && !(n > 0 && word_same(x + 2 * n))) n++;
        line.push_back(uint8_t(n));
        line.insert(line.end(), a + x, a + x + 2 * n);
        x += 2 * n;
      }
      pos = x;
      packets++;
    }
    // Written even when it is 0, as happens when only the odd last pixel changed; this word closes
    // the row's opcodes.
    w16(o, packets);
    o.insert(o.end(), line.begin(), line.end());
    // Counts only the rows that carry packets, not the skipped ones.
    lines++;
  }
  flc_set16(o, 0, lines);
  return o;
}

FlcBytes flc_pstamp(int w, int h) {
  // A thumbnail's header and a byte-run chunk of it, as writers leave them
  // (at most 100 x 63, never larger than the picture): readers of the
  // animation skip the whole chunk.
  const int tw = w < 100 ? w : 100, th = h < 63 ? h : 63;
  FlcBytes o;
  w16(o, unsigned(th));
  w16(o, unsigned(tw));
  w16(o, 1);
  FlcBytes pic(size_t(tw) * th, 7);
  FlcBytes run = flc_byte_run(pic.data(), tw, th);
  // The size includes the inner chunk's own 6-byte header. For a 320 x 200 picture the thumbnail
  // is 100 x 63, each row is one 3-byte run, and the field holds 6 + 189 = 195.
  w32(o, uint32_t(6 + run.size()));
  w16(o, 15);
  o.insert(o.end(), run.begin(), run.end());
  return o;
}

std::vector<FlcBytes> flc_records(const std::vector<FlcFrame>& frames) {
  std::vector<FlcBytes> out;
  for (const FlcFrame& f : frames) {
    FlcBytes r;
    w32(r, 0);
    w16(r, 0xF1FA);
    w16(r, unsigned(f.size()));
    r.resize(16, 0);
    for (const FlcChunk& c : f) {
      // Chunks are padded to an even length and the size field includes the pad: a payload of 201
      // bytes is stored as 202 with size 208.
      const size_t padded = (c.payload.size() + 1) & ~size_t(1);
      w32(r, uint32_t(6 + padded));
      w16(r, c.type);
      r.insert(r.end(), c.payload.begin(), c.payload.end());
      r.resize(r.size() + padded - c.payload.size(), 0);
    }
    flc_set32(r, 0, uint32_t(r.size()));
    out.push_back(r);
  }
  return out;
}

FlcBytes flc_file(const FlcLayout& layout, const std::vector<FlcFrame>& frames) {
  FlcBytes o(128, 0);
  flc_set16(o, 4, 0xAF12);
  // The ring frame is left out of the count but its record is still written below.
  const size_t counted = layout.ring && !frames.empty() ? frames.size() - 1 : frames.size();
  flc_set16(o, 6, unsigned(counted));
  flc_set16(o, 8, unsigned(layout.w));
  flc_set16(o, 10, unsigned(layout.h));
  flc_set16(o, 12, 8);
  flc_set16(o, 14, 3);
  flc_set32(o, 16, layout.speed_ms);
  flc_set16(o, 38, 1);  // aspect ratio 1:1 (x and y)
  flc_set16(o, 40, 1);
  if (layout.prefix) {
    FlcBytes p;
    w32(p, 16);
    w16(p, 0xF100);
    p.resize(16, 0);
    o.insert(o.end(), p.begin(), p.end());
  }
  std::vector<FlcBytes> records = flc_records(frames);
  for (size_t k = 0; k < records.size(); k++) {
    // Taken just before the record is appended, so it allows for a prefix: 144 with one, 128
    // without.
    if (k == 0 && layout.offsets) flc_set32(o, 80, uint32_t(o.size()));
    if (k == 1 && layout.junk_record) {
      FlcBytes j;
      w32(j, 22);
      w16(j, 0x00F5);
      j.resize(22, 0x55);
      o.insert(o.end(), j.begin(), j.end());
    }
    // Must come after the junk record is added, so that the offset points at the second frame
    // itself.
    if (k == 1 && layout.offsets) flc_set32(o, 84, uint32_t(o.size()));
    o.insert(o.end(), records[k].begin(), records[k].end());
  }
  flc_set32(o, 0, uint32_t(o.size()));
  return o;
}

bool flc_write(const std::string& path, const FlcBytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and a failed close counts as failure because
  // buffered data may be written only then.
  return std::fclose(f) == 0 && ok;
}

FlcBytes flc_animation(const FlcLayout& layout, int count, const std::vector<int>& kinds,
                       void (*picture)(int k, int w, int h, uint8_t* pixels), const uint8_t* cmap8) {
  const int w = layout.w, h = layout.h;
  const size_t n = size_t(w) * h;
  // before starts all zero, so a delta in the first frame would be measured against a black
  // picture.
  FlcBytes before(n, 0), now(n), first(n);
  std::vector<FlcFrame> frames;
  uint8_t cmap6[768];
  for (int i = 0; i < 768; i++) cmap6[i] = uint8_t(cmap8[i] >> 2);
  for (int k = 0; k <= count; k++) {
    const bool ring = k == count;
    if (ring && !layout.ring) break;
    if (ring)
      now = first;
    else
      picture(k, w, h, now.data());
    // kinds is used in rotation and must not be empty.
    int kind = kinds[size_t(k) % kinds.size()];
    // A black ring frame would not lead back to the first picture, so a delta takes its place.
    if (ring && kind == FLCW_BLACK) kind = FLCW_DELTA_FLC;
    FlcFrame f;
    if (k == 0) f.push_back({FLCW_PSTAMP, flc_pstamp(w, h)});
    if (k == 0) f.push_back({FLCW_COLOR_256, flc_colours(cmap8)});
    if (k == 1) f.push_back({FLCW_COLOR_64, flc_colours(cmap6, 16, 48)});
    if (kind == FLCW_DELTA_FLC)
      f.push_back({FLCW_DELTA_FLC, flc_delta_flc(before.data(), now.data(), w, h)});
    else if (kind == FLCW_DELTA_FLI)
      f.push_back({FLCW_DELTA_FLI, flc_delta_fli(before.data(), now.data(), w, h)});
    else if (kind == FLCW_BYTE_RUN)
      f.push_back({FLCW_BYTE_RUN, flc_byte_run(now.data(), w, h)});
    else if (kind == FLCW_BLACK) {
      // now must match what the reader will show, or the next delta would be taken against a
      // picture that never appeared.
      std::fill(now.begin(), now.end(), 0);
      f.push_back({FLCW_BLACK, {}});
    } else
      f.push_back({FLCW_COPY, flc_copy(now.data(), w, h)});
    // Saved after encoding, so a black first frame is remembered as black and the ring returns to
    // it.
    if (k == 0) first = now;
    before = now;
    frames.push_back(f);
  }
  return flc_file(layout, frames);
}
