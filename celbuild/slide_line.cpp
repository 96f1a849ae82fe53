// The slide reader's line drawing, a file of its own so that the fuzz
// build can leave its per-pixel comparisons without hooks (see
// CMakeLists.txt).
#include "celbuild/slide_line.h"

#include "celbuild/run.h"

namespace {

inline void cell(int64_t x, int64_t y, uint8_t color) {
  // Negative values wrap to huge ones: one comparison per axis.
  if (uint64_t(x) >= 320 || uint64_t(y) >= 200) return;
  scrbuf[(199 - y) * 320 + x] = color;
}

}  // namespace

// Only the part of the major axis inside the frame is walked: the pixels
// outside would not be drawn anyway, and a far-off line costs no more than
// a short one.
void slide_line(int32_t fx, int32_t fy, int32_t tx, int32_t ty, uint8_t color) {
  if (fx == tx && fy == ty) {
    cell(fx, fy, color);
    return;
  }
  int64_t dx = static_cast<int64_t>(tx) - fx;
  int64_t dy = static_cast<int64_t>(ty) - fy;
  int64_t adx = dx < 0 ? -dx : dx;
  int64_t ady = dy < 0 ? -dy : dy;
  if (adx > ady) {
    int64_t slope = dy * 20000 / dx;
    int64_t lo = fx < tx ? fx : tx, hi = fx < tx ? tx : fx;
    if (lo < 0) lo = 0;
    if (hi > 319) hi = 319;
    for (int64_t x = lo; x <= hi; x++) cell(x, fy + (x - fx) * slope / 20000, color);
  } else {
    int64_t slope = dx * 20000 / dy;
    int64_t lo = fy < ty ? fy : ty, hi = fy < ty ? ty : fy;
    if (lo < 0) lo = 0;
    if (hi > 199) hi = 199;
    for (int64_t y = lo; y <= hi; y++) cell(fx + (y - fy) * slope / 20000, y, color);
  }
}

