/*
 * Checks how a picture of any size is fitted onto a 320 x 200 screen. A table of sizes pins down
 * the rectangle place_picture gives, and the drawing tests then check every screen pixel
 * place_draw leaves, inside that rectangle and around it. Those tests work out the expected pixels
 * themselves, so calculation and drawing are held to the same geometry.
 */
#include "lib/place.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct PlaceCase {
  int w, h;
  PLACEMENT want;
};

class PlacementTable : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlacementTable, GivesTheShownRectangle) {
  const PlaceCase& c = GetParam();
  PLACEMENT p = place_picture(c.w, c.h);
  EXPECT_EQ(p.x, c.want.x);
  EXPECT_EQ(p.y, c.want.y);
  EXPECT_EQ(p.w, c.want.w);
  EXPECT_EQ(p.h, c.want.h);
}

// Quotients are cut to integers. 640 x 480 is limited by height: 640*200/480 gives 266 wide, and
// (320 - 266)/2 = 27 is the left edge. 700 x 300 is limited by width: 300*320/700 gives 137 high,
// from row 31.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PlacementTable,
    ::testing::Values(PlaceCase{320, 200, {0, 0, 320, 200}},    // the screen itself
                      PlaceCase{128, 96, {96, 52, 128, 96}},     // fits: centred
                      PlaceCase{17, 9, {151, 95, 17, 9}},        // odd sides: integer halves
                      PlaceCase{160, 100, {80, 50, 160, 100}},
                      PlaceCase{1, 1, {159, 99, 1, 1}},
                      PlaceCase{640, 480, {27, 0, 266, 200}},    // taller than 16:10
                      PlaceCase{640, 400, {0, 0, 320, 200}},     // exactly twice
                      PlaceCase{700, 300, {0, 31, 320, 137}},    // wider
                      PlaceCase{321, 1, {0, 99, 320, 1}},        // a line: at least 1 high
                      PlaceCase{4096, 1, {0, 99, 320, 1}},
                      PlaceCase{1, 4096, {159, 0, 1, 200}},      // a column: at least 1 wide
                      PlaceCase{320, 201, {1, 0, 318, 200}}));

TEST(PlaceDraw, CentresASmallPictureOnColourZero) {
  std::vector<uint8_t> pic(17 * 9);
  // The 153 pixels take the values 1 to 153, so none equals the border's 0 or the 0xEE the screen
  // starts with.
  for (size_t i = 0; i < pic.size(); i++) pic[i] = uint8_t(i % 250 + 1);
  std::vector<uint8_t> screen(320 * 200, 0xEE);
  place_draw(pic.data(), 17, 9, 17, screen.data(), 320);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      // Columns 151 to 167 and rows 95 to 103, matching the table's entry for 17 x 9.
      bool inside = x >= 151 && x < 168 && y >= 95 && y < 104;
      uint8_t want = inside ? pic[size_t(y - 95) * 17 + size_t(x - 151)] : 0;
      ASSERT_EQ(screen[size_t(y) * 320 + size_t(x)], want) << x << "," << y;
    }
}

TEST(PlaceDraw, ReducesALargePictureByNearestPixels) {
  // 640 x 480 shows as 266 x 200 from column 27: shown pixel (x, y) is
  // picture pixel (x*640/266, y*480/200).
  const int w = 640, h = 480;
  std::vector<uint8_t> pic(size_t(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) pic[size_t(y) * w + x] = uint8_t((x * 7 + y * 13) & 0xFF);
  std::vector<uint8_t> screen(320 * 200, 0xEE);
  place_draw(pic.data(), w, h, w, screen.data(), 320);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      uint8_t got = screen[size_t(y) * 320 + x];
      if (x < 27 || x >= 27 + 266) {
        ASSERT_EQ(got, 0) << x << "," << y;
      } else {
        // Cutting the quotient keeps the source inside the picture: the last shown column gives
        // 265*640/266 = 637 and the last row 199*480/200 = 477.
        int sx = (x - 27) * w / 266, sy = y * h / 200;
        ASSERT_EQ(got, pic[size_t(sy) * w + sx]) << x << "," << y;
      }
    }
}

TEST(PlaceDraw, AScreenSizedPictureIsCopiedAsItIs) {
  std::vector<uint8_t> pic(320 * 200);
  // Neighbouring pixels differ by 31 modulo 256, so a copy shifted by one would not compare equal.
  for (size_t i = 0; i < pic.size(); i++) pic[i] = uint8_t(i * 31 + 7);
  std::vector<uint8_t> screen(320 * 200, 0);
  place_draw(pic.data(), 320, 200, 320, screen.data(), 320);
  EXPECT_EQ(screen, pic);
}

}  // namespace
