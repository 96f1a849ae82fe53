// Gadgets: the order clicks and keys are tried in, disabled gadgets, the
// dialog loop's endings, radio groups, the styles' shapes, and a dialog's
// save-under.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/ui/styles.h"
#include "tests/support/case_name.h"
#include "tests/ui/player_machine.h"

namespace {

// It grows across calls and is shared by the whole file, so a test that checks it clears it just
// before dispatching or running a dialog.
std::string called;  // names of the gadgets whose routines ran, in order

// Adds the first letter of the gadget's text, so text must not be null. A click or key leaves a
// capital here, and note_rclick adds the same letter in lower case, which tells the two routines
// apart: C gives "C" for an action and "c" for a right click.
void note_action(GADGET* g) { called += static_cast<char*>(g->text)[0]; }
void note_rclick(GADGET* g) { called += char(static_cast<char*>(g->text)[0] - 'A' + 'a'); }
// Notes the gadget before ending the dialog, so a test can see both which action ran and that
// run_dialog returned because of it.
void ending_action(GADGET* g) {
  note_action(g);
  end_dialog();
}

// Writable arrays, not literals, because drawing a label turns it into capitals in place. These
// are capitals already, so drawing leaves them as they are.
char name_r[] = "R", name_a[] = "A", name_b[] = "B", name_c[] = "C";

// root R (0, 100, 200 x 60) with children A (10, 110, 100 x 40) and B
// (50, 120, 100 x 30), later in the list and overlapping A; C (60, 125,
// 20 x 10) is B's child.
struct Tree {
  // The first pointer is the next sibling and the second the first child. The gadgets point at
  // each other inside one Tree, so a copied Tree would still link to the gadgets of the original.
  GADGET c{nullptr, nullptr, 60, 125, 20, 10, name_c, draw_small_button, note_action, nullptr,
           0, 'c', note_rclick, 0};
  // The key 0x4800 has a zero low byte, so it can match only as a whole key word, unlike the
  // letters of A and C.
  GADGET b{nullptr, &c, 50, 120, 100, 30, name_b, draw_small_button, note_action, nullptr,
           0, 0x4800, note_rclick, 0};
  // A spans columns 10 to 110 and B starts at 50, so from row 120 down they share columns 50 to
  // 110. Clicks there show which sibling is asked first.
  GADGET a{&b, nullptr, 10, 110, 100, 40, name_a, draw_small_button, note_action, nullptr,
           0, 'a', note_rclick, 0};
  GADGET r{nullptr, &a, 0, 100, 200, 60, name_r, draw_window, note_action, nullptr,
           0, 0, note_rclick, 0};
};

// One press at (x, y) on a fresh Tree; called is the exact record expected, empty when no routine
// may run.
struct CLICK_CASE {
  const char* what;
  int x, y;
  uint16_t buttons;
  bool taken;
  const char* called;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const CLICK_CASE& c, std::ostream* os) { *os << c.what; }

struct ClickOrder : testing::TestWithParam<CLICK_CASE> {};

TEST_P(ClickOrder, LaterSiblingsThenChildrenThenTheGadget) {
  const CLICK_CASE& k = GetParam();
  HL_SCRIPT s;
  start_player_machine(s);
  Tree t;
  mouse_x = int16_t(k.x);
  mouse_y = int16_t(k.y);
  // With no button held before, the case's button is a new press.
  mouse_prev_buttons = 0;
  mouse_buttons = k.buttons;
  called.clear();
  EXPECT_EQ(dispatch_click(&t.r), k.taken ? 1 : 0);
  EXPECT_EQ(called, k.called);
}

// The point (65, 130) lies in all four gadgets, so "C" proves the order. (55, 125) is left of C
// but in B, A and R; (20, 115) is above and left of B, leaving A and R. R ends at 0 + 200 and 100
// + 60, and that column and row still count as inside.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, ClickOrder,
    testing::Values(CLICK_CASE{"child of the later sibling first", 65, 130, 1, true, "C"},
                    CLICK_CASE{"later sibling over the earlier", 55, 125, 1, true, "B"},
                    CLICK_CASE{"earlier sibling where only it is", 20, 115, 1, true, "A"},
                    CLICK_CASE{"parent last", 180, 105, 1, true, "R"},
                    CLICK_CASE{"right edge and bottom edge included", 200, 160, 1, true, "R"},
                    CLICK_CASE{"outside the tree", 201, 105, 1, false, ""},
                    CLICK_CASE{"right button calls the right click", 65, 130, 2, true, "c"}),
    CaseNameFromWhat());

