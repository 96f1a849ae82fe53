// The picture scaled to the window: whole columns, rows copied whole and
// blended only where two source rows meet, and a redraw of the window rows
// of changed source rows that gives the same pixels as a whole redraw.
#include "platform/common/scale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the scaler by drawing pictures whose right result can be computed separately, then
// comparing window pixels. A layout for a source and window size comes first, and the drawing and
// row lookup calls then work from that SCALER. The first group uses the 320 by 200 picture, where
// a window row over the meeting of two source rows is a blend. The second gives the source a size
// of its own and expects plain source pixels. Both also redraw only some window rows and require
// the same pixels as a whole redraw.
struct SIZE_CASE {
  const char* name;
  int w, h;
};

void PrintTo(const SIZE_CASE& c, std::ostream* os) { *os << c.name; }

// Colours that differ in every channel, so any mix-up shows.
uint32_t colour(int i) { return 0xFF000000u | uint32_t((i * 37) & 255) << 16 | uint32_t((i * 91 + 50) & 255) << 8 | uint32_t((i * 13 + 7) & 255); }

// A 320 by 200 picture of colour numbers, all 0 at first, with the table that turns each number
// into a window pixel.
struct FRAME {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
  uint32_t table[256];
  FRAME() {
    // The factors in colour() are odd, so no two of the 256 entries share a value in any channel.
    // Entry 1, for example, has red 37, green 141 and blue 20.
    for (int i = 0; i < 256; ++i) table[i] = colour(i);
  }
};

// Draws every row into a fresh window without padding, so the pixel at x, y is at y * width + x.
std::vector<uint32_t> draw_all(fbm::SCALER* s, const FRAME& f) {
  std::vector<uint32_t> out(size_t(s->width) * s->height, 0);
  fbm::scaler_draw_rows(s, f.pixels.data(), f.table, out.data(), size_t(s->width), 0, s->height);
  return out;
}

// Channel 0 is blue, 1 is green and 2 is red, counted from the low byte.
int channel(uint32_t v, int k) { return int((v >> (8 * k)) & 255); }

class Scale : public ::testing::TestWithParam<SIZE_CASE> {};

// All source rows are alike, so blending rows cannot change a colour and only the choice of column
// is tested.
TEST_P(Scale, EachColumnShowsTheSourceColumnAtItsCentre) {
  const SIZE_CASE& c = GetParam();
  FRAME f;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) f.pixels[size_t(y) * 320 + x] = uint8_t(x & 255);
  fbm::SCALER s;
  fbm::scaler_layout(&s, c.w, c.h);
  std::vector<uint32_t> out = draw_all(&s, f);
  for (int y = 0; y < c.h; y += 7)
    for (int x = 0; x < c.w; ++x) {
      // Adding 0.5 takes the middle of the window pixel. At width 200, pixel 1 gives 1.5 * 320 /
      // 200 = 2.4, so source column 2.
      int src = int((x + 0.5) * 320 / c.w);
      ASSERT_EQ(out[size_t(y) * c.w + x], colour(src & 255)) << "window pixel " << x << ", " << y;
    }
}

