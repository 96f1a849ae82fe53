// Captures written as PNG pictures, for people looking at a failed scene.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/common/core.h"
#include "platform/headless/headless.h"

// Turns each pixel's DAC levels into 8-bit RGB and has libpng write the picture, returning false
// if the file cannot be opened, set up, written or closed.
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
  std::vector<png_byte> rows(320 * 200 * 3);
  for (int i = 0; i < 64000; ++i) {
    const uint8_t* rgb = &c.dac[c.pixels[i] * 3];
    rows[i * 3] = fbm::dac_to_8bit(rgb[0]);
    rows[i * 3 + 1] = fbm::dac_to_8bit(rgb[1]);
    rows[i * 3 + 2] = fbm::dac_to_8bit(rgb[2]);
  }
  std::vector<png_bytep> row_ptrs(200);
  for (int y = 0; y < 200; ++y) row_ptrs[y] = &rows[y * 320 * 3];
  // libpng reports an error by jumping back here. Both vectors are built before this point, so the
  // jump passes over no construction and they are still freed on return.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, 320, 200, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, row_ptrs.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The last buffered bytes may be written only at the close, so its result decides success too.
  return std::fclose(f) == 0;
}
