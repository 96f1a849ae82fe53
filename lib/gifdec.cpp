// The GIF records and the LZW decoder shared by the player and the
// converter.
#include "lib/gifdec.h"

#include <cstring>

#include "lib/peekpoke.h"

namespace {

enum { LZW_TABLE = 4096, MAX_BITS = 12 };

int memory_getc(void* self) {
  GIF_MEMORY* m = static_cast<GIF_MEMORY*>(self);
  if (m->p >= m->end) return -1;
  return *m->p++;
}

int memory_read(void* self, uint8_t* buffer, int n) {
  GIF_MEMORY* m = static_cast<GIF_MEMORY*>(self);
  if (n <= 0) return 0;
  size_t left = size_t(m->end - m->p);
  size_t take = size_t(n) < left ? size_t(n) : left;
  std::memcpy(buffer, m->p, take);
  m->p += take;
  return int(take);
}

}  // namespace

GIF_SOURCE gif_memory_source(GIF_MEMORY* memory) { return GIF_SOURCE{memory_getc, memory_read, memory}; }

GIF_SCREEN gif_screen(const uint8_t* header) {
  GIF_SCREEN s;
  s.width = get16(header + 6);
  s.height = get16(header + 8);
  s.global_table = (header[10] & 0x80) != 0;
  s.table_size = 2 << (header[10] & 7);
  s.background = header[11];
  return s;
}

GIF_IMAGE gif_image(const uint8_t* descriptor) {
  GIF_IMAGE m;
  m.left = get16(descriptor);
  m.top = get16(descriptor + 2);
  m.width = get16(descriptor + 4);
  m.height = get16(descriptor + 6);
  m.local_table = (descriptor[8] & 0x80) != 0;
  m.interlaced = (descriptor[8] & 0x40) != 0;
  m.table_size = 2 << (descriptor[8] & 7);
  return m;
}

bool gif_control(const uint8_t* block, int length, GIF_CONTROL* control) {
  if (length < 4) return false;
  control->disposal = (block[0] >> 2) & 7;
  control->transparent = (block[0] & 1) != 0;
  control->delay = get16(block + 1);
  control->transparent_index = block[3];
  return true;
}

bool gif_skip_sub_blocks(const GIF_SOURCE& source) {
  for (;;) {
    int len = source.getc(source.self);
    if (len < 0) return false;
    if (len == 0) return true;
    for (int i = 0; i < len; i++)
      if (source.getc(source.self) < 0) return false;
  }
}

