// GIF87a with one image. The LZW string table is a tree of codes held as a
// child array per code (4096 x 256 entries), so each pixel costs one look-up.
#include "tools/writers/gifwriter.h"

#include <cstdio>
#include <cstring>

namespace {

enum { CLEAR = 256, END = 257, FIRST_FREE = 258, MAX_CODES = 4096 };

struct BITS {
  std::vector<uint8_t>* out;
  uint8_t block[255];
  int used = 0;
  uint32_t acc = 0;
  int nacc = 0;

  void byte(uint8_t b) {
    block[used++] = b;
    if (used == 255) flush();
  }
  void flush() {
    if (!used) return;
    out->push_back(static_cast<uint8_t>(used));
    out->insert(out->end(), block, block + used);
    used = 0;
  }
  void code(int c, int width) {
    acc |= static_cast<uint32_t>(c) << nacc;
    nacc += width;
    while (nacc >= 8) {
      byte(static_cast<uint8_t>(acc & 0xFF));
      acc >>= 8;
      nacc -= 8;
    }
  }
  void finish() {
    if (nacc > 0) byte(static_cast<uint8_t>(acc & 0xFF));
    acc = 0;
    nacc = 0;
    flush();
  }
};

void word(std::vector<uint8_t>* out, int v) {
  out->push_back(static_cast<uint8_t>(v & 0xFF));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

std::vector<uint8_t> gif_encode(const uint8_t* pixels, const uint8_t* cmap) {
  std::vector<uint8_t> out;
  out.reserve(64000 + 1024);
  for (char c : {'G', 'I', 'F', '8', '7', 'a'}) out.push_back(static_cast<uint8_t>(c));
  word(&out, GIF_WIDTH);
  word(&out, GIF_HEIGHT);
  out.push_back(0xF7);  // global table of 256 entries, 8 bits of colour
  out.push_back(0);     // background
  out.push_back(0);     // no aspect ratio
  for (int i = 0; i < 768; i++) {
    uint8_t v = cmap[i] & 63;
    out.push_back(static_cast<uint8_t>((v << 2) | (v >> 4)));
  }
  out.push_back(0x2C);
  word(&out, 0);
  word(&out, 0);
  word(&out, GIF_WIDTH);
  word(&out, GIF_HEIGHT);
  out.push_back(0);  // no local table, not interlaced
  out.push_back(8);  // minimum code size

  // child[code * 256 + pixel]: the code of that string and pixel, 0 = none.
  std::vector<uint16_t> child(static_cast<size_t>(MAX_CODES) * 256, 0);
  BITS bits;
  bits.out = &out;
  int width = 9;
  int next = FIRST_FREE;
  bits.code(CLEAR, width);
  int prefix = pixels[0];
  const int count = GIF_WIDTH * GIF_HEIGHT;
  for (int i = 1; i < count; i++) {
    int p = pixels[i];
    size_t slot = static_cast<size_t>(prefix) * 256 + static_cast<size_t>(p);
    if (child[slot]) {
      prefix = child[slot];
      continue;
    }
    bits.code(prefix, width);
    // The reader adds its entry one code later, and widens its codes when
    // its next free code reaches the width's limit.
    if (next >= (1 << width) && width < 12) width++;
    if (next < MAX_CODES - 1) {
      child[slot] = static_cast<uint16_t>(next++);
    } else {
      bits.code(CLEAR, width);
      std::memset(child.data(), 0, child.size() * sizeof child[0]);
      width = 9;
      next = FIRST_FREE;
    }
    prefix = p;
  }
  bits.code(prefix, width);
  if (next >= (1 << width) && width < 12) width++;
  bits.code(END, width);
  bits.finish();
  out.push_back(0);     // end of the image data
  out.push_back(0x3B);  // trailer
  return out;
}

bool gif_write(const char* path, const uint8_t* pixels, const uint8_t* cmap) {
  std::vector<uint8_t> bytes = gif_encode(pixels, cmap);
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}
