// Drawing primitives: clipping, bit drawing, boxes, colour matching and the
// interface colours.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/ui/player_machine.h"
#include "tests/support/case_name.h"

namespace {

constexpr uint8_t SENTINEL = 0xEE;

// A 320 x 200 destination with guard bytes on both sides, so a write
// outside the 64000 bytes shows.
struct GUARDED_SCREEN {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(64000 + 2 * 4096, SENTINEL);
  uint8_t* screen() { return bytes.data() + 4096; }
  uint8_t at(int x, int y) { return screen()[y * 320 + x]; }
  bool guards_intact() {
    for (int i = 0; i < 4096; i++) {
      if (bytes[i] != SENTINEL || bytes[bytes.size() - 1 - i] != SENTINEL) return false;
    }
    return true;
  }
};

struct BLIT_CASE {
  const char* what;
  int w, h, dx, dy;
  bool drawn;
  int x0, x1, y0, y1;  // destination area written (x1, y1 exclusive)
  int sx0, sy0;        // source pixel that lands on (x0, y0)
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const BLIT_CASE& c, std::ostream* os) { *os << c.what; }

class BlitClip : public ::testing::TestWithParam<BLIT_CASE> {};

TEST_P(BlitClip, CopiesOnlyTheOnScreenPart) {
  const BLIT_CASE& c = GetParam();
  // A 32 x 32 source whose every byte tells its position.
  uint8_t src[32 * 32];
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) src[y * 32 + x] = uint8_t((y * 7 + x) & 0x7F);
  GUARDED_SCREEN g;
  blit_rect(c.w, c.h, 0, 0, src, 32, c.dx, c.dy, g.screen(), 320);
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      bool inside = c.drawn && x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
      uint8_t want =
          inside ? src[(c.sy0 + y - c.y0) * 32 + (c.sx0 + x - c.x0)] : SENTINEL;
      ASSERT_EQ(g.at(x, y), want) << c.what << " at " << x << "," << y;
    }
  }
  EXPECT_TRUE(g.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlitClip,
    ::testing::Values(BLIT_CASE{"inside", 16, 16, 100, 50, true, 100, 116, 50, 66, 0, 0},
                      BLIT_CASE{"left edge", 16, 16, -5, 10, true, 0, 11, 10, 26, 5, 0},
                      BLIT_CASE{"right edge", 16, 16, 310, 10, true, 310, 320, 10, 26, 0, 0},
                      BLIT_CASE{"top edge", 16, 16, 20, -9, true, 20, 36, 0, 7, 0, 9},
                      BLIT_CASE{"bottom edge", 16, 16, 20, 190, true, 20, 36, 190, 200, 0, 0},
                      BLIT_CASE{"top-left corner", 16, 16, -8, -8, true, 0, 8, 0, 8, 8, 8},
                      BLIT_CASE{"bottom-right corner", 16, 16, 312, 192, true, 312, 320, 192,
                                200, 0, 0},
                      BLIT_CASE{"wholly left", 16, 16, -16, 10, false, 0, 0, 0, 0, 0, 0},
                      BLIT_CASE{"wholly right", 16, 16, 320, 10, false, 0, 0, 0, 0, 0, 0},
                      BLIT_CASE{"wholly above", 16, 16, 10, -16, false, 0, 0, 0, 0, 0, 0},
                      BLIT_CASE{"wholly below", 16, 16, 10, 200, false, 0, 0, 0, 0, 0, 0},
                      BLIT_CASE{"zero width", 0, 16, 10, 10, false, 0, 0, 0, 0, 0, 0},
                      BLIT_CASE{"negative height", 16, -3, 10, 10, false, 0, 0, 0, 0, 0, 0}),
    CaseNameFromWhat());