namespace {

// The image data as one stream of bytes: sub-blocks are gathered in bulk
// into a buffer, with their length bytes left out, so that the code reader
// can take eight bytes at a time. A sub-block of length 0, the end of the
// file or a read error ends the stream; bytes of a sub-block cut short are
// not used. Nothing past that point is read.
struct LZW_DATA {
  const GIF_SOURCE* source;
  uint8_t* buf;       // DATA_BYTES + 8 bytes
  const uint8_t* p;   // next unread byte
  const uint8_t* end; // end of the gathered bytes
  bool ended;         // no more sub-blocks to gather
  bool terminated;    // the closing sub-block of length 0 was read
};

enum { DATA_BYTES = 4096, LINE_SLACK = LZW_TABLE + 16 };  // a string is at most 4096 pixels

// Moves what is left to the front and gathers sub-blocks while a whole one
// fits.
void gather(LZW_DATA& d) {
  size_t left = size_t(d.end - d.p);
  std::memmove(d.buf, d.p, left);
  uint8_t* at = d.buf + left;
  while (!d.ended && size_t(d.buf + DATA_BYTES - at) >= 255) {
    int n = d.source->getc(d.source->self);
    if (n <= 0 || d.source->read(d.source->self, at, n) != n) {
      d.ended = true;
      d.terminated = n == 0;
      break;
    }
    at += n;
  }
  d.p = d.buf;
  d.end = at;
}

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

// The string table. An entry packs its prefix code (bits 0-11), its last
// pixel (12-19) and its length less one (20-31); beside it, where in the
// picture buffer the string was written whole. Every new string is the
// string before it and one pixel more, and the two lie next to each other
// in the decoded picture, so a string is copied from there in blocks of 16
// bytes. Only where no copy is at hand (the picture buffer was started
// again) is it walked back along its prefixes, written from its end
// straight into place.
inline uint32_t entry(unsigned prefix, unsigned last, unsigned length) {
  return uint32_t(prefix) | uint32_t(last) << 12 | uint32_t(length - 1) << 20;
}
inline unsigned entry_length(uint32_t e) { return (e >> 20) + 1; }

void put_string(const uint32_t* table, unsigned code, unsigned n, uint8_t* out) {
  uint8_t* q = out + n;
  do {
    uint32_t e = table[code];
    *--q = uint8_t(e >> 12);
    code = e & 0xFFF;
  } while (q > out);
}

// Copies n bytes from an earlier place of the buffer, 16 at a time: up to
// 15 bytes past out + n are written, and as many past from + n read, all
// within the buffer's slack; bytes beyond `out` are not yet final and are
// written again by later strings.
// The source may end fewer than 16 bytes before `out`: each block is
// loaded whole before it is stored, and the bytes it needs lie before out.
inline void copy_string(uint8_t* out, const uint8_t* from, unsigned n) {
  unsigned i = 0;
  do {
    uint8_t block[16];
    std::memcpy(block, from + i, 16);
    std::memcpy(out + i, block, 16);
    i += 16;
  } while (i < n);
}

enum : uint32_t {
  ROOTS = 2064,         // the pixel of each root code (up to 2^11 + 2 of them), for copying
  PICTURE = ROOTS + 16  // where the picture starts in the buffer
};

// The decoder's state. The loop keeps the busy part in locals, and hands
// it over to the rarer steps below through this record.
struct LZW {
  LZW_DATA data;
  uint64_t bits;  // codes not yet taken, least significant bit first
  int nbits;
  int s;                 // the initial code size
  int size;              // the current code size
  unsigned top;          // the slot limit of the current code size
  unsigned slot;         // the next free slot
  unsigned oc;           // the old code
  uint32_t* table;       // LZW_TABLE entries, then as many places
  uint8_t* buf;          // the roots' pixels, then the picture
  size_t width, picture_end, filled, line_start, stop;
  uint32_t prev;         // where the string of the old code starts
  bool copying;          // strings are copied from their places
  bool whole;            // the sink wants no more lines
  GIF_LINE_SINK sink;
  void* sink_self;
};

// Makes at least `size` bits ready, gathering more sub-blocks when the
// bytes run short; false when the data ends first.
bool refill_slow(LZW& z, int size) {
  LZW_DATA& d = z.data;
  if (d.end - d.p < 8 && !d.ended) gather(d);
  if (d.end - d.p >= 8) {
    z.bits |= load64(d.p) << z.nbits;
    d.p += (63 - z.nbits) >> 3;
    z.nbits |= 56;
    return true;
  }
  while (z.nbits <= 56 && d.p < d.end) {
    z.bits |= uint64_t(*d.p++) << z.nbits;
    z.nbits += 8;
  }
  return z.nbits >= size;
}

// Hands over the whole lines. Each string starts at or before picture_end,
// so that it and a copy's overshoot fit in the buffer: past it, the line
// begun moves to the front, and from then on strings are walked (their
// places are gone). `stop` is where the next line is complete or the
// buffer must start again, whichever comes first.
int put_lines(LZW& z) {
  while (z.filled - z.line_start >= z.width) {
    if (!z.whole) {
      int r = z.sink(z.sink_self, z.buf + z.line_start, int(z.width));
      if (r < 0) return r;
      if (r == GIF_LINES_WHOLE) z.whole = true;
    }
    z.line_start += z.width;
  }
  if (z.filled > z.picture_end) {
    std::memmove(z.buf + PICTURE, z.buf + z.line_start, z.filled - z.line_start);
    z.filled -= z.line_start - PICTURE;
    z.line_start = PICTURE;
    z.copying = false;
  }
  z.stop = z.line_start + z.width;
  if (z.stop > z.picture_end + 1) z.stop = z.picture_end + 1;
  return 0;
}

enum { DONE = 0, WALK_ON = 1, PICTURE_WHOLE = 2 };

// Once the picture is whole, the codes left are only read up to the end
// code, with the table's growth followed (it sets the code size) but no
// string written: the outcome, DONE or -1 when the data ends first, is the
// one decoding them would have, without the cost of strings nobody sees.
int skip_codes(LZW& z) {
  const unsigned clear = 1u << z.s, ending = clear + 1;
  bool cleared = false;  // the code after a clear code defines no entry
  for (;;) {
    if (z.nbits < z.size && !refill_slow(z, z.size)) return -1;
    const unsigned c = unsigned(z.bits) & ((1u << z.size) - 1);
    z.bits >>= z.size;
    z.nbits -= z.size;
    if (c == ending) return DONE;
    if (c == clear) {
      z.size = z.s + 1;
      z.top = 1u << z.size;
      z.slot = clear + 2;
      cleared = true;
      continue;
    }
    if (!cleared && z.slot < z.top) z.slot++;
    cleared = false;
    if (z.slot >= z.top && z.size < MAX_BITS) {
      z.top <<= 1;
      z.size++;
    }
  }
}

// Decodes up to the end code (DONE), up to the last row of the picture
// (PICTURE_WHOLE), or, when copying, up to the point where the picture
// buffer starts again (WALK_ON); -1 when the data ends first, or
// the sink's result when it is negative.
template <bool COPY>
int decode(LZW& z) {
  const int s = z.s;
  const unsigned clear = 1u << s, ending = clear + 1, newcodes = clear + 2;
  // Kept in registers: what every code changes. The slot limit, the end of
  // the gathered bytes and the next stop are read where they are.
  uint32_t* const table = z.table;
  uint32_t* const where = z.table + LZW_TABLE;
  uint8_t* const buf = z.buf;
  int size = z.size;
  unsigned mask = (1u << size) - 1;
  unsigned slot = z.slot, oc = z.oc;
  uint32_t prev = z.prev;
  size_t filled = z.filled;
  uint64_t bits = z.bits;
  int nbits = z.nbits;
  const uint8_t* p = z.data.p;

  // The rarer steps take the locals over and give them back.
  auto save = [&]() {
    z.bits = bits, z.nbits = nbits, z.data.p = p, z.filled = filled, z.prev = prev;
    z.size = size, z.slot = slot, z.oc = oc;
  };
  auto load = [&]() {
    bits = z.bits, nbits = z.nbits, p = z.data.p, filled = z.filled, prev = z.prev;
  };
  auto refill = [&](int n) {
    if (nbits >= n) return true;
    if (z.data.end - p >= 8) {
      bits |= load64(p) << nbits;
      p += (63 - nbits) >> 3;
      nbits |= 56;
      return true;
    }
    save();
    bool ok = refill_slow(z, n);
    load();
    return ok;
  };
  auto take = [&]() {
    unsigned c = unsigned(bits) & mask;
    bits >>= size;
    nbits -= size;
    return c;
  };
  // Writes the string of `code`, n pixels, at out; its first pixel.
  auto put = [&](unsigned code, unsigned n, uint8_t* out) {
    if (COPY) {
      const uint8_t* from = buf + where[code];
      copy_string(out, from, n);
      return *from;
    }
    put_string(table, code, n, out);
    return out[0];
  };

  for (;;) {
    if (!refill(size)) return -1;
    unsigned c = take();
    uint8_t* out = buf + filled;
    if (c < slot && c - clear >= 2) {
      // A code in the table: its string, then a new entry of the old
      // code's string and this string's first pixel.
      const unsigned n = entry_length(table[c]);
      const uint8_t first = put(c, n, out);
      if (slot < z.top) {
        table[slot] = entry(oc, first, entry_length(table[oc]) + 1);
        where[slot] = prev;
        slot++;
        oc = c;
      }
      prev = uint32_t(filled);
      filled += n;
    } else if (c == clear) {
      size = s + 1;
      mask = (1u << size) - 1;
      z.top = 1u << size;
      slot = newcodes;
      do {
        if (!refill(size)) return -1;
        c = take();
      } while (c == clear);
      if (c == ending) break;
      if (c >= slot) c = 0;
      oc = c;
      *out = uint8_t(c);
      prev = uint32_t(filled);
      filled++;
    } else if (c == ending) {
      break;
    } else {
      // A code not yet in the table (the one being defined, or, in damaged
      // data, one beyond it): the old code's string and its own first
      // pixel. It becomes the old code as the entry it now names, so every
      // entry's prefix is an entry made since the last clear code and no
      // chain can loop.
      const unsigned n = entry_length(table[oc]);
      const uint8_t first = put(oc, n, out);
      out[n] = first;
      if (slot < z.top) {
        table[slot] = entry(oc, first, n + 1);
        where[slot] = prev;
        oc = slot++;
      }
      prev = uint32_t(filled);
      filled += n + 1;
    }
    if (slot >= z.top && size < MAX_BITS) {
      z.top <<= 1;
      size++;
      mask = z.top - 1;
    }
    if (filled >= z.stop) {
      save();
      int r = put_lines(z);
      if (r < 0) return r;
      if (z.whole) return PICTURE_WHOLE;
      if (COPY && !z.copying) return WALK_ON;
      load();
    }
  }
  save();
  return DONE;
}

}  // namespace

