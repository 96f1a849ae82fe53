// The interactive player driven through the headless machine: the screen
// it opens with, the menus by mouse and keyboard, stepping by keys and by
// the control panel, continuous play with its lock, the speed keys, and
// the right button that shows the picture alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/scenes_player/scene_files.h"
#include "tests/scenes_player/scene_script.h"

namespace {

// Interface colours on the start-up palette.
constexpr uint8_t BLACK = 0, DARK = 21, GREY = 13;

enum : uint16_t {
  KEY_ENTER = 0x1C0D,
  KEY_ESC = 0x011B,
  KEY_a = 0x1E61,
  KEY_f = 0x2166,
  KEY_p = 0x1970,
  KEY_q = 0x1071,
  KEY_s = 0x1F73,
  KEY_y = 0x1579,
  KEY_n = 0x316E,
  KEY_PLUS = 0x0D2B,
  KEY_PAD_MINUS = 0x4A2D,
  KEY_F1 = 0x3B00,
  KEY_F10 = 0x4400,
  KEY_UP = 0x4800,
  KEY_DOWN = 0x5000,
  KEY_LEFT = 0x4B00,
  KEY_RIGHT = 0x4D00,
  KEY_4500 = 0x4500,
  KEY_4600 = 0x4600,
  KEY_SPACE = 0x3920,
  KEY_QUESTION = 0x353F,
  KEY_CTRL_A = 0x1E01,
  SHIFT_CTRL = 4,
};

uint8_t at(const HL_CAPTURE& c, int x, int y) { return c.pixels[y * 320 + x]; }

struct PlayerScene : testing::Test {
  SceneFolder folder;
};

bool shows_interface(const HL_CAPTURE& c) { return at(c, 0, 7) == DARK && at(c, 0, 183) == DARK; }

const HL_CAPTURE* first_with_interface(const HL_RESULT& r) {
  for (const HL_CAPTURE& c : r.captures)
    if (shows_interface(c)) return &c;
  return nullptr;
}

// A dark box outline with grey inside whose top-left corner is (x0, y0).
bool shows_box(const HL_CAPTURE& c, int x0, int y0, int w, int h) {
  return at(c, x0, y0) == DARK && at(c, x0 + w - 1, y0 + h - 1) == DARK &&
         at(c, x0 + 1, y0 + 1) == GREY && at(c, x0 - 1, y0) != DARK;
}
bool shows_exit_question(const HL_CAPTURE& c) { return shows_box(c, 92, 75, 136, 50); }

TEST_F(PlayerScene, EmptyScreenHasTheBarAndTheControlPanel) {
  Script k;
  k.quit();
  HL_RESULT r = run_scene(k.s, "", folder);
  EXPECT_EQ(r.status, 0);
  const HL_CAPTURE* c = first_with_interface(r);
  ASSERT_TRUE(c);
  hl_write_png(*c, FB_TEST_OUTPUT_DIR "/empty_screen.png");
  EXPECT_EQ(0, std::memcmp(c->dac, startup_palette, 768));
  // The bar: rows 0-6 grey (with the titles' black), row 7 dark.
  for (int x = 0; x < 320; x++) {
    EXPECT_EQ(at(*c, x, 7), DARK) << x;
    if (x >= 16) {
      EXPECT_EQ(at(*c, x, 0), GREY) << x;  // the cursor rests at 0, 0
    }
  }
  EXPECT_EQ(at(*c, 8, 1), BLACK) << "the P of PLAYER";
  EXPECT_EQ(at(*c, 89, 1), BLACK) << "the F of FILE";
  // Between them the screen is the empty picture (the pointer rests at 0, 0).
  for (int y = 20; y < 183; y++)
    for (int x = 0; x < 320; x++) ASSERT_EQ(at(*c, x, y), 0) << x << "," << y;
  // The panel's window: 0,183 to 319,199.
  for (int x = 0; x < 320; x++) {
    EXPECT_EQ(at(*c, x, 183), DARK) << x;
    EXPECT_EQ(at(*c, x, 199), DARK) << x;
  }
  for (int y = 183; y < 200; y++) {
    EXPECT_EQ(at(*c, 0, y), DARK) << y;
    EXPECT_EQ(at(*c, 319, y), DARK) << y;
  }
  EXPECT_EQ(at(*c, 1, 184), GREY);
  EXPECT_EQ(at(*c, 318, 198), GREY);
  // The frame slider (11,186, 115 x 10) with nothing loaded: one value, a
  // knob over the whole track, 24 to 113.
  EXPECT_EQ(at(*c, 11, 186), DARK);
  EXPECT_EQ(at(*c, 126, 196), DARK);
  EXPECT_EQ(at(*c, 22, 190), DARK) << "left arrow box";
  EXPECT_EQ(at(*c, 115, 190), DARK) << "right arrow box";
  EXPECT_EQ(at(*c, 24, 188), BLACK);
  EXPECT_EQ(at(*c, 113, 194), BLACK);
  EXPECT_EQ(at(*c, 23, 190), GREY);
  EXPECT_EQ(at(*c, 114, 190), GREY);
  // The SPEED slider at 0 of 0..0 likewise.
  EXPECT_EQ(at(*c, 214, 188), BLACK);
  EXPECT_EQ(at(*c, 303, 194), BLACK);
  // Icons: the first-frame arrow's middle row 92h from (2, 191), the play
  // button's first row 8400h from (129, 188), the last-frame arrow's
  // middle row from (141, 191).
  EXPECT_EQ(at(*c, 2, 191), BLACK);
  EXPECT_EQ(at(*c, 3, 191), GREY);
  EXPECT_EQ(at(*c, 5, 191), BLACK);
  EXPECT_EQ(at(*c, 8, 191), BLACK);
  EXPECT_EQ(at(*c, 5, 188), BLACK);
  EXPECT_EQ(at(*c, 129, 188), BLACK);
  EXPECT_EQ(at(*c, 134, 188), BLACK);
  EXPECT_EQ(at(*c, 130, 188), GREY);
  EXPECT_EQ(at(*c, 141, 191), BLACK) << "7 wide about its centre 3: from 141";
  EXPECT_EQ(at(*c, 144, 194), BLACK) << "the last-frame arrow's point";
  // "SPEED" centred on 166,186 35 x 10: from column 170, glyph rows 189-194.
  int ink = 0;
  for (int y = 189; y <= 194; y++)
    for (int x = 170; x < 200; x++) ink += at(*c, x, y) == BLACK;
  EXPECT_GT(ink, 30);
  EXPECT_EQ(at(*c, 169, 190), GREY);
}

TEST_F(PlayerScene, HoverPlayerClickQuitAnswerYes) {
  Script k;
  k.move(20, 3).move(20, 28).click().key(KEY_y);
  HL_RESULT r = run_scene(k.s, "", folder);
  EXPECT_EQ(r.status, 0);
  int asked = 0;
  for (const HL_CAPTURE& c : r.captures) asked += shows_exit_question(c);
  EXPECT_GT(asked, 0);
  EXPECT_GE(r.final_frame.us, k.ms * 1000) << "ended on the answer";
}

TEST_F(PlayerScene, QuitAnsweredNoGoesBackToTheLoopWithTheInterface) {
  Script k;
  k.key(KEY_q).key(KEY_n).quit();
  HL_RESULT r = run_scene(k.s, "", folder);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lines_with(r.out, "wait ").size(), 2u);
}

