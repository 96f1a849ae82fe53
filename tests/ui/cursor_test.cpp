// The cursor and its save-under, the wait loops, unget_input and
// press-and-hold repeat.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/ui/player_machine.h"

namespace {

struct CORNER {
  int x, y;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const CORNER& c, std::ostream* os) { *os << "(" << c.x << ", " << c.y << ")"; }

class CursorAt : public ::testing::TestWithParam<CORNER> {};

// The cross-hair's pixels relative to the hot spot, and their roles.
struct CURSOR_DOT {
  int dx, dy;
  int role;
};
const CURSOR_DOT cursor_dots[] = {
    {0, -2, UI_BLACK}, {-2, 0, UI_BLACK}, {2, 0, UI_BLACK},  {0, 2, UI_BLACK},
    {0, -4, UI_LIGHT}, {0, -3, UI_LIGHT}, {-4, 0, UI_LIGHT}, {-3, 0, UI_LIGHT},
    {3, 0, UI_LIGHT},  {4, 0, UI_LIGHT},  {0, 3, UI_LIGHT},  {0, 4, UI_LIGHT},
};

TEST_P(CursorAt, DrawsWhatIsOnScreenAndRestoresExactly) {
  const CORNER c = GetParam();
  start_player_machine(HL_SCRIPT{});
  std::vector<uint8_t> before = fill_screen_pattern();
  mouse_x = int16_t(c.x);
  mouse_y = int16_t(c.y);
  save_under_cursor();
  draw_cursor();

  const uint8_t* s = display_form.p;
  std::vector<uint8_t> want = before;
  for (const CURSOR_DOT& d : cursor_dots) {
    int x = c.x + d.dx, y = c.y + d.dy;
    if (x >= 0 && x < 320 && y >= 0 && y < 200) want[y * 320 + x] = ui_colours[d.role];
  }
  for (int i = 0; i < 64000; i++) ASSERT_EQ(s[i], want[i]) << "pixel " << i % 320 << "," << i / 320;

  restore_under_cursor();
  EXPECT_EQ(0, std::memcmp(s, before.data(), 64000));
}

INSTANTIATE_TEST_SUITE_P(Corners, CursorAt,
                         ::testing::Values(CORNER{0, 0}, CORNER{319, 0}, CORNER{0, 199},
                                           CORNER{319, 199}, CORNER{3, 197}, CORNER{160, 100}),
    [](const ::testing::TestParamInfo<CORNER>& i) { return "x" + std::to_string(i.param.x) + "_y" + std::to_string(i.param.y); });

TEST(Cursor, HiddenCursorStillSavesAndRestoresButDrawsNothing) {
  HL_SCRIPT s;
  hl_pointer(&s, hl_ms(20), 50, 60);
  hl_key(&s, hl_ms(40), KEY_x);
  start_player_machine(s);
  std::vector<uint8_t> before = fill_screen_pattern();
  hide_cursor();
  wait_input();  // ends on the key; the move is not seen while hidden
  EXPECT_TRUE(key_hit);
  EXPECT_EQ(mouse_x, 50);
  for (const HL_CAPTURE& c : hl_captures())
    EXPECT_EQ(0, std::memcmp(c.pixels, before.data(), 64000)) << "no cursor drawn";
  EXPECT_EQ(0, std::memcmp(display_form.p, before.data(), 64000));
  show_cursor();
}

TEST(Cursor, PollMovesTheCursorWithThePointer) {
  HL_SCRIPT s;
  hl_pointer(&s, hl_ms(20), 200, 150);
  hl_key(&s, hl_ms(200), KEY_x);
  start_player_machine(s);
  std::vector<uint8_t> before = fill_screen_pattern();
  wait_input();  // ends on the move
  EXPECT_TRUE(input_changed);
  EXPECT_FALSE(key_hit);
  EXPECT_EQ(mouse_x, 200);
  EXPECT_EQ(mouse_y, 150);
  EXPECT_EQ(0, std::memcmp(display_form.p, before.data(), 64000)) << "taken away on return";
  wait_input();  // waits for the key with the cursor at its new place
  EXPECT_TRUE(key_hit);
  const HL_CAPTURE& last = hl_captures().back();
  EXPECT_EQ(pixel_of(last, 200, 146), ui_colours[UI_LIGHT]);
  EXPECT_EQ(pixel_of(last, 196, 150), ui_colours[UI_LIGHT]);
  EXPECT_EQ(pixel_of(last, 200, 150), before[150 * 320 + 200]) << "hot spot shows the picture";
  EXPECT_EQ(pixel_of(last, 0, 4), before[4 * 320]) << "nothing left at the old place";
  EXPECT_EQ(0, std::memcmp(display_form.p, before.data(), 64000));
}

TEST(Input, UngetReplaysTheLastEvent) {
  HL_SCRIPT s;
  hl_key(&s, hl_ms(10), KEY_q);
  hl_key(&s, hl_ms(500), KEY_x);
  start_player_machine(s);
  wait_input();
  ASSERT_TRUE(key_hit);
  ASSERT_EQ(key_code, KEY_q);
  uint32_t t = clock_ticks();
  unget_input();
  wait_input();  // returns at once with the same key
  EXPECT_TRUE(key_hit);
  EXPECT_EQ(key_code, KEY_q);
  EXPECT_EQ(clock_ticks(), t);
  EXPECT_FALSE(input_held);
  wait_input();  // the key was read once only: the next one is the next key
  EXPECT_EQ(key_code, KEY_x);
}

TEST(Input, KeyIsSeenByOnePollOnly) {
  HL_SCRIPT s;
  hl_key(&s, hl_ms(10), KEY_ENTER);
  start_player_machine(s);
  hl_advance_us(20000);
  poll_input();
  EXPECT_TRUE(key_hit);
  EXPECT_EQ(key_code, KEY_ENTER);
  poll_input();
  EXPECT_FALSE(key_hit);
}

TEST(Input, WithoutAMouseOnlyKeysChangeTheState) {
  HL_SCRIPT s;
  s.no_mouse = true;
  hl_pointer(&s, hl_ms(10), 100, 100);
  hl_buttons(&s, hl_ms(20), 3);
  hl_key(&s, hl_ms(30), KEY_x);
  start_player_machine(s);
  EXPECT_FALSE(mouse_present);
  std::vector<uint8_t> before = fill_screen_pattern();
  wait_input();
  EXPECT_TRUE(key_hit);
  EXPECT_EQ(mouse_x, 0);
  EXPECT_EQ(mouse_y, 0);
  EXPECT_EQ(mouse_buttons, 0);
  for (const HL_CAPTURE& c : hl_captures()) EXPECT_EQ(0, std::memcmp(c.pixels, before.data(), 64000));
}

TEST(Clock, RunsAtTheFastRate) {
  start_player_machine(HL_SCRIPT{});
  uint32_t t0 = clock_ticks();
  uint64_t us0 = mach_micros();
  wait_ticks(70);
  EXPECT_EQ(clock_ticks() - t0, 70u);
  // 70 ticks at 1193182 / 16962 Hz are a little under a second.
  uint64_t us = mach_micros() - us0;
  EXPECT_GT(us, 990000u);
  EXPECT_LT(us, 1000000u);
  uint32_t t1 = clock_ticks();
  wait_ticks(-5);
  wait_ticks(0);
  EXPECT_EQ(clock_ticks(), t1);
}

TEST(Clock, CountGoesOnAcrossTheRateChangeAtExit) {
  start_player_machine(HL_SCRIPT{});
  wait_ticks(100);
  uint32_t t = clock_ticks();
  unhook_timer();
  EXPECT_EQ(clock_ticks(), t) << "no jump when the divisor changes";
  hl_advance_us(1000000);
  EXPECT_NEAR(double(clock_ticks() - t), 18.2, 1.0);
}

// Press-and-hold: the calls of repeat_while_held as clock ticks.
std::vector<uint32_t> repeat_calls;
void record_call() { repeat_calls.push_back(clock_ticks()); }

TEST(Repeat, HeldButtonRepeatsAfter40ThenTenTimesAt10ThenEvery5) {
  HL_SCRIPT s;
  hl_pointer(&s, hl_tick(1), 30, 30);
  hl_buttons(&s, hl_tick(5), 1);
  hl_buttons(&s, hl_tick(212), 0);
  start_player_machine(s);
  while (!(mouse_buttons & 1)) wait_input();
  repeat_calls.clear();
  uint32_t start = clock_ticks();
  repeat_while_held(record_call);
  uint32_t done = clock_ticks();

  // Expected gaps: 40, then ten of 10, then 5 until the release at 212.
  std::vector<uint32_t> gaps = {40};
  for (int i = 0; i < 10; i++) gaps.push_back(10);
  ASSERT_GE(repeat_calls.size(), gaps.size() + 1);
  ASSERT_EQ(repeat_calls[0], start);
  uint32_t due = start;
  for (size_t i = 1; i < repeat_calls.size(); i++) {
    due += i <= gaps.size() ? gaps[i - 1] : 5;
    // Waits are counted in retraces, which come a little slower than ticks.
    EXPECT_GE(repeat_calls[i], due) << "call " << i;
    EXPECT_LE(repeat_calls[i], due + 2) << "call " << i;
    due = repeat_calls[i];
  }
  EXPECT_LT(repeat_calls.back(), 212u);
  EXPECT_GE(repeat_calls.back() + 5, 212u) << "repeats go on until the release";
  EXPECT_GE(done, 212u);
  EXPECT_LE(done, 214u) << "release ends the repeats within a retrace";
}

TEST(Repeat, QuickClickCallsOnce) {
  HL_SCRIPT s;
  hl_pointer(&s, hl_tick(1), 30, 30);
  hl_buttons(&s, hl_tick(5), 1);
  hl_buttons(&s, hl_tick(20), 0);
  start_player_machine(s);
  while (!(mouse_buttons & 1)) wait_input();
  repeat_calls.clear();
  repeat_while_held(record_call);
  EXPECT_EQ(repeat_calls.size(), 1u);
  EXPECT_LE(clock_ticks(), 22u);
}

TEST(Repeat, HoldDelayReportsTheButtonState) {
  HL_SCRIPT s;
  hl_pointer(&s, hl_tick(1), 30, 30);
  hl_buttons(&s, hl_tick(5), 1);
  hl_buttons(&s, hl_tick(100), 0);
  start_player_machine(s);
  while (!(mouse_buttons & 1)) wait_input();
  EXPECT_EQ(hold_delay(30), 1);
  EXPECT_GE(clock_ticks(), 35u);
  EXPECT_EQ(hold_delay(200), 0);
  EXPECT_LE(clock_ticks(), 102u);
}

// The keys met by a repeat: one read while the button is held ends the
// repeat and is seen by the next wait; with the button up, as when a key
// works an arrow, the repeat makes its one step and reads nothing, so
// keys typed ahead stay in the buffer.
TEST(Repeat, AKeyDuringAHoldEndsItAndIsHandedOn) {
  HL_SCRIPT s;
  hl_pointer(&s, hl_tick(1), 30, 30);
  hl_buttons(&s, hl_tick(5), 1);
  hl_key(&s, hl_tick(60), 0x5000);
  hl_buttons(&s, hl_tick(300), 0);
  start_player_machine(s);
  while (!(mouse_buttons & 1)) wait_input();
  repeat_calls.clear();
  repeat_while_held(record_call);
  EXPECT_EQ(repeat_calls.size(), 3u) << "at once, 40 and 50 ticks later; then the key";
  EXPECT_LE(clock_ticks(), 62u);
  wait_input();
  EXPECT_TRUE(key_hit);
  EXPECT_EQ(key_code, 0x5000);
}

TEST(Repeat, WithTheButtonUpNothingIsRead) {
  HL_SCRIPT s;
  hl_key(&s, hl_tick(1), 0x5000);
  hl_key(&s, hl_tick(2), 0x5000);
  start_player_machine(s);
  wait_ticks(5);
  repeat_calls.clear();
  repeat_while_held(record_call);
  EXPECT_EQ(repeat_calls.size(), 1u);
  EXPECT_EQ(hold_delay(40), 0);
  int keys = 0;
  while (bios_key_waiting()) {
    bios_key_read();
    keys++;
  }
  EXPECT_EQ(keys, 2) << "no key taken by the wait for a button that is up";
}

}  // namespace
