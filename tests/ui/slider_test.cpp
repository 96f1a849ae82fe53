// The number slider: the knob's place and width as the layout computes
// them, the drawing at both ends, the arrows at the ends of the range and
// dragging.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/case_name.h"
#include "tests/ui/player_machine.h"

namespace {

struct LAYOUT_CASE {
  const char* what;
  int32_t min, max, value;
  int16_t offset;
  int kx, kw;
  const char* text;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const LAYOUT_CASE& c, std::ostream* os) { *os << c.what; }

struct SliderLayout : testing::TestWithParam<LAYOUT_CASE> {};

// Both panel sliders are 115 x 10; the track is 89 pixels from x + 13.
TEST_P(SliderLayout, KnobPlaceAndWidth) {
  const LAYOUT_CASE& k = GetParam();
  // A range that passes 16 bits (the frames of a long animation) needs a
  // variable of 32.
  const bool wide = k.max > 32767 || k.value > 32767;
  int16_t v = int16_t(k.value);
  int32_t wide_v = k.value;
  SLIDER s{k.min, k.max, wide ? nullptr : &v, k.offset, nullptr, wide ? &wide_v : nullptr};
  GADGET g{nullptr, nullptr, 201, 186, 115, 10, &s, draw_slider, work_slider, nullptr, 0, 0,
           nullptr, 0};
  SLIDER_KNOB knob = slider_layout(&g);
  EXPECT_EQ(knob.x, k.kx);
  EXPECT_EQ(knob.w, k.kw);
  EXPECT_EQ(knob.y, 188);
  EXPECT_EQ(knob.h, 6);
  EXPECT_STREQ(knob.text, k.text);
}

INSTANTIATE_TEST_SUITE_P(
    Panel, SliderLayout,
    testing::Values(
        LAYOUT_CASE{"speed 0 starts the knob at x plus 13", 0, 120, 0, 0, 214, 6, "0"},
        LAYOUT_CASE{"speed 120 ends the knob at x plus w minus 13", 0, 120, 120, 0, 285, 18, "120"},
        LAYOUT_CASE{"speed 60 in between", 0, 120, 60, 0, 252, 12, "60"},
        LAYOUT_CASE{"a value above max is drawn at max with its own number", 0, 120, 200, 0, 285,
                    18, "200"},
        LAYOUT_CASE{"a range of one value fills the track", 0, 0, 0, 1, 214, 89, "1"},
        LAYOUT_CASE{"frame 5 of 10", 0, 9, 4, 1, 249, 9, "5"},
        LAYOUT_CASE{"a number wider than the track", 0, 0, -32768, -1, 214, 89, "-32769"},
        LAYOUT_CASE{"frame 1 of 40000", 0, 39999, 0, 1, 214, 6, "1"},
        LAYOUT_CASE{"frame 20000 of 40000", 0, 39999, 19999, 1, 243, 30, "20000"},
        LAYOUT_CASE{"frame 40000 of 40000 ends the knob at the track's end", 0, 39999, 39999, 1,
                    273, 30, "40000"}),
    CaseNameFromWhat());

struct SliderWork : testing::Test {
  HL_SCRIPT script;
  uint64_t ms = 0;
  int16_t value = 0;
  SLIDER s{0, 120, &value, 0, nullptr, nullptr};
  GADGET g{nullptr, nullptr, 201, 186, 115, 10, &s, draw_slider, work_slider, nullptr, 0, 0,
           nullptr, 0};
  void move(int x, int y) { hl_pointer(&script, hl_ms(ms += 20), x, y); }
  void buttons(int b) { hl_buttons(&script, hl_ms(ms += 20), uint16_t(b)); }
  void start() {
    start_player_machine(script);
    fill_screen_pattern();
    slider_past_max = slider_past_min = 0;
    draw_slider(&g);
    // The press that starts the slider's work, as the dialog sees it.
    while (!(mouse_buttons & 1)) wait_input();
  }
};

int changes = 0;
void count_change() { changes++; }

TEST_F(SliderWork, LeftArrowAtMinKeepsTheValueAndSaysSo) {
  move(205, 190);
  buttons(1);
  buttons(0);
  start();
  work_slider(&g);
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(slider_past_min);
  EXPECT_FALSE(slider_past_max);
}

TEST_F(SliderWork, RightArrowStepsUpAndAtMaxSaysSo) {
  move(313, 190);
  buttons(1);
  buttons(0);
  start();
  value = 119;
  work_slider(&g);
  EXPECT_EQ(value, 120);
  EXPECT_FALSE(slider_past_max);
  slider_step_up(&g);
  EXPECT_EQ(value, 120);
  EXPECT_TRUE(slider_past_max);
}

// While an arrow is held its arrow is red; let go, it is black again.
uint8_t arrow_ink_while_held = 0;
int arrow_x = 0;
void note_arrow_ink() { arrow_ink_while_held = display_form.p[188 * 320 + arrow_x]; }

TEST_F(SliderWork, TheHeldArrowIsRedUntilLetGo) {
  struct {
    const char* what;
    int x, ink_x;  // where the press is, a pixel of the arrow's top row
    int16_t start, after;
  } const cases[] = {{"left", 205, 206, 60, 59}, {"right", 313, 311, 60, 61}};
  for (const auto& c : cases) {
    script = HL_SCRIPT{};
    ms = 0;
    move(c.x, 190);
    buttons(1);
    ms += 150;  // held less than the repeat delay: one step
    buttons(0);
    start();
    value = c.start;
    arrow_x = c.ink_x;
    arrow_ink_while_held = 0;
    s.on_change = note_arrow_ink;
    work_slider(&g);
    EXPECT_EQ(value, c.after) << c.what;
    EXPECT_EQ(arrow_ink_while_held, ui_colours[UI_RED]) << c.what;
    EXPECT_EQ(display_form.p[188 * 320 + c.ink_x], ui_colours[UI_BLACK]) << c.what;
  }
}

TEST_F(SliderWork, DraggingTheKnobFollowsThePointer) {
  move(216, 190);  // on the knob at 0; 2 along the track: value 2
  buttons(1);
  move(260, 190);  // 46 along the track: 46 x 121 / 89
  move(260, 150);  // off the slider: the drag goes on
  buttons(0);
  start();
  s.on_change = count_change;
  changes = 0;
  work_slider(&g);
  EXPECT_EQ(value, 62);
  EXPECT_EQ(changes, 2) << "2, then 62; the pointer off the slider changes nothing";
  // The knob is drawn where the value puts it, and nowhere else.
  SLIDER_KNOB k = slider_layout(&g);
  EXPECT_EQ(display_form.p[(k.y + k.h) * 320 + k.x], ui_colours[UI_BLACK]);
  EXPECT_EQ(display_form.p[190 * 320 + 215], ui_colours[UI_GREY]);
}

TEST_F(SliderWork, DraggingPastEitherEndGivesMinAndMax) {
  move(216, 190);
  buttons(1);
  move(319, 190);
  move(0, 190);
  move(319, 190);
  buttons(0);
  start();
  work_slider(&g);
  EXPECT_EQ(value, 120);
}

// The drawing: frame, arrow boxes, arrows in black, knob and number.
TEST(SliderDraw, FrameArrowBoxesAndKnob) {
  HL_SCRIPT script;
  start_player_machine(script);
  const std::vector<uint8_t> picture = fill_screen_pattern();
  int16_t value = 0;
  SLIDER s{0, 120, &value, 0, nullptr, nullptr};
  GADGET g{nullptr, nullptr, 201, 186, 115, 10, &s, draw_slider, work_slider, nullptr, 0, 0,
           nullptr, 0};
  draw_slider(&g);
  const uint8_t* p = display_form.p;
  const uint8_t dark = ui_colours[UI_DARK], black = ui_colours[UI_BLACK];
  EXPECT_EQ(pixels_changed(p, picture, 201, 186, 116, 11, true), 0);
  for (int x = 201; x <= 316; x++) {
    EXPECT_EQ(p[186 * 320 + x], dark) << x;
    EXPECT_EQ(p[196 * 320 + x], dark) << x;
  }
  // Arrow boxes: right edges at x + 11 and x + w.
  for (int y = 186; y <= 196; y++) {
    EXPECT_EQ(p[y * 320 + 212], dark) << y;
    EXPECT_EQ(p[y * 320 + 305], dark) << y;
  }
  // The left arrow's point (row 3 of the icon, 0xFF) at its centre row 191.
  for (int x = 203; x <= 210; x++) EXPECT_EQ(p[191 * 320 + x], black) << x;
  EXPECT_EQ(p[188 * 320 + 206], black) << "top row 0x10 of the left arrow";
  EXPECT_EQ(p[188 * 320 + 311], black) << "top row 0x08 of the right arrow";
  // The knob at 214: black, 7 wide and 7 high, with its 0 in grey.
  EXPECT_EQ(p[188 * 320 + 214], black);
  EXPECT_EQ(p[194 * 320 + 220], black);
  EXPECT_EQ(p[188 * 320 + 221], ui_colours[UI_GREY]);
  int grey_in_knob = 0;
  for (int y = 188; y <= 194; y++)
    for (int x = 214; x <= 220; x++) grey_in_knob += p[y * 320 + x] == ui_colours[UI_GREY];
  EXPECT_GT(grey_in_knob, 0) << "the number";
}

}  // namespace
