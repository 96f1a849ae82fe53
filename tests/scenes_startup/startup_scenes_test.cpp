// The player's program entry run as a whole, in a child process on the
// headless machine: start-up, the mouse note, quitting, and leaving on a
// closed window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "player/core/player.h"
#include "tests/ui/player_machine.h"
#include "tests/support/case_name.h"

namespace {

// The box of an alert as the captures show it: its outline in the
// interface's dark grey (entry 21 of the start-up palette).
constexpr uint8_t DARK = 21, GREY = 13;

bool shows_box(const HL_CAPTURE& c, int x0, int y0, int w, int h) {
  return pixel_of(c, x0, y0) == DARK && pixel_of(c, x0 + w - 1, y0 + h - 1) == DARK &&
         pixel_of(c, x0 + 1, y0 + 1) == GREY && pixel_of(c, x0 - 1, y0) != DARK;
}

// The mouse note: 34 characters on its longest line, two lines.
bool shows_mouse_note(const HL_CAPTURE& c) { return shows_box(c, 50, 70, 220, 59); }
// "Exit player program?"
bool shows_exit_question(const HL_CAPTURE& c) { return shows_box(c, 92, 75, 136, 50); }

int count(const HL_RESULT& r, bool (*shows)(const HL_CAPTURE&)) {
  int n = 0;
  for (const HL_CAPTURE& c : r.captures) n += shows(c);
  return n;
}

HL_RESULT run(const HL_SCRIPT& s, std::vector<std::string> args = {"reelvu"}) {
  HL_RESULT r;
  EXPECT_TRUE(hl_run(reelvu_main, args, s, nullptr, &r));
  EXPECT_FALSE(r.timed_out);
  return r;
}

TEST(Startup, NoDisplay) {
  HL_SCRIPT s;
  s.no_display = true;
  HL_RESULT r = run(s);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Not a VGA/MCGA display, sorry\n");
  EXPECT_EQ(r.final_mode, 3);
  EXPECT_TRUE(r.captures.empty());
}

TEST(Startup, NoMouseShowsTheNoteThenQuitsOnYes) {
  HL_SCRIPT s;
  s.no_mouse = true;
  hl_key(&s, hl_ms(500), KEY_ENTER);  // answers the note
  hl_key(&s, hl_ms(1000), KEY_q);
  hl_key(&s, hl_ms(1500), KEY_y);
  HL_RESULT r = run(s);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.final_mode, 3);
  ASSERT_GT(count(r, shows_mouse_note), 0);
  ASSERT_GT(count(r, shows_exit_question), 0);
  // The note comes first, on the start-up palette's black screen, and is
  // gone before the question.
  size_t note = 0, question = 0;
  for (size_t i = 0; i < r.captures.size(); i++) {
    if (!note && shows_mouse_note(r.captures[i])) note = i + 1;
    if (!question && shows_exit_question(r.captures[i])) question = i + 1;
  }
  EXPECT_LT(note, question);
  const HL_CAPTURE& n = r.captures[note - 1];
  EXPECT_EQ(pixel_of(n, 10, 10), 0);
  EXPECT_EQ(0, std::memcmp(n.dac, startup_palette, 768));
  EXPECT_FALSE(shows_mouse_note(r.captures[question - 1]));
  EXPECT_GE(r.final_frame.us, 1500000u) << "the program ended on the answer";

  // Word for word (the interface shows capitals): the note's two lines and
  // its button in the 220 x 59 box at (50, 70); the question and its two
  // buttons in the 136 x 50 box at (92, 75).
  constexpr uint8_t BLACK = 0;
  EXPECT_EQ(screen_text(n, 58, 78, 31, BLACK), "NOTE: MOUSE DRIVER NOT FOUND--");
  EXPECT_EQ(screen_text(n, 58, 87, 35, BLACK), "SYSTEM WILL OPERATE WITHOUT MOUSE.");
  EXPECT_EQ(screen_text(n, 136, 110, 9, BLACK), "CONTINUE");
  const HL_CAPTURE& q = r.captures[question - 1];
  EXPECT_EQ(screen_text(q, 100, 83, 21, BLACK), "EXIT PLAYER PROGRAM?");
  EXPECT_EQ(screen_text(q, 121, 106, 3, BLACK), "YES");
  EXPECT_EQ(screen_text(q, 180, 106, 2, BLACK), "NO");

  hl_write_png(n, FB_TEST_OUTPUT_DIR "/mouse_note.png");
}

TEST(Startup, WithAMouseThereIsNoNote) {
  HL_SCRIPT s;
  hl_key(&s, hl_ms(300), KEY_Q);
  hl_key(&s, hl_ms(600), KEY_n);  // no: back to the loop
  hl_key(&s, hl_ms(900), KEY_q);
  hl_key(&s, hl_ms(1200), KEY_Y);
  HL_RESULT r = run(s);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(count(r, shows_mouse_note), 0);
  // Asked twice: "Q" answered no, "q" answered yes.
  int asked = 0;
  bool was = false;
  for (const HL_CAPTURE& c : r.captures) {
    bool now = shows_exit_question(c);
    asked += now && !was;
    was = now;
  }
  EXPECT_EQ(asked, 2);
  EXPECT_GE(r.final_frame.us, 1200000u);
}

TEST(Startup, ClickOnYesQuits) {
  HL_SCRIPT s;
  hl_key(&s, hl_ms(300), KEY_q);
  hl_pointer(&s, hl_ms(400), 125, 110);
  hl_buttons(&s, hl_ms(500), 1);
  hl_buttons(&s, hl_ms(600), 0);
  HL_RESULT r = run(s);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.final_mode, 3);
  EXPECT_GE(r.final_frame.us, 500000u);
}

struct LEAVE_CASE {
  const char* what;
  uint16_t key_before;  // 0: none
  bool asking;          // the window is closed while the question is up
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const LEAVE_CASE& c, std::ostream* os) { *os << c.what; }

class ClosedWindow : public ::testing::TestWithParam<LEAVE_CASE> {};

TEST_P(ClosedWindow, LeavesAsTheQuitDoesWithoutAsking) {
  const LEAVE_CASE& k = GetParam();
  HL_SCRIPT s;
  if (k.key_before) hl_key(&s, hl_ms(200), k.key_before);
  if (k.asking) hl_key(&s, hl_ms(300), KEY_q);
  hl_close(&s, hl_ms(800));
  HL_RESULT r = run(s);
  EXPECT_EQ(r.status, 0) << k.what;
  EXPECT_EQ(r.final_mode, 3);
  EXPECT_GE(r.final_frame.us, 800000u);
  EXPECT_LT(r.final_frame.us, 900000u) << "left at the close, not at the time limit";
  EXPECT_EQ(count(r, shows_exit_question) > 0, k.asking);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedWindow,
    ::testing::Values(LEAVE_CASE{"waiting in the loop", 0, false},
                      LEAVE_CASE{"Ctrl-C does not end the program", KEY_CTRL_C, false},
                      LEAVE_CASE{"during the question", 0, true}),
    CaseNameFromWhat());

}  // namespace