// A bitmap row whose bits are not aligned to bytes, drawn from a column in
// the middle of a byte and clipped on the left.
TEST(BitDrawing, ExpandAndStencilWalkBitsAcrossBytes) {
  const uint8_t bits[2 * 3] = {0xA5, 0x3C, 0xF0,   // 10100101 00111100 11110000
                               0x0F, 0xC3, 0x81};  // 00001111 11000011 10000001
  auto bit = [&](int row, int col) { return (bits[row * 3 + col / 8] >> (7 - col % 8)) & 1; };
  struct CASE {
    int w, sx, dx;
  } cases[] = {{12, 5, 40}, {17, 0, 40}, {10, 3, -4}, {9, 7, 315}};
  for (const CASE& c : cases) {
    for (int opaque = 0; opaque < 2; opaque++) {
      GUARDED_SCREEN g;
      (opaque ? expand_bits : stencil_bits)(c.w, 2, c.sx, 0, bits, 3, c.dx, 20, g.screen(), 320,
                                            7, 9);
      for (int row = 0; row < 2; row++) {
        for (int i = 0; i < c.w; i++) {
          int x = c.dx + i;
          if (x < 0 || x >= 320) continue;
          uint8_t want = bit(row, c.sx + i) ? 7 : (opaque ? 9 : SENTINEL);
          EXPECT_EQ(g.at(x, 20 + row), want)
              << "w " << c.w << " sx " << c.sx << " dx " << c.dx << " pixel " << i;
        }
      }
      // Nothing left or right of the drawn span, nor on other rows.
      if (c.dx > 0) {
        EXPECT_EQ(g.at(c.dx - 1, 20), SENTINEL);
      }
      if (c.dx + c.w < 320) {
        EXPECT_EQ(g.at(c.dx + c.w, 20), SENTINEL);
      }
      EXPECT_EQ(g.at(c.dx < 0 ? 0 : c.dx, 22), SENTINEL);
      EXPECT_TRUE(g.guards_intact());
    }
  }
}

TEST(Boxes, XorBoxClipsAndTogglesBack) {
  GUARDED_SCREEN g;
  xor_box(g.screen(), -10, 190, 30, 30, 0x0F);
  EXPECT_EQ(g.at(0, 190), SENTINEL ^ 0x0F);
  EXPECT_EQ(g.at(19, 199), SENTINEL ^ 0x0F);
  EXPECT_EQ(g.at(20, 199), SENTINEL);
  EXPECT_EQ(g.at(0, 189), SENTINEL);
  EXPECT_TRUE(g.guards_intact());
  xor_box(g.screen(), -10, 190, 30, 30, 0x0F);
  EXPECT_EQ(g.at(0, 190), SENTINEL);
}

TEST(Boxes, PutDotOnlyOnTheScreen) {
  struct {
    int x, y;
    bool drawn;
  } cases[] = {{0, 0, true}, {319, 199, true}, {320, 5, false}, {5, -1, false},
               {-1, 5, false}, {5, 200, false}};
  for (auto& c : cases) {
    GUARDED_SCREEN g;
    put_dot(g.screen(), c.x, c.y, 3);
    int changed = 0;
    for (uint8_t b : g.bytes) changed += b != SENTINEL;
    EXPECT_EQ(changed, c.drawn ? 1 : 0) << c.x << "," << c.y;
    if (c.drawn) {
      EXPECT_EQ(g.at(c.x, c.y), 3);
    }
  }
}

TEST(Boxes, EmptyFillsAndLinesDrawNothing) {
  GUARDED_SCREEN g;
  fill_box(g.screen(), 10, 10, 0, 5, 1);
  fill_box(g.screen(), 10, 10, 5, 0, 1);
  fill_box(g.screen(), 10, 10, -4, 5, 1);
  hline(g.screen(), 10, 10, 0, 1);
  vline(g.screen(), 10, 10, 0, 1);
  vline(g.screen(), 10, 10, -2, 1);
  for (uint8_t b : g.bytes) ASSERT_EQ(b, SENTINEL);
}

