// The 6 x 6 interface font.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "tests/ui/player_machine.h"

namespace {

bool ink(int code, int col, int row) {
  int column = 6 * code + col;
  return (ui_font_bits[row * 192 + column / 8] >> (7 - column % 8)) & 1;
}

std::string glyph(int code) {
  std::string s;
  for (int r = 0; r < 6; r++)
    for (int c = 0; c < 6; c++) s += ink(code, c, r) ? '#' : '.';
  return s;
}

bool row_has_ink(int code, int row) {
  for (int c = 0; c < 6; c++)
    if (ink(code, c, row)) return true;
  return false;
}

TEST(Font, GlyphOfA) {
  EXPECT_EQ(glyph('A'), ".###.." "#...#." "#####." "#...#." "#...#." "......");
}

TEST(Font, LettersKeepTheirCellsAndDescendersUseRowSix) {
  const std::string descenders = "gjpqy";
  for (int c = 0; c < 128; c++) {
    if (!std::isalnum(c)) continue;
    for (int r = 0; r < 6; r++) EXPECT_FALSE(ink(c, 5, r)) << "column 6 of " << char(c);
    bool desc = descenders.find(char(c)) != std::string::npos;
    EXPECT_EQ(row_has_ink(c, 5), desc) << "row 6 of " << char(c);
    EXPECT_TRUE(row_has_ink(c, 0) || row_has_ink(c, 1)) << char(c) << " reaches the top";
  }
}

TEST(Font, EveryVisibleCharacterHasItsOwnGlyph) {
  std::set<std::string> seen;
  for (int c = 1; c < 255; c++) {
    if (c == ' ') continue;
    std::string g = glyph(c);
    EXPECT_NE(g.find('#'), std::string::npos) << "code " << c << " is blank";
    // Printable ASCII must be told apart from every other glyph.
    if (c >= 33 && c <= 126) {
      EXPECT_TRUE(seen.insert(g).second) << "code " << c << " repeats another glyph";
    }
  }
  EXPECT_EQ(glyph(' '), std::string(36, '.'));
  EXPECT_EQ(glyph(0), std::string(36, '.'));
  EXPECT_EQ(glyph(255), std::string(36, '.'));
}

TEST(Font, BoxDrawingPiecesJoinTheirNeighbours) {
  // A horizontal line reaches both cell edges, a vertical one top and bottom.
  for (int c : {196, 197, 205, 206}) {
    EXPECT_TRUE(ink(c, 0, c == 196 || c == 197 ? 2 : 1)) << c;
    EXPECT_TRUE(ink(c, 5, c == 196 || c == 197 ? 2 : 1)) << c;
  }
  for (int c : {179, 186}) {
    EXPECT_TRUE(ink(c, c == 179 ? 2 : 1, 0)) << c;
    EXPECT_TRUE(ink(c, c == 179 ? 2 : 1, 5)) << c;
  }
  EXPECT_EQ(glyph(219), std::string(36, '#'));
}

// All 256 glyphs, 16 to a row, drawn on the screen and saved as a picture.
TEST(Font, SheetPicture) {
  start_player_machine(HL_SCRIPT{});
  std::memset(display_form.p, ui_colours[UI_GREY], 64000);
  for (int c = 0; c < 256; c++) {
    char text[2] = {char(c), 0};
    if (c >= 'a' && c <= 'z') {
      // draw_text shows lower case as capitals; the stored glyph is drawn
      // straight from the bitmap.
      stencil_bits(6, 6, 6 * c, 0, ui_font_bits, 192, 8 + (c % 16) * 9, 8 + (c / 16) * 9 + 1,
                   display_form.p, 320, ui_colours[UI_BLACK], 0);
      continue;
    }
    draw_text(text, 8 + (c % 16) * 9, 8 + (c / 16) * 9, ui_colours[UI_BLACK], stencil_bits, 0);
  }
  mach_present();
  ASSERT_FALSE(hl_captures().empty());
  EXPECT_TRUE(hl_write_png(hl_captures().back(), FB_TEST_OUTPUT_DIR "/font.png"));
}

}  // namespace
