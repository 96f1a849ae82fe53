// Captures written as PNG pictures, for people looking at a failed scene.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/common/core.h"
#include "platform/headless/headless.h"

// Looks up each index byte of the capture in its DAC levels to build 24-bit RGB rows, which libpng
// then writes out.
bool hl_write_png(const HL_CAPTURE& c, const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  const size_t w = size_t(c.width), h = size_t(c.height);
  const uint8_t* pixels = c.screen();
  auto level = [&c](uint8_t v) { return c.dac_bits == 8 ? v : fbm::dac_to_8bit(v); };
  std::vector<png_byte> rows(w * h * 3);
  for (size_t i = 0; i < w * h; ++i) {
    // An index byte v picks the three levels at dac[v * 3]: index 5 reads bytes 15, 16 and 17.
    const uint8_t* rgb = &c.dac[pixels[i] * 3];
    rows[i * 3] = level(rgb[0]);
    rows[i * 3 + 1] = level(rgb[1]);
    rows[i * 3 + 2] = level(rgb[2]);
  }
  std::vector<png_bytep> row_ptrs(h);
  for (size_t y = 0; y < h; ++y) row_ptrs[y] = &rows[y * w * 3];
  // A libpng error in the calls below jumps back here. Both vectors are built before this point,
  // so the jump skips no constructor and the return frees them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, row_ptrs.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what stdio still buffers, so a full disk may show up only here.
  return std::fclose(f) == 0;
}
