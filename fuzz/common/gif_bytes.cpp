/*
 * Builds a whole GIF89a file in memory from a recipe: header, colour table, optional extensions,
 * one 320 x 200 image and the trailer. gif_bytes draws the pixels, reorders their rows when
 * interlaced, and hands them to lzw, which packs its codes through BIT_OUT and cuts the result
 * into sub-blocks. The noise starts from a fixed number, so one recipe always gives the same
 * bytes.
 */
#include "fuzz/common/gif_bytes.h"

#include <cstddef>
#include <map>

namespace {

using Bytes = std::vector<uint8_t>;

// Packs codes lowest bit first. At most 7 bits wait between calls, so a 12-bit code makes 19 and
// fits acc. flush pads the last byte with zero bits.
struct BIT_OUT {
  Bytes data;
  uint32_t acc = 0;
  int n = 0;
  void put(int code, int size) {
    acc |= uint32_t(code) << n;
    n += size;
    while (n >= 8) {
      data.push_back(uint8_t(acc));
      acc >>= 8;
      n -= 8;
    }
  }
  void flush() {
    if (n > 0) data.push_back(uint8_t(acc));
    acc = 0;
    n = 0;
  }
};

// pixels must not be empty, since the first one starts the prefix.
Bytes lzw(const Bytes& pixels, int min_size, const LZW_STYLE& st) {
  const int clear = 1 << min_size, eoi = clear + 1;
  BIT_OUT out;
  std::map<uint32_t, int> dict;
  int size = min_size + 1, next = eoi + 1, codes = 0, full = 0;
  auto reset = [&] {
    dict.clear();
    size = min_size + 1;
    next = eoi + 1;
  };
  if (st.first_clear) out.put(clear, size);
  int prefix = pixels[0];
  for (size_t i = 1; i < pixels.size(); i++) {
    int c = pixels[i];
    uint32_t key = uint32_t(prefix) << 8 | uint32_t(c);
    auto it = dict.find(key);
    if (it != dict.end()) {
      prefix = it->second;
      continue;
    }
    out.put(prefix, size);
    codes++;
    if (st.clear_every && codes % st.clear_every == 0) {
      out.put(clear, size);
      reset();
    } else if (next < 4096) {
      // Tested before the new entry is numbered, because a decoder's table runs one entry behind.
      // With min_size 2, next goes 6, 7, 8: the third code is still 3 bits wide, the fourth is 4.
      if (next == (1 << size) && size < 12) size++;
      dict[key] = next++;
    } else if (st.full_codes >= 0 && full++ >= st.full_codes) {
      // With full_codes 2, the third code written while the table is full is followed by a clear;
      // a negative value keeps the full table.
      out.put(clear, size);
      reset();
      full = 0;
    }
    prefix = c;
  }
  out.put(prefix, size);
  // The decoder adds one more entry on the last prefix, which may widen the end code.
  if (next < 4096 && next == (1 << size) && size < 12) size++;
  out.put(eoi, size);
  out.flush();
  Bytes blocks;
  blocks.push_back(uint8_t(min_size));
  for (size_t at = 0; at < out.data.size(); at += 255) {
    // 600 bytes become sub-blocks of 255, 255 and 90.
    size_t n = out.data.size() - at < 255 ? out.data.size() - at : 255;
    blocks.push_back(uint8_t(n));
    blocks.insert(blocks.end(), out.data.begin() + long(at), out.data.begin() + long(at + n));
  }
  blocks.push_back(0);
  return blocks;
}

void add16(Bytes& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

Bytes table(int entries, int seed) {
  Bytes t;
  for (int i = 0; i < entries; i++) {
    t.push_back(uint8_t(i * 37 + seed));
    t.push_back(uint8_t(i * 91 + 2 * seed));
    t.push_back(uint8_t(255 - i * 13));
  }
  return t;
}

// Pixels of `colours` colours: diagonal bands (of the first band_colours
// colours when that is not 0), so that the table grows at a believable
// rate; the first noise_rows rows at random make it fill fast.
// Past the picture's rows, `extra` more pixels.
Bytes picture(int colours, int band_colours, int noise_rows, int extra) {
  Bytes p(size_t(64000 + extra));
  uint32_t r = 12345;
  // Extra pixels round up to whole rows; the inner bound stops at the exact count.
  for (int y = 0; y < 200 + (extra + 319) / 320; y++)
    for (int x = 0; x < 320 && y * 320 + x < int(p.size()); x++) {
      int v = (x / 32 + y / 20) % (band_colours ? band_colours : colours);
      if (y < noise_rows) {
        r = r * 1103515245u + 12345u;
        v = int((r >> 16) % unsigned(colours));
      }
      p[size_t(y * 320 + x)] = uint8_t(v);
    }
  return p;
}

// Rows in the order an interlaced file stores them.
Bytes interlace(const Bytes& p) {
  Bytes out;
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; pass++)
    for (int y = start[pass]; y < 200; y += step[pass])
      out.insert(out.end(), p.begin() + y * 320, p.begin() + (y + 1) * 320);
  return out;
}

}  // namespace

std::vector<uint8_t> gif_bytes(const GIF_RECIPE& g) {
  const int colours = 1 << g.bits;
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  add16(b, 320);
  add16(b, 200);
  // The low three bits hold bits - 1, so 8 bits give 0xF7 and 256 entries.
  b.push_back(uint8_t(g.local_table ? 0x70 : 0xF0 | (g.bits - 1)));
  b.push_back(0);
  b.push_back(0);
  if (!g.local_table) {
    Bytes t = table(colours, 1);
    b.insert(b.end(), t.begin(), t.end());
  }
  if (g.extensions) {
    b.insert(b.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});
    b.insert(b.end(), {0x21, 0xFE, 3, 'h', 'i', '!', 2, 'x', 'y', 0});
  }
  b.push_back(',');
  add16(b, 0);
  add16(b, 0);
  add16(b, 320);
  add16(b, 200);
  uint8_t flags = uint8_t(g.interlaced ? 0x40 : 0);
  if (g.local_table) flags = uint8_t(flags | 0x80 | (g.bits - 1));
  b.push_back(flags);
  if (g.local_table) {
    Bytes t = table(colours, 7);
    b.insert(b.end(), t.begin(), t.end());
  }
  Bytes p = picture(colours, g.band_colours, g.noise_rows, g.extra_pixels);
  if (g.interlaced) {
    // interlace handles exactly 200 rows, so the surplus is set aside and put back behind them.
    Bytes rest(p.begin() + 64000, p.end());
    p.resize(64000);
    p = interlace(p);
    p.insert(p.end(), rest.begin(), rest.end());
  }
  // GIF codes start from at least 2 bits, even for two colours.
  int min_size = g.min_size ? g.min_size : (g.bits < 2 ? 2 : g.bits);
  Bytes data = lzw(p, min_size, g.style);
  b.insert(b.end(), data.begin(), data.end());
  b.push_back(';');
  return b;
}