TEST(Gadget, DisabledGadgetSwallowsTheClickButNotItsKey) {
  HL_SCRIPT s;
  start_player_machine(s);
  Tree t;
  // (55, 125) lies in B and A. The click counts as taken although no routine runs, so it does not
  // fall through to A; the key path ignores the disabled flag.
  t.b.disabled = 1;
  mouse_x = 55;
  mouse_y = 125;
  mouse_prev_buttons = 0;
  mouse_buttons = 1;
  called.clear();
  EXPECT_EQ(dispatch_click(&t.r), 1);
  EXPECT_EQ(called, "") << "neither B nor A behind it";
  key_hit = 1;
  key_code = 0x4800;  // cursor up: B's key is its scan code x 256
  EXPECT_EQ(dispatch_key(&t.r), 1);
  EXPECT_EQ(called, "B");
}

// In key the high byte is the scan code and the low byte the character: 0x1E41 is scan code 1Eh
// with "A".
struct KEYS_CASE {
  const char* what;
  uint16_t key;
  int taken;
  const char* called;
  int done;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const KEYS_CASE& c, std::ostream* os) { *os << c.what; }

struct KeyOrder : testing::TestWithParam<KEYS_CASE> {};

TEST_P(KeyOrder, MatchesLowerCaseOrTheWholeKeyWord) {
  const KEYS_CASE& k = GetParam();
  HL_SCRIPT s;
  start_player_machine(s);
  Tree t;
  t.r.key = 'a';  // the root also answers "a", but is tried after A
  called.clear();
  // Cleared first because the space case expects dispatch_key itself to set it to 1, with no
  // gadget called.
  dialog_done = 0;
  key_hit = 1;
  key_code = k.key;
  EXPECT_EQ(dispatch_key(&t.r), k.taken);
  EXPECT_EQ(called, k.called);
  EXPECT_EQ(dialog_done, k.done);
}

INSTANTIATE_TEST_SUITE_P(
    Dispatch, KeyOrder,
    testing::Values(KEYS_CASE{"upper case A triggers key a", 0x1E41, 1, "A", 0},
                    KEYS_CASE{"lower case c triggers the child", 0x2E63, 1, "C", 0},
                    KEYS_CASE{"arrow key by its scan code", 0x4800, 1, "B", 0},
                    KEYS_CASE{"space ends the dialog", 0x3920, 1, "", 1},
                    KEYS_CASE{"a key nobody has", 0x2D78, 0, "", 0}),
    CaseNameFromWhat());

// The key word 0000h (Ctrl+Break) is no gadget's shortcut, not even of
// the gadgets that have none.
TEST(Gadget, KeyWordZeroTriggersNothing) {
  HL_SCRIPT s;
  start_player_machine(s);
  Tree t;
  // A and R now both have key 0, equal to the key word, so a plain comparison would match them.
  t.a.key = 0;
  called.clear();
  key_hit = 1;
  key_code = 0;
  EXPECT_EQ(dispatch_key(&t.r), 0);
  EXPECT_EQ(called, "");
}

