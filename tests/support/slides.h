// Slides that tests of the converter build their lists from.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writers/slidewriter.h"

// A slide of the frame's own size with one full-width line in `color`,
// `up` rows above the bottom: it lights frame row 199 - up.
inline std::vector<uint8_t> line_slide(int color, int up) {
  SLIDE_OUT s;
  slide_begin(&s, 1, false, 320, 200, SLIDE_FRAME_ASPECT);
  slide_color(&s, color);
  slide_vector(&s, 0, up, 319, up);
  slide_end(&s);
  return s.bytes;
}