// Each source row has one colour, its own number, so a window pixel tells which rows it was made
// from.
TEST_P(Scale, RowsAreWholeCopiesExceptWhereTwoSourceRowsMeet) {
  const SIZE_CASE& c = GetParam();
  FRAME f;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) f.pixels[size_t(y) * 320 + x] = uint8_t(y);
  fbm::SCALER s;
  fbm::scaler_layout(&s, c.w, c.h);
  std::vector<uint32_t> out = draw_all(&s, f);
  int blended = 0;
  for (int y = 0; y < c.h; ++y) {
    // The window row covers source rows [top, bottom).
    double top = double(y) * 200 / c.h, bottom = double(y + 1) * 200 / c.h;
    int r = int(top);
    uint32_t got = out[size_t(y) * c.w + c.w / 2];
    for (int x = 0; x < c.w; ++x) ASSERT_EQ(out[size_t(y) * c.w + x], got) << "row " << y << " is one colour";
    // At height 150, window row 1 covers source rows 1.33 to 2.67, and either row 1 or row 2 is
    // accepted.
    if (c.h < 200) {
      // Fewer window rows than source rows: one of the rows it covers.
      int lo = int(top), hi = int(bottom - 1e-9);
      bool found = false;
      for (int k = lo; k <= hi; ++k) found = found || got == colour(k);
      EXPECT_TRUE(found) << "row " << y;
      continue;
    }
    // The part of the window row that lies below the meeting line. At height 250, window row 1
    // covers 0.8 to 1.6, so 0.6 of its 0.8 is in source row 1 and the share is 0.75.
    double lower_share = bottom > r + 1 ? (bottom - (r + 1)) / (bottom - top) : 0;
    // A share below 1/256 counts as none, and the last source row has no row beneath it to blend
    // with.
    if (lower_share * 256 < 1 || r + 1 >= 200) {
      EXPECT_EQ(got, colour(r)) << "window row " << y << " lies in source row " << r;
      continue;
    }
    ++blended;
    for (int k = 0; k < 3; ++k) {
      double want = channel(colour(r), k) * (1 - lower_share) + channel(colour(r + 1), k) * lower_share;
      // The tolerance leaves room for rounding in the weight and in the result.
      EXPECT_NEAR(channel(got, k), want, 1.5) << "window row " << y << " between source rows " << r << " and " << r + 1;
    }
  }
  if (c.h >= 200) {
    // The 200 source rows meet in 199 places, and a window row no taller than a source row crosses
    // at most one of them.
    EXPECT_LE(blended, 199) << "at most one blended row per meeting of two rows";
  }
}

TEST_P(Scale, RedrawingTheRowsOfAChangedSourceRowGivesAWholeRedraw) {
  const SIZE_CASE& c = GetParam();
  FRAME f;
  uint32_t x = 99;
  // Fixed pseudo-random noise: neighbouring rows differ, so a stale row shows, and each run gets
  // the same picture.
  for (auto& p : f.pixels) p = uint8_t((x = x * 1103515245 + 12345) >> 16);
  fbm::SCALER s;
  fbm::scaler_layout(&s, c.w, c.h);
  std::vector<uint32_t> window = draw_all(&s, f);
  // Takes the first and last rows and their neighbours, where the range is cut off at the window
  // edge, and two from the middle.
  for (int r : {0, 1, 57, 100, 198, 199}) {
    for (int i = 0; i < 320; ++i) f.pixels[size_t(r) * 320 + i] ^= 0x5A;
    int y0, y1;
    // The range must include window rows that blend row r with the row above or below; leaving one
    // out would keep an old mixture on the window.
    fbm::scaler_rows_of(&s, r, r + 1, &y0, &y1);
    fbm::scaler_draw_rows(&s, f.pixels.data(), f.table, window.data(), size_t(c.w), y0, y1);
    // The window is never redrawn whole after the start, so each check also covers the partial
    // redraws before it.
    ASSERT_EQ(window, draw_all(&s, f)) << "after source row " << r << " changed";
  }
}

// Mixing a colour with itself must give exactly that colour, which fails if the two weights do not
// add up to a whole.
TEST_P(Scale, AFlatPictureIsExactEverywhere) {
  const SIZE_CASE& c = GetParam();
  FRAME f;
  std::fill(f.pixels.begin(), f.pixels.end(), uint8_t(200));
  fbm::SCALER s;
  fbm::scaler_layout(&s, c.w, c.h);
  for (uint32_t v : draw_all(&s, f)) ASSERT_EQ(v, colour(200));
}

// 320x240 keeps columns one to one while the rows still stretch; 200x150 and 1x1 have fewer rows
// than the source and take the other branch of the row test.
INSTANTIATE_TEST_SUITE_P(
    Windows, Scale,
    ::testing::Values(SIZE_CASE{"Usual960x720", 960, 720}, SIZE_CASE{"Small640x480", 640, 480},
                      SIZE_CASE{"Odd1000x750", 1000, 750}, SIZE_CASE{"Odd333x250", 333, 250},
                      SIZE_CASE{"Exact320x240", 320, 240}, SIZE_CASE{"FullHd1440x1080", 1440, 1080},
                      SIZE_CASE{"Tiny200x150", 200, 150}, SIZE_CASE{"OnePixel1x1", 1, 1}),
    [](const ::testing::TestParamInfo<SIZE_CASE>& i) { return std::string(i.param.name); });

