// The first image of the page's GIF file, decoded by the library's GIF
// decoder at the image's own size, as the player loads a picture.
#pragma once

#include <cstdint>

struct GIF_PICTURE {
  int width, height;
  uint8_t* pixels;   // width * height bytes, 0 where nothing was decoded
  uint8_t cmap[768]; // 6-bit levels: the file's colours, the rest 0
};

// 1 when the image was decoded whole; 0 after the message (the picture,
// when there is one, holds what was decoded before the data ended).
int gif_picture_load(GIF_PICTURE* picture);
void gif_picture_free(GIF_PICTURE* picture);