// Tests first queue their input with move and click, then call start, which hands the script to
// the machine. Each queued event is 20 ms after the last, so they arrive in the order written.
struct DialogRun : testing::Test {
  HL_SCRIPT s;
  uint64_t ms = 0;
  Tree t;
  std::vector<uint8_t> picture;
  void move(int x, int y) { hl_pointer(&s, hl_ms(ms += 20), x, y); }
  void click() {
    hl_buttons(&s, hl_ms(ms += 20), 1);
    hl_buttons(&s, hl_ms(ms += 20), 0);
  }
  void start() {
    start_player_machine(s);
    // The menu tree is dropped because the pictures are compared on the basis that the dialog and
    // the pointer are the sole things drawn over the pattern.
    menu_root = nullptr;
    picture = fill_screen_pattern();
  }
};

TEST_F(DialogRun, ClickOutsideCancelsWithResultZeroAndPutsThePictureBack) {
  move(250, 50);
  click();
  start();
  GADGET* before = current_dialog;
  EXPECT_EQ(run_dialog(&t.r, wait_click_or_key, nullptr), 0);
  EXPECT_EQ(current_dialog, before);
  EXPECT_EQ(interface_depth, 0);
  EXPECT_EQ(pixels_changed(display_form.p, picture, 0, 0, 320, 200, false), 0);
  // While it ran, the window covered exactly (0, 100) to (200, 160).
  const HL_CAPTURE& c = hl_captures().front();
  EXPECT_EQ(pixel_of(c, 0, 100), ui_colours[UI_DARK]);
  EXPECT_EQ(pixel_of(c, 200, 160), ui_colours[UI_DARK]);
  // The last argument of pixels_changed picks the side: false counts inside the rectangle, true
  // outside it. The cursor in the top left corner is counted first, and that must be the whole
  // difference outside the window. The window is 201 x 61 because its far edges are included.
  const int cursor = pixels_changed(c.pixels, picture, 0, 0, 9, 9, false);  // pointer at 0, 0
  EXPECT_EQ(pixels_changed(c.pixels, picture, 0, 100, 201, 61, true), cursor);
}

TEST_F(DialogRun, ActionThatEndsTheDialogGivesOneAndTheStartGadgetRunsFirst) {
  move(20, 115);  // A
  click();
  start();
  t.a.action = ending_action;
  called.clear();
  // C is passed as the start gadget and its action does not end the dialog, so the loop goes on to
  // the queued click on A, giving "CA".
  EXPECT_EQ(run_dialog(&t.r, wait_click_or_key, &t.c), 1);
  EXPECT_EQ(called, "CA");
}

TEST_F(DialogRun, SpaceEndsTheDialogWithOne) {
  hl_key(&s, hl_ms(20), 0x3920);
  start();
  EXPECT_EQ(run_dialog(&t.r, wait_click_or_key, nullptr), 1);
}

TEST_F(DialogRun, NestedDialogsPutTheOuterOneBack) {
  hl_key(&s, hl_ms(20), 0x3920);
  start();
  // A stand-alone gadget serves as the outer dialog. The inner run ends by setting dialog_done, so
  // a 0 afterwards shows that the outer dialog's own value came back.
  GADGET outer{};
  current_dialog = &outer;
  dialog_done = 0;
  EXPECT_EQ(run_dialog(&t.r, wait_click_or_key, nullptr), 1);
  EXPECT_EQ(current_dialog, &outer);
  EXPECT_EQ(dialog_done, 0);
  // outer is a local, so the global must not keep pointing at it after the test.
  current_dialog = nullptr;
}

TEST_F(DialogRun, NoMemoryForTheDialogDrawsNothingButItStillRuns) {
  move(20, 115);
  click();
  start();
  // The argument is the number of the first save-under request to fail, so here even the dialog's
  // own one does.
  fail_save_under_from(1);
  t.a.action = ending_action;
  called.clear();
  EXPECT_EQ(run_dialog(&t.r, wait_click_or_key, nullptr), 1);
  EXPECT_EQ(called, "A");
  EXPECT_EQ(pixels_changed(display_form.p, picture, 0, 0, 320, 200, false), 0);
  for (const HL_CAPTURE& c : hl_captures())
    EXPECT_NE(pixel_of(c, 0, 100), ui_colours[UI_DARK]) << "nothing was drawn";
}