// Shifting by two alone would turn 63 into 252. The expected values fit repeating the top bits at
// the bottom: 32 becomes 128 + 2 = 130.
TEST(ScaleTable, DacLevelsBecomeOpaqueEightBitPixels) {
  uint8_t levels[768] = {};
  levels[3 * 5] = 63;
  levels[3 * 5 + 1] = 32;
  levels[3 * 5 + 2] = 1;
  uint32_t table[256];
  fbm::dac_table_argb(levels, table);
  EXPECT_EQ(table[0], 0xFF000000u);
  EXPECT_EQ(table[5], 0xFFFF8204u);  // 63 -> 255, 32 -> 130, 1 -> 4
}

}  // namespace

namespace {

// An extended mode's picture of its own size: at a whole multiple of it
// every window pixel is the source pixel it covers, exactly; below it each
// is the source pixel at its centre; and a redraw of some rows gives what
// a whole redraw gives.
struct SOURCE_CASE {
  const char* name;
  // The size of the source picture, then that of the window.
  int sw, sh, w, h;
};
void PrintTo(const SOURCE_CASE& c, std::ostream* os) { *os << c.name; }

class ScaleSource : public ::testing::TestWithParam<SOURCE_CASE> {};

TEST_P(ScaleSource, WholeMultiplesAndReductionsShowTheSourcePixelUnderEachCentre) {
  const SOURCE_CASE& c = GetParam();
  std::vector<uint8_t> pixels(size_t(c.sw) * c.sh);
  for (int y = 0; y < c.sh; ++y)
    for (int x = 0; x < c.sw; ++x) pixels[size_t(y) * c.sw + x] = uint8_t((x * 7 + y * 13) & 255);
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = colour(i);
  fbm::SCALER s;
  fbm::scaler_layout_source(&s, c.sw, c.sh, c.w, c.h);
  std::vector<uint32_t> out(size_t(c.w) * c.h, 0);
  fbm::scaler_draw_rows(&s, pixels.data(), table, out.data(), size_t(c.w), 0, c.h);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      // The centre of the window pixel in whole numbers. Halving 2048 to 1024 takes column 1 for
      // pixel 0 and column 3 for pixel 1; doubling 400 to 800 takes column 0 for pixels 0 and 1.
      const int sx = int((2 * int64_t(x) + 1) * c.sw / (2 * int64_t(c.w)));
      const int sy = int((2 * int64_t(y) + 1) * c.sh / (2 * int64_t(c.h)));
      ASSERT_EQ(out[size_t(y) * c.w + x], table[pixels[size_t(sy) * c.sw + sx]]) << x << ", " << y;
    }
  // Rows of a band redrawn alone over a cleared window come out the same.
  std::vector<uint32_t> part(out.size(), 0);
  int y0, y1;
  fbm::scaler_rows_of(&s, c.sh / 3, c.sh / 2, &y0, &y1);
  ASSERT_LT(y0, y1);
  // The pointer is still the start of the whole window, and rows y0 to y1 land at their usual
  // places, so both buffers are compared at the same offsets.
  fbm::scaler_draw_rows(&s, pixels.data(), table, part.data(), size_t(c.w), y0, y1);
  for (int y = y0; y < y1; ++y)
    ASSERT_EQ(0, std::memcmp(&part[size_t(y) * c.w], &out[size_t(y) * c.w], size_t(c.w) * 4)) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaleSource,
                         ::testing::Values(SOURCE_CASE{"own_1024x768", 1024, 768, 1024, 768},
                                           SOURCE_CASE{"odd_own_1023x767", 1023, 767, 1023, 767},
                                           SOURCE_CASE{"twice_400x240", 400, 240, 800, 480},
                                           SOURCE_CASE{"thrice_321x200", 321, 200, 963, 600},
                                           SOURCE_CASE{"halved_2048x1536", 2048, 1536, 1024, 768},
                                           SOURCE_CASE{"reduced_4096x200", 4096, 200, 1024, 50},
                                           SOURCE_CASE{"tall_320x4096", 320, 4096, 46, 600}));

}  // namespace