TEST(Boxes, FillAndLinesStayInsideTheBuffer) {
  // A box hanging over the bottom of the screen, and lines running off the
  // top: the screen rows they cover are drawn, nothing past the buffer.
  GUARDED_SCREEN g;
  fill_box(g.screen(), 0, 195, 320, 20, 4);
  vline(g.screen(), 3, -5, 10, 5);
  hline(g.screen(), 310, 199, 40, 6);
  EXPECT_EQ(g.at(0, 195), 4);
  EXPECT_EQ(g.at(319, 199) , 6);
  EXPECT_EQ(g.at(3, 0), 5);
  EXPECT_EQ(g.at(3, 4), 5);
  EXPECT_EQ(g.at(3, 5), SENTINEL);
  EXPECT_TRUE(g.guards_intact());
}

TEST(Boxes, FrameBoxOutlinesUpToTheExclusiveCorner) {
  start_player_machine(HL_SCRIPT{});
  uint8_t* s = display_form.p;
  std::memset(s, 0, 64000);
  frame_box(9, 10, 20, 15, 24);  // columns 10..14, rows 20..23
  int ink = 0;
  for (int i = 0; i < 64000; i++) ink += s[i] == 9;
  EXPECT_EQ(ink, 2 * 5 + 2 * 2);
  for (int x = 10; x < 15; x++) {
    EXPECT_EQ(s[20 * 320 + x], 9);
    EXPECT_EQ(s[23 * 320 + x], 9);
  }
  for (int y = 21; y < 23; y++) {
    EXPECT_EQ(s[y * 320 + 10], 9);
    EXPECT_EQ(s[y * 320 + 14], 9);
    EXPECT_EQ(s[y * 320 + 12], 0);
  }
}

struct CLOSEST_CASE {
  const char* what;
  std::vector<uint8_t> map;
  uint8_t rgb[3];
  int count;
  int want;
};