TEST_F(PlayerScene, PThenAShowsTheAboutBox) {
  Script k;
  k.key(KEY_p).key(KEY_a).key(KEY_ENTER).quit();
  HL_RESULT r = run_scene(k.s, "", folder);
  EXPECT_EQ(r.status, 0);
  // The PLAYER panel first (with the bar), then the about box without it.
  bool panel = false, about = false;
  for (const HL_CAPTURE& c : r.captures) {
    if (!panel && at(c, 5, 33) == DARK && at(c, 45, 7) == DARK && shows_interface(c)) panel = true;
    // The box's top edge, dark over grey, above the middle of the screen.
    for (int y = 0; panel && y < 60; y++)
      if (at(c, 160, y) == DARK && at(c, 160, y + 1) == GREY && at(c, 0, 7) != DARK) about = true;
  }
  EXPECT_TRUE(panel);
  EXPECT_TRUE(about);
  EXPECT_EQ(lines_with(r.out, "wait ").size(), 2u) << "at the start and after the about box";
}

TEST_F(PlayerScene, FileMenuByKeysReturnsToTheLoop) {
  Script k;
  // The requester opens for a script; Tab leaves its file name, space
  // closes it with nothing chosen.
  k.key(KEY_f).key(KEY_s).key(0x0F09).key(0x3920).quit();
  HL_RESULT r = run_scene(k.s, "", folder);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lines_with(r.out, "wait ").size(), 2u);
}