// Radio group: three small buttons on one variable.
TEST(Radio, SelectRedrawsTheOldMemberUnselectedAndTheNewOneSelected) {
  HL_SCRIPT s;
  start_player_machine(s);
  fill_screen_pattern();
  int16_t choice = 1;
  char l0[] = "X", l1[] = "Y", l2[] = "Z";
  // The three share choice, and each is selected when choice equals its value: 2 for z, 1 for y, 0
  // for x. They are declared last to first so that each can point at the next.
  GADGET z{nullptr, nullptr, 100, 10, 20, 10, l2, draw_small_button, radio_select, &choice, 2, 0,
           nullptr, 0};
  GADGET y{&z, nullptr, 60, 10, 20, 10, l1, draw_small_button, radio_select, &choice, 1, 0,
           nullptr, 0};
  GADGET x{&y, nullptr, 20, 10, 20, 10, l0, draw_small_button, radio_select, &choice, 0, 0,
           nullptr, 0};
  GADGET root{nullptr, &x, 0, 0, 200, 40, nullptr, draw_window, nullptr, nullptr, 0, 0, nullptr, 0};
  // z has no link back to y, so the root is made current to give radio_select a way to the old
  // member.
  current_dialog = &root;
  draw_gadget_tree(&root);
  const uint8_t* p = display_form.p;
  // Column 62 is two pixels inside Y's left edge, on the fill beside the label, so it shows the
  // selected state. 102 and 22 are the same spot in Z and X.
  EXPECT_EQ(p[15 * 320 + 62], ui_colours[UI_LIGHT]) << "Y selected";
  EXPECT_EQ(p[15 * 320 + 102], ui_colours[UI_GREY]);
  radio_select(&z);
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(y.value, 1) << "its value is put back after the redraw";
  EXPECT_EQ(p[15 * 320 + 62], ui_colours[UI_GREY]) << "Y drawn unselected";
  EXPECT_EQ(p[15 * 320 + 102], ui_colours[UI_LIGHT]) << "Z drawn selected";
  EXPECT_EQ(p[15 * 320 + 22], ui_colours[UI_GREY]);
  current_dialog = nullptr;
}

// The shapes, pixel by pixel at the corners: small buttons cut the corner,
// big buttons round it, draw_pressed shows the selected look.
TEST(Styles, SmallButtonCutsItsCornersAndBigButtonRoundsThem) {
  HL_SCRIPT s;
  start_player_machine(s);
  const std::vector<uint8_t> picture = fill_screen_pattern();
  char label[] = "ok";
  GADGET g{nullptr, nullptr, 40, 40, 30, 12, label, draw_small_button, nullptr, nullptr, 0, 0,
           nullptr, 0};
  const uint8_t* p = display_form.p;
  const uint8_t dark = ui_colours[UI_DARK], grey = ui_colours[UI_GREY];
  draw_gadget(&g);
  EXPECT_EQ(p[40 * 320 + 40], picture[40 * 320 + 40]) << "corner left";
  EXPECT_EQ(p[40 * 320 + 41], dark);
  EXPECT_EQ(p[52 * 320 + 70], picture[52 * 320 + 70]) << "corner at (x + w, y + h)";
  EXPECT_EQ(p[52 * 320 + 69], dark);
  EXPECT_EQ(p[41 * 320 + 41], grey);
  EXPECT_EQ(pixels_changed(p, picture, 40, 40, 31, 13, true), 0);
  EXPECT_STREQ(label, "OK") << "labels are drawn, and left, in capitals";

  // The copy shares label, which the first drawing has already made capitals.
  GADGET big = g;
  big.x = 100;
  big.draw = draw_big_button;
  draw_gadget(&big);
  EXPECT_EQ(p[40 * 320 + 101], picture[40 * 320 + 101]);
  EXPECT_EQ(p[40 * 320 + 102], dark);
  EXPECT_EQ(p[41 * 320 + 101], dark) << "the dot inside the corner";
  EXPECT_EQ(p[41 * 320 + 102], grey);

  // g has no variable, so draw_gadget showed it grey. draw_pressed must give the selected fill
  // anyway and leave data null again.
  draw_pressed(&g);
  EXPECT_EQ(p[41 * 320 + 41], ui_colours[UI_LIGHT]);
  EXPECT_EQ(g.data, nullptr);
}

