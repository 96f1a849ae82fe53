// Thumbnails of the player's screen: the 320 x 200 picture as it is seen at
// 4:3, scaled so that its larger side (the width) is the asked size, and
// written as a PNG file.
#pragma once

#include <cstddef>
#include <cstdint>

struct STILL;

enum { THUMB_MAX_SIZE = 4096 };

// Width and height of the thumbnail for an asked size of 1 .. THUMB_MAX_SIZE:
// the width is the size, the height three quarters of it, rounded (at
// least 1). 128 gives 128 x 96, 256 gives 256 x 192.
void thumbnail_size(int size, int* w, int* h);

// The screen through its colour map (level v as (v << 2) | (v >> 4), as the
// window shows it), scaled to w x h into `rgb` (w * h * 3 bytes, rows top
// first). Up to 320 wide each thumbnail pixel is the average of the screen
// area it covers, parts of pixels weighed by the part covered; wider ones
// take the nearest screen pixel, so the pixels stay sharp.
void thumbnail_scale(const STILL* still, int w, int h, uint8_t* rgb);

// Writes the picture as an 8-bit RGB PNG at `path`. The file is written
// under a name of its own beside `path` and renamed to `path` only once it
// is complete, so a failure never leaves a half-written picture there.
// 1 on success; 0 with one line for the user in `why`.
int write_thumbnail_png(const char* path, const uint8_t* rgb, int w, int h, char* why, size_t why_size);