// The player's cursor stands in for the system's pointer over the picture:
// while the pointer is out of the window it is taken off (the screen under
// it put back), and it comes back where the pointer comes back, even at
// the same place.
TEST_F(PlayerScene, CursorIsTakenOffWhileThePointerIsOutOfTheWindow) {
  Script k;
  k.move(160, 100);
  const uint64_t out_ms = k.ms += 500;
  hl_pointer_out(&k.s, hl_ms(out_ms));
  const uint64_t back_ms = k.ms += 500;
  hl_pointer(&k.s, hl_ms(back_ms), 160, 100);
  k.ms += 500;
  k.quit();
  HL_RESULT r = run_scene(k.s, "", folder);
  EXPECT_EQ(r.status, 0);
  // The screen as it stood just before a time.
  auto before = [&](uint64_t ms) -> const HL_CAPTURE* {
    const HL_CAPTURE* last = nullptr;
    for (const HL_CAPTURE& c : r.captures)
      if (c.us < ms * 1000) last = &c;
    return last;
  };
  // The cursor's upper arm, 4 pixels above the hot spot, on the black picture.
  const HL_CAPTURE* in = before(out_ms);
  const HL_CAPTURE* out = before(back_ms);
  const HL_CAPTURE* again = before(k.ms);
  ASSERT_TRUE(in && out && again);
  EXPECT_NE(at(*in, 160, 96), 0) << "the cursor is drawn over the picture";
  EXPECT_EQ(at(*out, 160, 96), 0) << "the cursor stayed while the pointer was out";
  for (int y = 20; y < 183; y++)
    for (int x = 0; x < 320; x++) ASSERT_EQ(at(*out, x, y), 0) << "left behind at " << x << "," << y;
  EXPECT_NE(at(*again, 160, 96), 0) << "the cursor did not come back";
}

TEST_F(PlayerScene, CursorKeysStepAndWrapAtBothEnds) {
  Script k;
  for (int i = 0; i < 5; i++) k.key(KEY_RIGHT);
  k.key(KEY_LEFT).key(KEY_LEFT).key(KEY_UP).key(KEY_DOWN).key(KEY_LEFT).quit();
  HL_RESULT r = run_scene(k.s, folder.animation(5, 5), folder);
  EXPECT_EQ(r.status, 0);
  // 1 to 5, through the ring frame to 1, back to 5 and 4, first, last, back.
  EXPECT_EQ(frames_waited_on(r.out), (std::vector<int>{1, 2, 3, 4, 5, 1, 5, 4, 1, 5, 4}));
}

TEST_F(PlayerScene, FrameSliderArrowsStepAndWrapPastTheEnds) {
  Script k;
  k.key(KEY_DOWN);
  k.move(120, 190).click();  // right arrow on the last frame: the first
  k.move(15, 190).click();   // left arrow on the first: the last
  k.click();                 // and one back
  k.quit();
  HL_RESULT r = run_scene(k.s, folder.animation(5, 5), folder);
  EXPECT_EQ(r.status, 0);
  std::vector<int> f = frames_waited_on(r.out);
  // Pointer moves make the loop wait again on the same frame.
  f.erase(std::unique(f.begin(), f.end()), f.end());
  EXPECT_EQ(f, (std::vector<int>{1, 5, 1, 5, 4}));
}

TEST_F(PlayerScene, DraggingTheFrameKnobSeeksForwardAndBack) {
  Script k;
  // The knob of frame 1 of 5 covers 24 to 41; 70 is frame 3.
  k.move(30, 190);
  hl_buttons(&k.s, hl_ms(k.ms += 100), 1);
  k.move(70, 190);
  hl_buttons(&k.s, hl_ms(k.ms += 100), 0);
  // The knob of frame 3 covers 59 to 77; 50 is frame 2.
  k.move(65, 190);
  hl_buttons(&k.s, hl_ms(k.ms += 100), 1);
  k.move(50, 190);
  hl_buttons(&k.s, hl_ms(k.ms += 100), 0);
  k.quit();
  HL_RESULT r = run_scene(k.s, folder.animation(5, 5), folder);
  EXPECT_EQ(r.status, 0);
  std::vector<int> f = frames_waited_on(r.out);
  f.erase(std::unique(f.begin(), f.end()), f.end());
  EXPECT_EQ(f, (std::vector<int>{1, 3, 2}));
}

