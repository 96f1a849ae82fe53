// Building FLI frames and files byte by byte, for tests that read or play
// files made to measure.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "lib/fli.h"
#include "lib/misc.h"

using Bytes = std::vector<uint8_t>;

inline void add16(Bytes& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void add32(Bytes& b, uint32_t v) {
  add16(b, v & 0xFFFF);
  add16(b, v >> 16);
}
inline void add(Bytes& b, std::initializer_list<int> v) {
  for (int x : v) b.push_back(uint8_t(x));
}
inline void add(Bytes& b, const Bytes& v) { b.insert(b.end(), v.begin(), v.end()); }

// A chunk: 6-byte header (size counts it) and the payload.
inline Bytes chunk(int type, const Bytes& payload) {
  Bytes b;
  add32(b, uint32_t(payload.size() + 6));
  add16(b, unsigned(type) & 0xFFFF);
  add(b, payload);
  return b;
}

// A frame record: 16-byte header with the size of everything, then chunks.
inline Bytes frame(std::initializer_list<Bytes> chunks) {
  Bytes body;
  for (const Bytes& c : chunks) add(body, c);
  Bytes b;
  add32(b, uint32_t(body.size() + 16));
  add16(b, FLI_FRAME_MAGIC);
  add16(b, unsigned(chunks.size()));
  for (int i = 0; i < 8; i++) b.push_back(0);
  add(b, body);
  return b;
}

inline Bytes fli_file_header(unsigned frames, int speed, unsigned magic = FLI_MAGIC) {
  Bytes b;
  add32(b, 0);
  add16(b, magic);
  add16(b, frames);
  add16(b, 320);
  add16(b, 200);
  add16(b, 8);
  add16(b, 0);
  add16(b, unsigned(speed) & 0xFFFF);
  b.resize(FLI_HEAD_SIZE, 0);
  return b;
}

// An animation of whole pictures (64000 bytes each, as COPY chunks), then
// the ring frame back to the first. Frame 1 carries the whole colour map
// when one is given. The header counts the file's size.
inline Bytes pictures_fli(const std::vector<Bytes>& pictures, int speed, const uint8_t* cmap) {
  auto picture_frame = [](const Bytes& picture, const uint8_t* map) {
    if (!map) return frame({chunk(CK_COPY, picture)});
    Bytes colours(4 + 768, 0);
    colours[0] = 1;  // one packet: skip none, all 256
    std::memcpy(colours.data() + 4, map, 768);
    return frame({chunk(CK_CMAP, colours), chunk(CK_COPY, picture)});
  };
  Bytes b = fli_file_header(unsigned(pictures.size()), speed);
  for (size_t i = 0; i < pictures.size(); i++)
    add(b, picture_frame(pictures[i], i == 0 ? cmap : nullptr));
  if (!pictures.empty()) add(b, picture_frame(pictures[0], nullptr));
  const uint32_t size = uint32_t(b.size());
  for (int i = 0; i < 4; i++) b[size_t(i)] = uint8_t(size >> (8 * i));
  return b;
}

// A line-change chunk (CK_LC) turning picture `from` into `to`: the rows
// from the first to the last that differ, each changed row copied whole in
// three packets, unchanged rows between them as rows of no packets.
inline Bytes line_change(const Bytes& from, const Bytes& to) {
  int first = 0, last = 199;
  auto same = [&](int y) { return std::memcmp(&from[size_t(y) * 320], &to[size_t(y) * 320], 320) == 0; };
  while (first < 200 && same(first)) first++;
  if (first == 200) return chunk(CK_LC, Bytes{0, 0, 0, 0});
  while (same(last)) last--;
  Bytes p;
  add16(p, unsigned(first));
  add16(p, unsigned(last - first + 1));
  for (int y = first; y <= last; y++) {
    if (same(y)) {
      p.push_back(0);
      continue;
    }
    p.push_back(3);
    for (int x0 : {0, 127, 254}) {
      const int n = x0 < 254 ? 127 : 66;
      p.push_back(0);  // skip
      p.push_back(uint8_t(n));
      p.insert(p.end(), to.begin() + y * 320 + x0, to.begin() + y * 320 + x0 + n);
    }
  }
  if (p.size() & 1) p.push_back(0);
  return chunk(CK_LC, p);
}

// An animation made as the converter makes them: frame 1 whole (with the
// colour map when one is given), every later frame and the ring frame only
// the rows that change. Rows left over from a frame that was not applied
// stay on the screen, so playing it shows whether every frame was.
inline Bytes delta_fli(const std::vector<Bytes>& pictures, int speed, const uint8_t* cmap) {
  Bytes b = fli_file_header(unsigned(pictures.size()), speed);
  if (pictures.empty()) return b;
  Bytes colours(4 + 768, 0);
  colours[0] = 1;
  if (cmap) std::memcpy(colours.data() + 4, cmap, 768);
  if (cmap) add(b, frame({chunk(CK_CMAP, colours), chunk(CK_COPY, pictures[0])}));
  else add(b, frame({chunk(CK_COPY, pictures[0])}));
  for (size_t i = 1; i < pictures.size(); i++) add(b, frame({line_change(pictures[i - 1], pictures[i])}));
  add(b, frame({line_change(pictures.back(), pictures[0])}));
  const uint32_t size = uint32_t(b.size());
  for (int i = 0; i < 4; i++) b[size_t(i)] = uint8_t(size >> (8 * i));
  return b;
}

// An animation whose frame k fills the picture with colour fills[k - 1].
inline Bytes solid_fli(const std::vector<uint8_t>& fills, int speed, const uint8_t* cmap) {
  std::vector<Bytes> pictures;
  for (uint8_t fill : fills) pictures.push_back(Bytes(64000, fill));
  return pictures_fli(pictures, speed, cmap);
}

// A 320 x 200 form whose buffers are exactly 64000 and 768 bytes, so any
// write outside them is caught by the address sanitizer.
struct TestForm {
  Bytes pixels = Bytes(64000, 0);
  Bytes cmap = Bytes(768, 0);
  VIDEO_FORM form{};
  TestForm(uint8_t pixel = 0, uint8_t level = 0) {
    std::memset(pixels.data(), pixel, pixels.size());
    std::memset(cmap.data(), level, cmap.size());
    form.w = 320;
    form.h = 200;
    form.bpr = 320;
    form.p = pixels.data();
    form.cmap = cmap.data();
  }
  TestForm(const TestForm&) = delete;
  uint8_t at(int x, int y) const { return pixels[size_t(y) * 320 + size_t(x)]; }
};