size_t gif_lzw_table_bytes() { return 2 * LZW_TABLE * sizeof(uint32_t) + DATA_BYTES + 8; }

// The picture buffer: the roots' pixels, room for 200 lines (strings are
// copied from there), the longest string and a 16-byte copy past its end.
size_t gif_lzw_buffer_bytes(int width) {
  if (width <= 0) width = 1;
  return PICTURE + size_t(width) * 200 + LINE_SLACK + 32;
}

int gif_interlace_row(GIF_INTERLACE* interlace, int height) {
  static const int step[4] = {8, 8, 4, 2};
  static const int restart[4] = {4, 2, 1, 0};
  const int row = interlace->row;
  interlace->row += step[interlace->pass & 3];
  if (interlace->row >= height && interlace->pass < 3) {
    interlace->row = restart[interlace->pass];
    interlace->pass++;
  }
  return row;
}

int gif_lzw_decode(const GIF_SOURCE& source, int width, uint8_t* tables, uint8_t* buf,
                   GIF_LINE_SINK sink, void* sink_self, bool* terminated, int largest_code_size) {
  if (terminated) *terminated = false;
  if (width <= 0) width = 1;
  const size_t table_bytes = 2 * LZW_TABLE * sizeof(uint32_t);
  const size_t picture_end = PICTURE + size_t(width) * 200;

  int s = source.getc(source.self);
  if (s < 0) return s;
  if (largest_code_size > GIF_CODE_SIZE_MOST) largest_code_size = GIF_CODE_SIZE_MOST;
  if (s < 2 || s > largest_code_size) return -20;

  LZW z{};
  z.data = LZW_DATA{&source, tables + table_bytes, nullptr, nullptr, false, false};
  z.data.p = z.data.end = z.data.buf;
  z.s = s;
  z.size = s + 1;
  z.top = 1u << z.size;
  z.slot = (1u << s) + 2;
  z.table = reinterpret_cast<uint32_t*>(tables);
  z.buf = buf;
  z.width = size_t(width);
  z.picture_end = picture_end;
  z.filled = z.line_start = PICTURE;
  z.stop = PICTURE + z.width;
  z.copying = true;
  z.whole = false;
  z.sink = sink;
  z.sink_self = sink_self;
  uint32_t* where = z.table + LZW_TABLE;
  for (unsigned r = 0; r < z.slot; r++) {
    z.table[r] = entry(0, r & 0xFF, 1);
    where[r] = r;
    buf[r] = uint8_t(r);
  }
  // Before any clear code the old code is 0, as the tables are: its string
  // is taken to lie just before the picture, so that the entry it begins
  // lies in the buffer too.
  z.oc = 0;
  buf[PICTURE - 1] = 0;
  z.prev = PICTURE - 1;

  int r = decode<true>(z);
  if (r == WALK_ON) r = decode<false>(z);
  if (r == PICTURE_WHOLE) r = skip_codes(z);
  if (terminated) *terminated = z.data.terminated;
  if (r < 0) return r;
  // At the end code: the lines completed, then the one begun.
  r = put_lines(z);
  if (r < 0) return r;
  if (z.filled > z.line_start && !z.whole) {
    r = sink(sink_self, buf + z.line_start, int(z.filled - z.line_start));
    if (r < 0) return r;
  }
  return 0;
}