// Knob places of the frame slider on the captures: frame 1 of 5 and 5 of 5.
TEST_F(PlayerScene, FrameKnobAtTheFirstAndTheLastFrame) {
  Script k;
  k.key(KEY_DOWN).quit();
  HL_RESULT r = run_scene(k.s, folder.animation(5, 5), folder);
  const HL_CAPTURE* first = nullptr;
  const HL_CAPTURE* last = nullptr;
  for (const HL_CAPTURE& c : r.captures) {
    if (!shows_interface(c)) continue;
    if (!first) first = &c;
    if (at(c, 113, 194) == BLACK && at(c, 94, 190) == GREY) last = &c;
  }
  ASSERT_TRUE(first);
  EXPECT_EQ(at(*first, 24, 188), BLACK);
  EXPECT_EQ(at(*first, 41, 194), BLACK);
  EXPECT_EQ(at(*first, 42, 190), GREY);
  ASSERT_TRUE(last) << "a knob from 95 to 113";
  EXPECT_EQ(at(*last, 95, 188), BLACK);
  // The SPEED knob for the file's speed 5 of 0..120.
  EXPECT_EQ(at(*first, 214 + 3, 188), BLACK);
}

// Ctrl held around the letter, and Ctrl let go at the moment of the key
// (a quick tap, or keys sent by a tool): the key word says Ctrl either way.
class Lock : public PlayerScene, public testing::WithParamInterface<uint64_t> {};
INSTANTIATE_TEST_SUITE_P(CtrlReleasedAfter, Lock, testing::Values(uint64_t(50), uint64_t(0)));

TEST_P(Lock, PlayButtonPlaysUntilEscAndTheLockHoldsUntilTheSameKey) {
  const uint64_t held = GetParam();
  Script k;
  k.move(134, 191).click();                                     // play
  k.shift(SHIFT_CTRL).key(KEY_CTRL_A, 100).shift(0, held);     // lock
  k.key(KEY_ESC).move(160, 100).click(2);                       // neither stops it
  k.shift(SHIFT_CTRL).key(KEY_CTRL_A, 100).shift(0, held);     // unlock
  const uint64_t stop_ms = k.ms + 300;
  k.key(KEY_ESC);
  k.quit();
  HL_RESULT r = run_scene(k.s, folder.animation(5, 2), folder);
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> waits = lines_with(r.out, "wait ");
  // The first wait after the play starts is after the Esc that follows the
  // unlock.
  bool after_play = false;
  for (const std::string& l : waits) {
    unsigned ticks = 0;
    int n, f, d, s;
    ASSERT_EQ(std::sscanf(l.c_str(), "wait %d frame %d depth %d speed %d ticks %u", &n, &f, &d, &s,
                          &ticks),
              5);
    if (ticks > (k.s.events[0].at / 1000 + 400) * 70 / 1000 && !after_play) {
      after_play = true;
      EXPECT_GE(ticks, stop_ms * 7034 / 100000) << l;
    }
  }
  EXPECT_TRUE(after_play);
}

// The speed at each wait of the main loop.
std::vector<int> speeds_waited_on(const std::string& out) {
  std::vector<int> speeds;
  for (const std::string& l : lines_with(out, "wait ")) {
    int n, f, d, s;
    if (std::sscanf(l.c_str(), "wait %d frame %d depth %d speed %d", &n, &f, &d, &s) == 4) speeds.push_back(s);
  }
  return speeds;
}

