// A one-image GIF file whose LZW data starts at any initial code size from
// 2 to 11 (giflib writes only up to 8): a plain LZW coder, strings and all,
// that sends a clear code every 1000 codes (more often for small code
// sizes) so that the code width stays at code_size + 1 bits. The picture has a global table of 256 colours:
// entry i is (i, 255 - i, i * 7).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

inline std::vector<uint8_t> gif_with_code_size(int w, int h, const std::vector<uint8_t>& pixels, int code_size) {
  std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                           0xF7, 0, 0};
  for (int i = 0; i < 256; i++) {
    out.push_back(uint8_t(i));
    out.push_back(uint8_t(255 - i));
    out.push_back(uint8_t(i * 7));
  }
  for (uint8_t v : {0x2C, 0, 0, 0, 0}) out.push_back(v);
  for (int v : {w, h}) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  out.push_back(0);
  out.push_back(uint8_t(code_size));

  std::vector<uint8_t> data;
  uint32_t bits = 0;
  int nbits = 0;
  const int width = code_size + 1;
  auto put = [&](unsigned code) {
    bits |= uint32_t(code) << nbits;
    nbits += width;
    while (nbits >= 8) {
      data.push_back(uint8_t(bits));
      bits >>= 8;
      nbits -= 8;
    }
  };
  const unsigned clear = 1u << code_size;
  std::unordered_map<uint32_t, unsigned> strings;  // (prefix code << 8 | pixel) -> code
  // The decoder's table reaches 2^width after clear - 1 codes.
  const unsigned per_clear = clear - 2 < 1000 ? clear - 2 : 1000;
  unsigned next = clear + 2, sent = 0;
  put(clear);
  unsigned current = pixels.empty() ? 0 : pixels[0];
  for (size_t i = 1; i < pixels.size(); i++) {
    const uint32_t key = uint32_t(current) << 8 | pixels[i];
    auto found = strings.find(key);
    if (found != strings.end()) {
      current = found->second;
      continue;
    }
    put(current);
    strings[key] = next++;
    current = pixels[i];
    if (++sent == per_clear) {
      put(clear);
      strings.clear();
      next = clear + 2;
      sent = 0;
    }
  }
  put(current);
  put(clear + 1);
  if (nbits > 0) data.push_back(uint8_t(bits));

  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t n = data.size() - at < 255 ? data.size() - at : 255;
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
  }
  out.push_back(0);
  out.push_back(';');
  return out;
}
