// A small GIF writer: one 320 x 200 image, a 256-colour global table, LZW
// with 8-bit codes. Used for the sample pictures.
#pragma once

#include <cstdint>
#include <vector>

enum { GIF_WIDTH = 320, GIF_HEIGHT = 200 };

// The whole file for 64000 pixel bytes (row 0 first) and a colour map of
// 768 six-bit levels, each widened to 8 bits as the display shows it.
std::vector<uint8_t> gif_encode(const uint8_t* pixels, const uint8_t* cmap);
// gif_encode written to a host path; false when it cannot be written.
bool gif_write(const char* path, const uint8_t* pixels, const uint8_t* cmap);