// "+" and "-" keep within the SPEED slider's range, the key words 4500h and
// 4600h within 0 and 120 and only while an animation is open.
TEST_F(PlayerScene, SpeedKeysChangeTheSpeedWithinTheirRanges) {
  struct {
    const char* what;
    int file_speed;  // -1: no animation
    std::vector<uint16_t> keys;
    std::vector<int> speeds;
  } const cases[] = {
      {"plus, function keys, minus", 5, {KEY_PLUS, KEY_PLUS, KEY_F1, KEY_PAD_MINUS, KEY_F10}, {5, 6, 7, 0, 0, 5}},
      {"4600h raises, 4500h lowers", 5, {KEY_4600, KEY_4600, KEY_4500}, {5, 6, 7, 6}},
      {"4500h stops at 0", 5, {KEY_F1, KEY_4500, KEY_4500}, {5, 0, 0, 0}},
      {"4600h stops at 120", 120, {KEY_4600, KEY_4500}, {120, 120, 119}},
      {"nothing open: 4600h and 4500h do nothing", -1, {KEY_4600, KEY_4600, KEY_4500}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Script k;
    for (uint16_t key : c.keys) k.key(key);
    k.quit();
    HL_RESULT r = run_scene(k.s, c.file_speed < 0 ? "" : folder.animation(3, c.file_speed), folder);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(speeds_waited_on(r.out), c.speeds) << c.what;
  }
}

// Back to frame 1, by the cursor key or the panel's first-frame arrow, the
// speed stays the one the user set, not the file's.
TEST_F(PlayerScene, TheFirstFrameKeepsTheSpeedTheUserSet) {
  Script k;
  k.key(KEY_PLUS).key(KEY_PLUS).key(KEY_RIGHT).key(KEY_UP).key(KEY_RIGHT);
  k.move(5, 190).click();  // the first-frame arrow
  k.quit();
  HL_RESULT r = run_scene(k.s, folder.animation(3, 5), folder);
  EXPECT_EQ(r.status, 0);
  std::vector<std::pair<int, int>> seen;  // frame and speed, each change once
  for (const std::string& l : lines_with(r.out, "wait ")) {
    int n, f, d, s;
    if (std::sscanf(l.c_str(), "wait %d frame %d depth %d speed %d", &n, &f, &d, &s) == 4 &&
        (seen.empty() || seen.back() != std::make_pair(f, s)))
      seen.emplace_back(f, s);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 5}, {1, 6}, {1, 7}, {2, 7}, {1, 7}, {2, 7}, {1, 7}}));
}

// Space shows the picture without the interface until the next key, which
// does nothing else; "?" does nothing at all.
TEST_F(PlayerScene, SpaceShowsThePictureAloneAndQuestionMarkDoesNothing) {
  Script k;
  k.key(KEY_SPACE);
  const uint64_t space_ms = k.ms;
  k.key(KEY_q);  // brings the interface back, and is not acted upon
  const uint64_t back_ms = k.ms;
  k.key(KEY_QUESTION);
  const uint64_t question_ms = k.ms;
  k.key(KEY_RIGHT);
  const uint64_t right_ms = k.ms, quit_ms = k.ms + 300;
  k.quit();
  HL_RESULT r = run_scene(k.s, folder.animation(3, 5), folder);
  EXPECT_EQ(r.status, 0);
  const std::vector<uint8_t> frame1 = scene_picture(1);
  bool alone = false, asked_early = false, hidden_late = false;
  for (const HL_CAPTURE& c : r.captures) {
    // The pointer rests at the top left; the bar's row 7 past it and the
    // panel's rows are the picture's.
    if (c.us >= space_ms * 1000 && c.us < back_ms * 1000 &&
        std::memcmp(c.pixels + 7 * 320 + 16, frame1.data() + 7 * 320 + 16, 320 - 16) == 0 &&
        std::memcmp(c.pixels + 183 * 320, frame1.data() + 183 * 320, 17 * 320) == 0)
      alone = true;
    if (c.us < quit_ms * 1000 && shows_exit_question(c)) asked_early = true;
    if (c.us >= question_ms * 1000 && c.us < right_ms * 1000 && !shows_interface(c)) hidden_late = true;
  }
  EXPECT_TRUE(alone) << "the whole screen was frame 1 between Space and the next key";
  EXPECT_FALSE(asked_early) << "the key after Space only brought the interface back";
  EXPECT_FALSE(hidden_late) << "\"?\" left the interface as it was";
  // "?" changed neither frame nor speed; the cursor key after it still works.
  EXPECT_EQ(frames_waited_on(r.out), (std::vector<int>{1, 1, 1, 2}));
  EXPECT_EQ(speeds_waited_on(r.out), (std::vector<int>{5, 5, 5, 5}));
}