// The label's ink inside the frame: every pixel that is not the fill is the
// text colour, red when selected, black otherwise, dark when disabled.
TEST(Styles, TextColourFollowsSelectedAndDisabled) {
  HL_SCRIPT s;
  start_player_machine(s);
  // Selection sets the fill, while the disabled state takes precedence over it for the ink:
  // disabled and selected gives dark text on light.
  struct {
    const char* what;
    int16_t data;  // the selected value is 1
    uint8_t disabled;
    int fill, ink;
  } const cases[] = {
      {"plain", 0, 0, UI_GREY, UI_BLACK},
      {"selected", 1, 0, UI_LIGHT, UI_RED},
      {"disabled", 0, 1, UI_GREY, UI_DARK},
      {"disabled and selected", 1, 1, UI_LIGHT, UI_DARK},
  };
  using Style = void (*)(GADGET*);
  for (Style style : {Style(draw_small_button), Style(draw_big_button), Style(draw_label)}) {
    for (const auto& c : cases) {
      // Repainted for each case so that ink from the previous style or case cannot be counted.
      fill_screen_pattern();
      int16_t variable = c.data;
      char label[] = "HI";
      GADGET g{nullptr, nullptr, 40, 40, 30, 12, label, style, nullptr, &variable, 1, 0, nullptr, c.disabled};
      draw_gadget(&g);
      const uint8_t* p = display_form.p;
      const bool filled = style != Style(draw_label);
      int ink = 0, other = 0;
      // The area stays clear of the frame, which is dark. A disabled label is dark too, so frame
      // pixels would otherwise count as its ink.
      for (int y = 43; y < 51; y++)
        for (int x = 43; x < 68; x++) {
          const uint8_t v = p[y * 320 + x];
          // draw_label paints no fill, so around its letters the background pattern must show,
          // which here has values 100 to 106.
          if (v == ui_colours[c.ink]) ink++;
          else if (filled ? v != ui_colours[c.fill] : v < 100 || v > 106) other++;
        }
      EXPECT_GT(ink, 0) << c.what;
      EXPECT_EQ(other, 0) << c.what;
    }
  }
}

TEST(Styles, TitleBarAndWindowCoverTheirWholeExtent) {
  HL_SCRIPT s;
  start_player_machine(s);
  const std::vector<uint8_t> picture = fill_screen_pattern();
  GADGET w{nullptr, nullptr, 10, 20, 50, 30, nullptr, draw_window, nullptr, nullptr, 0, 0,
           nullptr, 0};
  draw_gadget(&w);
  const uint8_t* p = display_form.p;
  EXPECT_EQ(p[20 * 320 + 10], ui_colours[UI_DARK]);
  EXPECT_EQ(p[50 * 320 + 60], ui_colours[UI_DARK]);
  EXPECT_EQ(p[49 * 320 + 59], ui_colours[UI_GREY]);
  EXPECT_EQ(pixels_changed(p, picture, 10, 20, 51, 31, true), 0);
  // Taken after the window is drawn, since the window stays on the screen and would count as a
  // change against picture.
  const std::vector<uint8_t> before = screen_now();
  char t[] = "T";
  GADGET bar{nullptr, nullptr, 100, 20, 30, 8, t, draw_title_bar, nullptr, nullptr, 0, 0, nullptr,
             0};
  draw_gadget(&bar);
  EXPECT_EQ(p[28 * 320 + 130], ui_colours[UI_DARK]);
  // The bar is 30 x 8 but covers 31 x 9 pixels, columns 100 to 130 and rows 20 to 28.
  EXPECT_EQ(pixels_changed(p, before, 100, 20, 31, 9, true), 0);
}

}  // namespace