TEST(ClosestColour, Cases) {
  const CLOSEST_CASE cases[] = {
      {"exact match", {9, 9, 9, 10, 20, 30, 40, 40, 40}, {10, 20, 30}, 3, 1},
      {"nearest", {0, 0, 0, 63, 63, 63, 30, 30, 30}, {40, 40, 40}, 3, 2},
      {"tie goes to the lower index", {20, 20, 20, 30, 30, 30, 40, 40, 40}, {35, 35, 35}, 3, 1},
      {"count limits the search", {0, 0, 0, 63, 63, 63, 40, 40, 40}, {40, 40, 40}, 2, 1},
      {"no entries", {40, 40, 40}, {40, 40, 40}, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(closest_colour(c.rgb, c.map.data(), c.count), c.want) << c.what;
}

// Interface colours on a palette that has them, and on palettes that do not.
class UiColours : public ::testing::Test {
 protected:
  uint8_t map[768];
  void SetUp() override {
    start_player_machine(HL_SCRIPT{});
    display_form.cmap = map;
  }
  void TearDown() override { display_form.cmap = startup_palette; }
  void load(const uint8_t* m) {
    std::memcpy(map, m, 768);
    jset_colors(0, 256, map);
  }
};

TEST_F(UiColours, StartupPaletteHasItsOwnGreys) {
  load(startup_palette);
  find_ui_colours();
  EXPECT_FALSE(ui_colours_reserved);
  // black, the grey ramp's 24, the fixed 42 grey, the ramp's 56 (tied with
  // 60; the lower index wins) and the fixed red.
  const uint8_t want[5] = {0, 21, 13, 29, 5};
  EXPECT_EQ(0, std::memcmp(ui_colours, want, 5));
  EXPECT_EQ(0, std::memcmp(mach_dac(), startup_palette, 768));
}

TEST_F(UiColours, LookalikeRolesForceTheTopFiveAndRestoreGivesThemBack) {
  // A picture with no grey at all: every role falls on black or red.
  uint8_t m[768];
  for (int i = 0; i < 256; i++) {
    m[3 * i] = uint8_t(i & 1 ? 63 : 0);
    m[3 * i + 1] = uint8_t(i % 3 == 0 ? 0 : 5);
    m[3 * i + 2] = 0;
  }
  load(m);
  find_ui_colours();
  EXPECT_TRUE(ui_colours_reserved);
  for (int i = 0; i < 5; i++) EXPECT_EQ(ui_colours[i], 251 + i);
  EXPECT_EQ(0, std::memcmp(mach_dac() + 251 * 3, ui_rgb, 15));
  EXPECT_EQ(0, std::memcmp(mach_dac(), m, 251 * 3)) << "only the top five change";
  EXPECT_EQ(0, std::memcmp(map, m, 768)) << "the colour map in memory is left alone";

  restore_ui_colours();
  EXPECT_EQ(0, std::memcmp(mach_dac(), m, 768));
}

TEST_F(UiColours, DistanceThirtySixIsFarEnough) {
  // Five entries near the ideal colours, the rest pure red; the grey and
  // the light role land on entries 2 and 3, whose distance is the case.
  struct {
    uint8_t light_red;
    bool reserved;
  } cases[] = {{48, false}, {47, true}};  // 6 x 6 = 36; 5 x 5 = 25
  for (auto& c : cases) {
    uint8_t m[768];
    for (int i = 0; i < 256; i++) {
      m[3 * i] = 63;
      m[3 * i + 1] = 0;
      m[3 * i + 2] = 0;
    }
    const uint8_t head[12] = {0, 0, 0, 24, 24, 24, 42, 42, 42, c.light_red, 42, 42};
    std::memcpy(m, head, 12);
    load(m);
    find_ui_colours();
    EXPECT_EQ(bool(ui_colours_reserved), c.reserved) << int(c.light_red);
    if (!c.reserved) {
      const uint8_t want[5] = {0, 1, 2, 3, 4};
      EXPECT_EQ(0, std::memcmp(ui_colours, want, 5));
    }
  }
}

TEST_F(UiColours, RestoreWithoutOverrideChangesNothing) {
  load(startup_palette);
  find_ui_colours();
  jset_colors(251, 1, ui_rgb + 12);  // something else in the DAC meanwhile
  restore_ui_colours();
  EXPECT_EQ(0, std::memcmp(mach_dac() + 251 * 3, ui_rgb + 12, 3));
}

TEST(DrawText, CapitalisesInPlaceAndCoversItsCells) {
  start_player_machine(HL_SCRIPT{});
  uint8_t* s = display_form.p;
  std::memset(s, 0, 64000);
  char label[] = "Fli Load...";
  draw_text(label, 30, 40, 8, stencil_bits, 0);
  EXPECT_STREQ(label, "FLI LOAD...");
  std::vector<uint8_t> first(s, s + 64000);

  std::memset(s, 0, 64000);
  char upper[] = "FLI LOAD...";
  draw_text(upper, 30, 40, 8, stencil_bits, 0);
  EXPECT_EQ(0, std::memcmp(first.data(), s, 64000)) << "lower case draws as capitals";

  // Ink only inside columns 30 .. 30 + 6 x 11 - 1 and rows 41 .. 46.
  int ink = 0;
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      if (!s[y * 320 + x]) continue;
      ink++;
      EXPECT_TRUE(x >= 30 && x < 30 + 66 && y >= 41 && y <= 46) << x << "," << y;
    }
  }
  EXPECT_GT(ink, 0);
}

TEST(DrawText, ExpandPaintsTheWholeCell) {
  start_player_machine(HL_SCRIPT{});
  uint8_t* s = display_form.p;
  std::memset(s, 0, 64000);
  char a[] = "A";
  draw_text(a, 0, 0, 1, expand_bits, 2);
  const char* glyph[6] = {".###..", "#...#.", "#####.", "#...#.", "#...#.", "......"};
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 6; x++)
      EXPECT_EQ(s[(y + 1) * 320 + x], glyph[y][x] == '#' ? 1 : 2) << x << "," << y;
  EXPECT_EQ(s[7 * 320], 0);
  EXPECT_EQ(s[6], 0);
}

}  // namespace
