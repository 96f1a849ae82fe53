// The first frame of an animation file (FLI or FLC) as the player shows
// it: the whole 320 x 200 screen (the frame decoded onto a cleared screen,
// an FLC frame of another size placed on it as every picture is) and the
// colour map it is seen through, in 6-bit levels. Nothing is shown and no
// display is needed: the thumbnailer reads files with it.
#pragma once

#include <cstddef>
#include <cstdint>

struct STILL {
  uint8_t pixels[64000];  // 320 x 200 colour indexes, row 0 first
  uint8_t cmap[768];      // red, green, blue of each index, 0..63
};

// 1 when the file's first frame was read into `still`; 0 when the file
// cannot be read as an animation, with one line for the user in `why`.
int first_frame(const char* name, STILL* still, char* why, size_t why_size);
