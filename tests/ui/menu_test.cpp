// The menu bar and its pull-downs: geometry on the captured frames, the
// hover and keyboard paths, the interface's nesting, and every way out
// putting back exactly what lay under the bar, a panel and the highlight.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/case_name.h"
#include "tests/ui/player_machine.h"

namespace {

struct MenuFixture : testing::Test {
  std::vector<uint8_t> picture;
  HL_SCRIPT script;
  uint64_t ms = 0;

  void start() {
    start_player_machine(script);
    current_dialog = nullptr;
    picture = fill_screen_pattern();
  }
  void move(int x, int y) { hl_pointer(&script, hl_ms(ms += 20), x, y); }
  void buttons(int b) { hl_buttons(&script, hl_ms(ms += 20), uint16_t(b)); }
  void key(uint16_t k) { hl_key(&script, hl_ms(ms += 20), k); }
  // The pointer is where the script put it first: the bar's caller has
  // seen the event that brought it there.
  void arrive() { wait_input(); }

  // The last capture showing colour c at (x, y).
  const HL_CAPTURE* last_with(int x, int y, uint8_t c) {
    const HL_CAPTURE* found = nullptr;
    for (const HL_CAPTURE& cap : hl_captures())
      if (pixel_of(cap, x, y) == c) found = &cap;
    return found;
  }
  void expect_screen_is_picture() {
    EXPECT_EQ(pixels_changed(display_form.p, picture, 0, 0, 320, 200, false), 0);
  }
};

// A panel as the panel style draws it: dark edges, grey inside.
void expect_panel(const HL_CAPTURE& c, int x, int y, int w, int h) {
  const uint8_t dark = ui_colours[UI_DARK], grey = ui_colours[UI_GREY];
  for (int i = x; i < x + w; i++) {
    EXPECT_EQ(pixel_of(c, i, y), dark) << i;
    EXPECT_EQ(pixel_of(c, i, y + h - 1), dark) << i;
  }
  for (int j = y; j < y + h; j++) {
    EXPECT_EQ(pixel_of(c, x, j), dark) << j;
    EXPECT_EQ(pixel_of(c, x + w - 1, j), dark) << j;
  }
  EXPECT_EQ(pixel_of(c, x + 1, y + 1), grey);
  EXPECT_EQ(pixel_of(c, x + w - 2, y + h - 2), grey);
  EXPECT_NE(pixel_of(c, x + w, y + 1), grey);
  EXPECT_NE(pixel_of(c, x + 1, y + h), dark);
}

TEST_F(MenuFixture, BarIsGreyWithADarkUnderlineAndTheTwoTitles) {
  start();
  interface_on();
  const uint8_t* s = display_form.p;
  for (int x = 0; x < 320; x++) {
    for (int y = 0; y < 7; y++) {
      const uint8_t p = s[y * 320 + x];
      ASSERT_TRUE(p == ui_colours[UI_GREY] || p == ui_colours[UI_BLACK]) << x << "," << y;
    }
    ASSERT_EQ(s[7 * 320 + x], ui_colours[UI_DARK]) << x;
  }
  EXPECT_EQ(pixels_changed(s, picture, 0, 0, 320, 8, true), 0) << "only the bar is drawn";
  // "PLAYER" at (6 + 2, -1 + 1): the left leg of the P in column 8 from
  // row 1 (the glyph's first row); "FILE" from column 89.
  EXPECT_EQ(s[1 * 320 + 8], ui_colours[UI_BLACK]);
  EXPECT_EQ(s[1 * 320 + 7], ui_colours[UI_GREY]);
  EXPECT_EQ(s[1 * 320 + 89], ui_colours[UI_BLACK]);
  interface_off();
  expect_screen_is_picture();
}

TEST_F(MenuFixture, InterfaceNestsAndOnlyTheOutermostPairDrawsAndErases) {
  // A picture that has no grey: the interface takes entries 251-255.
  start_player_machine(script);
  current_dialog = nullptr;
  for (int i = 0; i < 768; i++) display_form.cmap[i] = (i % 3 == 0) ? uint8_t(i / 12) : 0;
  jset_colors(0, 256, display_form.cmap);
  find_ui_colours();
  ASSERT_TRUE(ui_colours_reserved);
  picture = fill_screen_pattern();
  interface_on();
  interface_on();
  EXPECT_EQ(interface_depth, 2);
  const std::vector<uint8_t> with_bar = screen_now();
  interface_off();
  EXPECT_EQ(interface_depth, 1);
  EXPECT_EQ(screen_now(), with_bar) << "the bar stays after the inner off";
  EXPECT_EQ(mach_dac()[251 * 3 + 1], ui_rgb[1]) << "interface colours still loaded";
  interface_off();
  EXPECT_EQ(interface_depth, 0);
  expect_screen_is_picture();
  EXPECT_EQ(0, std::memcmp(mach_dac() + 251 * 3, display_form.cmap + 251 * 3, 15))
      << "the picture's own colours are back in 251-255";
}

TEST_F(MenuFixture, HoveringOpensAPanelAndMovingAlongTheBarSwitchesPanels) {
  // (The pointer stays on row 2, so the cursor keeps off the panels' top
  // edges.)
  move(60, 2);    // on PLAYER
  move(120, 2);   // on FILE
  move(200, 2);   // on the bar, no title: FILE's panel stays
  move(200, 60);  // away: the menu ends
  start();
  interface_on();
  const std::vector<uint8_t> with_bar = screen_now();
  arrive();
  EXPECT_EQ(menu_bar_interact(), 0);
  EXPECT_TRUE(input_held) << "the event that closed the menu is seen again";
  EXPECT_EQ(screen_now(), with_bar);

  // Panel A at (5, 7), 41 x 27, then panel B at (86, 7), 89 x 27 with A gone.
  const HL_CAPTURE* a = last_with(5, 33, ui_colours[UI_DARK]);
  ASSERT_TRUE(a);
  expect_panel(*a, 5, 7, 41, 27);
  const HL_CAPTURE* b = last_with(86, 33, ui_colours[UI_DARK]);
  ASSERT_TRUE(b);
  expect_panel(*b, 86, 7, 89, 27);
  EXPECT_EQ(pixels_changed(b->pixels, with_bar, 5, 7, 41, 27, false), 0) << "panel A put back";
  interface_off();
}

TEST_F(MenuFixture, ItemUnderThePointerIsFramedInRedAndTheFrameMovesWithIt) {
  // The cursor's cross is centred on the pointer: its column and row are
  // left out of the checks.
  move(20, 3);
  move(20, 12);  // ABOUT: (6, 8), 39 x 9
  move(20, 28);  // QUIT: (6, 24)
  move(300, 100);
  start();
  arrive();
  menu_bar_interact();
  const uint8_t red = ui_colours[UI_RED];
  const HL_CAPTURE* about = last_with(6, 8, red);
  ASSERT_TRUE(about);
  for (int x = 6; x < 45; x++) {
    if (x == 20) continue;
    EXPECT_EQ(pixel_of(*about, x, 8), red) << x;
    EXPECT_EQ(pixel_of(*about, x, 16), red) << x;
  }
  for (int y = 8; y < 17; y++) {
    EXPECT_EQ(pixel_of(*about, 6, y), red) << y;
    EXPECT_EQ(pixel_of(*about, 44, y), red) << y;
  }
  EXPECT_NE(pixel_of(*about, 45, 8), red);
  EXPECT_NE(pixel_of(*about, 6, 17), red);
  const HL_CAPTURE* quit = last_with(6, 24, red);
  ASSERT_TRUE(quit);
  EXPECT_NE(pixel_of(*quit, 6, 8), red) << "the old frame is gone";
  expect_screen_is_picture();
}

TEST_F(MenuFixture, PanelStaysOpenUpTo8PixelsBelowIt) {
  move(20, 3);
  move(20, 40);  // panel A ends at row 33: 7 rows below, still open
  move(20, 41);  // 8 below: still open
  move(20, 42);  // 9 below: closes
  start();
  arrive();
  EXPECT_EQ(menu_bar_interact(), 0);
  EXPECT_TRUE(input_held);
  EXPECT_EQ(mouse_y, 42);
  expect_screen_is_picture();
}

TEST_F(MenuFixture, AKeyWhilePanelIsOpenEndsTheMenuAndIsHandedOn) {
  move(20, 3);
  key(0x1071);  // q
  start();
  arrive();
  EXPECT_EQ(menu_bar_interact(), 0);
  EXPECT_TRUE(input_held);
  EXPECT_TRUE(key_hit);
  EXPECT_EQ(key_code, 0x1071);
  expect_screen_is_picture();
}

TEST_F(MenuFixture, ClickOnTheSeparatorChoosesItemOneOfMenuZero) {
  move(20, 3);
  move(20, 20);  // "------": (6, 16)
  buttons(1);
  buttons(0);
  start();
  arrive();
  EXPECT_EQ(menu_bar_interact(), 1);
  EXPECT_EQ(chosen_menu, 0);
  EXPECT_EQ(chosen_item, 1);
  EXPECT_EQ(mouse_buttons & 1, 0) << "returns after the release";
  expect_screen_is_picture();
}

TEST_F(MenuFixture, ClickOnTheLastFileItemChoosesIt) {
  move(100, 3);
  move(100, 28);
  buttons(1);
  buttons(0);
  start();
  arrive();
  EXPECT_EQ(menu_bar_interact(), 1);
  EXPECT_EQ(chosen_menu, 1);
  EXPECT_EQ(chosen_item, 2);
}

struct KEY_CASE {
  const char* what;
  std::vector<uint16_t> keys;
  bool click;
  int result, menu, item;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const KEY_CASE& c, std::ostream* os) { *os << c.what; }

struct MenuByKey : MenuFixture, testing::WithParamInterface<KEY_CASE> {};

TEST_P(MenuByKey, ChoosesByFirstLetters) {
  const KEY_CASE& k = GetParam();
  for (size_t i = 1; i < k.keys.size(); i++) key(k.keys[i]);
  if (k.click) {
    move(200, 100);
    buttons(1);
    buttons(0);
  }
  start();
  key_code = k.keys[0];
  chosen_item = -7;
  const size_t before = hl_captures().size();
  EXPECT_EQ(menu_by_key(menu_root), k.result);
  if (k.result != 0) {
    EXPECT_EQ(chosen_menu, k.menu);
  }
  if (k.result == 1) {
    EXPECT_EQ(chosen_item, k.item);
  }
  if (k.result == 0) {
    EXPECT_EQ(hl_captures().size(), before) << "nothing shown";
  }
  expect_screen_is_picture();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuByKey,
    testing::Values(KEY_CASE{"x matches no title", {0x2D78}, false, 0, 0, 0},
                    KEY_CASE{"p then a click", {0x1970}, true, -1, 0, 0},
                    KEY_CASE{"f then s", {0x2166, 0x1F73}, false, 1, 1, 2},
                    KEY_CASE{"capital P then capital Q", {0x1950, 0x1051}, false, 1, 0, 2},
                    KEY_CASE{"p then a", {0x1970, 0x1E61}, false, 1, 0, 0},
                    KEY_CASE{"f then x matches no item", {0x2166, 0x2D78}, false, -1, 1, -1},
                    KEY_CASE{"F1 is no letter", {0x3B00}, false, 0, 0, 0}),
    CaseNameFromWhat());

// Without the memory for a save-under nothing is drawn and the calls say so.
TEST_F(MenuFixture, NoMemoryForTheBarLeavesItOffTillTheNextOn) {
  start();
  fail_save_under_from(1);
  interface_on();
  EXPECT_EQ(interface_depth, 1);
  expect_screen_is_picture();
  interface_off();
  expect_screen_is_picture();
  save_under_alloc = std::malloc;
  interface_on();
  EXPECT_EQ(display_form.p[7 * 320], ui_colours[UI_DARK]);
  interface_off();
}

TEST_F(MenuFixture, NoMemoryForAPanelEndsTheMenuAtOnce) {
  move(20, 3);
  start();
  interface_on();
  const std::vector<uint8_t> with_bar = screen_now();
  fail_save_under_from(1);
  arrive();
  EXPECT_EQ(menu_bar_interact(), 0);
  EXPECT_EQ(screen_now(), with_bar);
  EXPECT_EQ(menu_by_key(menu_root), 0) << "key_code is still 0: no title";
  key_code = 0x1970;
  EXPECT_EQ(menu_by_key(menu_root), 0);
  EXPECT_EQ(screen_now(), with_bar);
  save_under_alloc = std::malloc;
  interface_off();
  expect_screen_is_picture();
}

TEST_F(MenuFixture, NoMemoryForTheHighlightEndsTheMenuWithThePanelPutBack) {
  move(20, 3);
  move(20, 12);
  start();
  fail_save_under_from(2);  // the panel gets its block, the highlight not
  arrive();
  EXPECT_EQ(menu_bar_interact(), 0);
  expect_screen_is_picture();
}

}  // namespace
