// Pictures, colour maps and a small frame decoder for the encoder tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace pics {

using Bytes = std::vector<uint8_t>;

// Each byte is widened before its shift, since a byte of 128 or more shifted left by 24 would
// overflow a signed int.
inline uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline unsigned get16(const uint8_t* p) { return unsigned(p[0] | p[1] << 8); }

inline Bytes grey_cmap(int shift = 0) {
  Bytes c(768);
  // Four neighbouring indices share one level from 0 to 63, and the mask wraps it: with shift 4,
  // entry 255 gives 259 >> 2 = 64, masked to 0.
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k) c[size_t(3 * i + k)] = uint8_t(((i + shift) >> 2) & 63);
  return c;
}

inline Bytes noise(uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes v(64000);
  // The engine's output is fixed by the C++ standard, so a seed gives the same picture on every
  // platform. The alphabet must not be 0, as it is the divisor.
  for (auto& b : v) b = uint8_t(rng() % unsigned(alphabet));
  return v;
}

inline void fill_rect(Bytes& pic, int x, int y, int w, int h, uint8_t c) {
  for (int r = y; r < y + h; ++r)
    for (int i = x; i < x + w; ++i)
      if (r >= 0 && r < 200 && i >= 0 && i < 320) pic[size_t(r * 320 + i)] = c;
}

// A drawing: a background gradient of horizontal bands, a few flat shapes
// and some lines, the kind of picture the converter makes.
inline Bytes drawing() {
  Bytes pic(64000);
  for (int r = 0; r < 200; ++r)
    for (int x = 0; x < 320; ++x) pic[size_t(r * 320 + x)] = uint8_t(16 + r / 8);
  fill_rect(pic, 20, 30, 120, 80, 200);
  fill_rect(pic, 180, 60, 100, 100, 90);
  fill_rect(pic, 60, 120, 40, 50, 7);
  for (int i = 0; i < 200; ++i) pic[size_t(i * 320 + (i * 3 / 2) % 320)] = 255;
  for (int x = 0; x < 320; x += 2) pic[size_t(100 * 320 + x)] = 1;
  return pic;
}

// Applies one frame record to a picture and colour map. Returns false when
// the record is malformed (so a test fails rather than reading wildly).
inline bool apply_frame(const uint8_t* f, size_t avail, Bytes& pic, Bytes& cmap) {
  // The caller supplies pic with 64000 bytes and cmap with 768. After a false return both keep
  // whatever was written before the bad part.
  if (avail < 16) return false;
  const uint32_t size = get32(f);
  if (size > avail || get16(f + 4) != 0xF1FA) return false;
  const unsigned chunks = get16(f + 6);
  size_t at = 16;
  for (unsigned c = 0; c < chunks; ++c) {
    if (at + 6 > size) return false;
    const uint32_t cs = get32(f + at);
    // A size of at least 6 covers the header just read and keeps the outer loop moving forward.
    // Sizes are even because the encoder pads odd chunks.
    if (cs < 6 || at + cs > size || (cs & 1)) return false;
    const unsigned type = get16(f + at + 4);
    const uint8_t* p = f + at + 6;
    const uint8_t* end = f + at + cs;
    // Each advance of p is preceded by a take() that covers it, so p never passes end and the
    // subtraction cannot go negative.
    auto take = [&](size_t n) { return size_t(end - p) >= n; };
    if (type == 11) {
      if (!take(2)) return false;
      unsigned packets = get16(p);
      p += 2;
      unsigned idx = 0;
      while (packets--) {
        if (!take(2)) return false;
        idx += p[0];
        // A count byte of 0 stands for 256, which a byte cannot hold, so a whole map fits in one
        // packet.
        unsigned n = p[1] ? p[1] : 256;
        p += 2;
        if (!take(3 * n) || idx + n > 256) return false;
        for (unsigned k = 0; k < 3 * n; ++k) cmap[3 * idx + k] = p[k];
        p += 3 * n;
        idx += n;
      }
    } else if (type == 12) {
      if (!take(4)) return false;
      unsigned row = get16(p), lines = get16(p + 2);
      p += 4;
      if (row + lines > 200) return false;
      for (; lines--; ++row) {
        if (!take(1)) return false;
        unsigned packets = *p++;
        unsigned x = 0;
        while (packets--) {
          if (!take(2)) return false;
          x += p[0];
          // The count is signed: 5 copies five pixels, while 0xFC is -4 and repeats the next byte
          // four times. Zero writes nothing and leaves only the skip.
          int n = int8_t(p[1]);
          p += 2;
          if (n >= 0) {
            if (!take(size_t(n)) || x + unsigned(n) > 320) return false;
            for (int k = 0; k < n; ++k) pic[row * 320 + x++] = *p++;
          } else {
            if (!take(1) || x + unsigned(-n) > 320) return false;
            for (int k = 0; k < -n; ++k) pic[row * 320 + x++] = *p;
            ++p;
          }
        }
      }
    } else if (type == 15) {
      for (unsigned row = 0; row < 200; ++row) {
        if (!take(1)) return false;
        unsigned packets = *p++;
        unsigned x = 0;
        while (packets--) {
          if (!take(1)) return false;
          // The signs are the reverse of type 12: positive repeats one byte, negative copies that
          // many.
          int n = int8_t(*p++);
          if (n > 0) {
            if (!take(1) || x + unsigned(n) > 320) return false;
            for (int k = 0; k < n; ++k) pic[row * 320 + x++] = *p;
            ++p;
          } else {
            if (!take(size_t(-n)) || x + unsigned(-n) > 320) return false;
            for (int k = 0; k < -n; ++k) pic[row * 320 + x++] = *p++;
          }
        }
        // Packets of this type carry no skip, so they must fill the row exactly.
        if (x != 320) return false;
      }
    } else if (type == 16) {
      if (cs != 64006) return false;
      for (size_t k = 0; k < 64000; ++k) pic[k] = p[k];
    } else {
      return false;
    }
    // Stepping by the stated size rather than by p passes over a pad byte.
    at += cs;
  }
  return at == size;
}

}  // namespace pics