TEST_F(PlayerScene, RightButtonShowsThePictureAloneUntilTheNextKey) {
  Script k;
  k.move(160, 100).click(2);
  k.key(KEY_q);  // brings the interface back, and is not acted upon
  k.quit();
  HL_RESULT r = run_scene(k.s, folder.animation(3, 5), folder);
  EXPECT_EQ(r.status, 0);
  const std::vector<uint8_t> frame1 = scene_picture(1);
  bool alone = false;
  uint64_t back_us = 0, asked_us = 0;
  for (const HL_CAPTURE& c : r.captures) {
    if (!alone && std::memcmp(c.pixels, frame1.data(), 8 * 320) == 0 &&
        std::memcmp(c.pixels + 183 * 320, frame1.data() + 183 * 320, 17 * 320) == 0)
      alone = true;
    if (alone && !back_us && shows_interface(c)) back_us = c.us;
    if (!asked_us && shows_exit_question(c)) asked_us = c.us;
  }
  EXPECT_TRUE(alone);
  EXPECT_GT(back_us, 0u);
  EXPECT_GE(asked_us, (k.ms - 300) * 1000) << "the first q only brought the interface back";
}

TEST_F(PlayerScene, WithoutAMouseTheNoteComesOnceAndTheKeysDoEverything) {
  Script k;
  k.s.no_mouse = true;
  k.key(KEY_ENTER);  // answers the note
  k.key(KEY_RIGHT).key(KEY_RIGHT).key(KEY_LEFT).key(KEY_p).key(KEY_a).key(KEY_ENTER).quit();
  HL_RESULT r = run_scene(k.s, folder.animation(4, 5), folder);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(frames_waited_on(r.out), (std::vector<int>{1, 2, 3, 2, 2}));
  // The note (two lines, 34 characters) at (50, 70), before the loop.
  int notes = 0;
  bool was = false;
  for (const HL_CAPTURE& c : r.captures) {
    const bool is = shows_box(c, 50, 70, 220, 59);
    notes += is && !was;
    was = is;
  }
  EXPECT_EQ(notes, 1);
}

// Frame 3's record has lost its magic: play stops on frame 2 with one
// alert, instead of an alert for every frame after it.
TEST_F(PlayerScene, ADamagedFrameStopsThePlayWithOneAlert) {
  const std::string path = folder.animation(4, 2);
  Bytes b = read_bytes(path);
  size_t at = FLI_HEAD_SIZE;
  for (int k = 1; k < 3; k++) at += b[at] | b[at + 1] << 8 | b[at + 2] << 16;
  b[at + 4] = 0;
  ASSERT_TRUE(write_bytes(path, b));
  Script k;
  k.key(KEY_ENTER);
  k.key(KEY_ENTER, 1000);  // answers the alert
  k.move(100, 100, 1000);  // an alert that came back would take this
  k.move(120, 100, 500);
  k.quit();
  HL_RESULT r = run_scene(k.s, path, folder);
  EXPECT_EQ(r.status, 0);
  // "Bad magic! Not a FLI frame.": one line of 27 characters.
  int alerts = 0;
  bool was = false;
  for (const HL_CAPTURE& c : r.captures) {
    const bool is = shows_box(c, 71, 75, 178, 50);
    alerts += is && !was;
    was = is;
  }
  EXPECT_EQ(alerts, 1);
  std::vector<int> f = frames_waited_on(r.out);
  EXPECT_EQ(f.front(), 1);
  EXPECT_EQ(f.back(), 2);
}

// A closed window ends the program as its own quit does, whatever it is
// doing at the moment.
TEST_F(PlayerScene, ClosingTheWindowInTheMiddleOfADragLeavesWithStatusZero) {
  Script k;
  k.move(216, 190);
  hl_buttons(&k.s, hl_ms(k.ms += 100), 1);
  k.move(250, 190);
  hl_close(&k.s, hl_ms(k.ms += 100));
  HL_RESULT r = run_scene(k.s, folder.animation(3, 5), folder);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.final_mode, 3);
}

TEST_F(PlayerScene, ClosingTheWindowAtTheAboutBoxLeavesWithStatusZero) {
  Script k;
  k.key(KEY_p).key(KEY_a);
  hl_close(&k.s, hl_ms(k.ms += 300));
  HL_RESULT r = run_scene(k.s, "", folder);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.final_mode, 3);
}

}  // namespace
