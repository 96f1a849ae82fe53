// The headless machine: virtual time, scripted input, captures, child runs.
#include "platform/headless/headless.h"

#include <gtest/gtest.h>
#include "tests/support/scratch.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/vga.h"
#include "platform/machine.h"

namespace {

// Checks the headless machine through the calls a program itself makes, with a script of timed
// events in place of a person at the keyboard and mouse. In the fixture tests a script is filled
// first, hl_reset starts the machine with it, and then waits, polls or hl_advance_us move the
// virtual clock until the events come due. The machine is shared by the whole process, so these
// tests depend on a reset before they look at anything. The HeadlessRun tests instead hand a
// program function and a script to hl_run, and judge the status, output and frames returned in
// HL_RESULT.
const uint8_t RED[3] = {63, 0, 0}, GREEN[3] = {0, 63, 0}, BLUE[3] = {0, 0, 63}, ORANGE[3] = {63, 32, 0};

class Headless : public ::testing::Test {
 protected:
  // Starts each fixture test with the default script. A test with a script of its own must call
  // hl_reset again after filling it, as the events only count once the script is handed over.
  void SetUp() override { hl_reset(HL_SCRIPT()); }
};

// Two empty polls in a row are taken as waiting, and from the second on each one moves the clock
// to the next tick. The port write makes the following poll a first one again, so the count stays
// at 2.
TEST_F(Headless, OneEmptyKeyPollCostsNoTimeASecondSleepsToTheNextTick) {
  mach_set_timer_divisor(16962);
  uint16_t k;
  EXPECT_FALSE(mach_key_waiting(&k));
  EXPECT_EQ(mach_micros(), 0u);
  EXPECT_EQ(mach_timer_ticks(), 0u);
  EXPECT_FALSE(mach_key_waiting(&k));
  EXPECT_EQ(mach_timer_ticks(), 1u);
  // The sleep ends exactly on the tick, not somewhere past it.
  EXPECT_EQ(mach_micros(), hl_tick_time(1));
  EXPECT_FALSE(mach_key_waiting(&k));  // a polling loop keeps sleeping
  EXPECT_EQ(mach_timer_ticks(), 2u);
  // Anything that can change the picture starts the count again.
  mach_port_out(0x3C8, 0);
  EXPECT_FALSE(mach_key_waiting(&k));
  EXPECT_EQ(mach_timer_ticks(), 2u);
}

// The loop has no delay of its own: it ends only because repeated empty polls move the clock on to
// tick 35.
TEST_F(Headless, AKeyScriptedAtATickArrivesWhenTheCountReachesIt) {
  HL_SCRIPT s;
  hl_key(&s, hl_tick(35), 0x1C0D);
  hl_reset(s);
  mach_set_timer_divisor(16962);
  uint16_t k = 0;
  int polls = 0;
  while (!mach_key_waiting(&k)) ++polls;
  EXPECT_EQ(k, 0x1C0D);
  EXPECT_EQ(mach_timer_ticks(), 35u);
  // A successful poll only looks at the key. The read takes it out of the buffer, so the poll
  // after it finds nothing.
  EXPECT_EQ(mach_key_read(), 0x1C0D);
  EXPECT_FALSE(mach_key_waiting(&k));  // seen once
}

TEST_F(Headless, KeyReadWaitsForTheNextKeyInScriptOrder) {
  HL_SCRIPT s;
  hl_key(&s, hl_ms(2000), 0x011B);
  hl_key(&s, hl_ms(1000), 0x3920);  // after the first, so at 2 s too
  hl_reset(s);
  EXPECT_EQ(mach_key_read(), 0x011B);
  EXPECT_EQ(mach_micros(), 2000000u);
  EXPECT_EQ(mach_key_read(), 0x3920);
  // The second key was already due when the first was read, so reading it costs no time.
  EXPECT_EQ(mach_micros(), 2000000u);
}

TEST_F(Headless, TheBiosBufferHoldsFifteenKeys) {
  HL_SCRIPT s;
  // All twenty keys are due at time 0, before anything is read, so the buffer has to turn some
  // away.
  for (int i = 0; i < 20; ++i) hl_key(&s, hl_us(0), uint16_t(0x1E61 + i));
  hl_reset(s);
  int n = 0;
  uint16_t k;
  while (mach_key_waiting(&k)) {
    // The oldest keys are kept and the late ones dropped: the reads give 0x1E61 to 0x1E6F in
    // order, and the last five never appear.
    EXPECT_EQ(mach_key_read(), 0x1E61 + n);
    ++n;
  }
  EXPECT_EQ(n, 15);
}

TEST_F(Headless, WaitForTicksDeliversEventsOnTheWay) {
  HL_SCRIPT s;
  hl_pointer(&s, hl_tick(10), 200, 120);
  hl_buttons(&s, hl_tick(20), 1);
  hl_reset(s);
  mach_set_timer_divisor(16962);
  // Stops between the two events: the pointer move at tick 10 has been delivered, the button press
  // at tick 20 has not.
  mach_wait_ticks_until(15);
  EXPECT_EQ(mach_timer_ticks(), 15u);
  EXPECT_EQ(mach_mouse_buttons(), 0);
  int x, y;
  hl_pointer_position(&x, &y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 120);
  mach_wait_ticks_until(70);
  EXPECT_EQ(mach_mouse_buttons(), 1);
  EXPECT_EQ(mach_micros(), hl_tick_time(70));
}

// Neither loop sleeps or polls for keys, so each ends only if reading the tick count or the port
// moves virtual time by itself.
TEST_F(Headless, BusyReadingTheClockStillMovesTime) {
  mach_set_timer_divisor(16962);
  uint32_t start = mach_timer_ticks();
  while (mach_timer_ticks() < start + 5) {
  }
  // Equality also shows that the small steps do not jump over a tick.
  EXPECT_EQ(mach_timer_ticks(), start + 5);
  while (!(mach_port_in(0x3DA) & 8)) {
  }
  EXPECT_TRUE(mach_in_retrace());
}

TEST_F(Headless, CapturesEachChangedFrameOnceAtRetrace) {
  initvga();
  jset_colors(1, 1, RED);
  for (int frame = 0; frame < 3; ++frame) {
    // Pixels of earlier rounds stay set, so capture 0 has pixel 0 only, capture 1 has pixels 0 and
    // 1, and so on. That is why the pixel after the newest one must still be 0 in each capture.
    vga_screen()[frame] = 1;
    wait_vblank();
    wait_vblank();  // nothing changed: no second capture
    // Leaves the retrace, so that the next round waits for a new one and its capture gets a later
    // time.
    wait_novblank();
  }
  wait_vblank();
  const auto& caps = hl_captures();
  ASSERT_EQ(caps.size(), 3u);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(caps[frame].why, HL_AT_RETRACE);
    EXPECT_EQ(caps[frame].pixels[frame], 1);
    EXPECT_EQ(caps[frame].pixels[frame + 1], 0);
    // Each DAC entry takes three bytes, so the red level of entry 1 is at index 3. The capture
    // keeps the six-bit level 63, and hl_capture_rgb widens it to 0xFF.
    EXPECT_EQ(caps[frame].dac[3], 63);
    EXPECT_EQ(hl_capture_rgb(caps[frame], frame, 0), 0xFF0000u);
  }
  EXPECT_LT(caps[0].us, caps[1].us);
  // A change of the DAC alone is a new frame too.
  jset_colors(1, 1, GREEN);
  wait_vblank();
  ASSERT_EQ(hl_captures().size(), 4u);
  // Pixel 0 still holds colour 1; only the meaning of that colour went from red to green.
  EXPECT_EQ(hl_capture_rgb(hl_captures()[3], 0, 0), 0x00FF00u);
}

TEST_F(Headless, APollingWaitShowsWhatWasDrawn) {
  initvga();
  vga_screen()[100] = 9;
  uint16_t k;
  mach_key_waiting(&k);
  EXPECT_TRUE(hl_captures().empty());  // the program may still be drawing
  // The second empty poll in a row counts as a wait, and the picture is captured then without any
  // retrace wait or present.
  mach_key_waiting(&k);
  ASSERT_EQ(hl_captures().size(), 1u);
  EXPECT_EQ(hl_captures()[0].why, HL_AT_WAIT);
  EXPECT_EQ(hl_captures()[0].pixels[100], 9);
  mach_present();  // every present is a capture
  EXPECT_EQ(hl_captures().size(), 2u);
}

// No mode is set here, so the machine is still in the text mode it starts in, and even an explicit
// present records nothing.
TEST_F(Headless, NothingIsCapturedInTextMode) {
  vga_screen()[0] = 1;
  mach_present();
  mach_idle();
  EXPECT_TRUE(hl_captures().empty());
}

TEST_F(Headless, CapturesBeyondTheLimitAreCounted) {
  HL_SCRIPT s;
  s.max_captures = 2;
  hl_reset(s);
  initvga();
  // Five presents against a limit of 2: two captures are stored and the other three only raise the
  // dropped count.
  for (int i = 0; i < 5; ++i) mach_present();
  EXPECT_EQ(hl_captures().size(), 2u);
  EXPECT_EQ(hl_captures_dropped(), 3u);
}

// The handler takes no arguments, so it counts in a global. Each test that uses it must set the
// count to 0 first.
int quit_calls = 0;
void count_quit() { ++quit_calls; }

TEST_F(Headless, WindowCloseCallsTheQuitHandlerOnce) {
  HL_SCRIPT s;
  hl_close(&s, hl_ms(500));
  hl_reset(s);
  quit_calls = 0;
  mach_on_quit(count_quit);
  // The wait runs past the close at 500 ms, so the handler is called from inside it.
  mach_wait_ticks_until(100);
  EXPECT_EQ(quit_calls, 1);
  EXPECT_TRUE(mach_quit_requested());
  mach_idle();
  EXPECT_EQ(quit_calls, 1);
}

TEST_F(Headless, TheTimeLimitRequestsAQuit) {
  HL_SCRIPT s;
  s.time_limit_us = 3000000;
  hl_reset(s);
  quit_calls = 0;
  // A handler that returns lets the loop go on and see the request. With none installed, the
  // request would end the process, and the test with it.
  mach_on_quit(count_quit);
  uint16_t k;
  while (!mach_quit_requested()) mach_key_waiting(&k);
  // The clock stops at the limit itself, although the polls otherwise sleep to whole ticks.
  EXPECT_EQ(mach_micros(), 3000000u);
  EXPECT_EQ(quit_calls, 1);
}

// Button readings between scripted changes, one row per case: the held
// state at each event and what the readings after them show.
struct CLICK_CASE {
  const char* name;
  std::vector<uint16_t> changes;  // the buttons held, one change per millisecond
  int read_after;                 // readings start after this many changes
  std::vector<uint16_t> readings;
};

// Makes gtest print the case name in a failure instead of the raw bytes of the struct.
void PrintTo(const CLICK_CASE& c, std::ostream* os) { *os << c.name; }

class Clicks : public ::testing::TestWithParam<CLICK_CASE> {};

// A reading shows the buttons held now together with those pressed since the last reading. For the
// changes 1, 3, 1 the first reading is 3, because the right button was tapped, and the second is
// 1, the left button still held.
TEST_P(Clicks, NoPressIsLostBetweenTwoReadings) {
  const CLICK_CASE& c = GetParam();
  HL_SCRIPT s;
  for (size_t i = 0; i < c.changes.size(); ++i) hl_buttons(&s, hl_ms(1 + i), c.changes[i]);
  hl_reset(s);
  // Change number n happens at n ms, so this lands half a millisecond after the last one wanted:
  // two changes are read at 2500 us, with no doubt about their order.
  hl_advance_us(1000 * uint64_t(c.read_after) + 500);
  std::vector<uint16_t> got;
  // No time is advanced between the readings, so any difference between them comes from the
  // reading itself.
  for (size_t i = 0; i < c.readings.size(); ++i) got.push_back(mach_mouse_buttons());
  EXPECT_EQ(got, c.readings);
}

// The last argument turns the case names into test names, so they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Headless, Clicks,
    ::testing::Values(
        CLICK_CASE{"LeftPressAndReleaseShowDownOnceThenUp", {1, 0}, 2, {1, 0, 0}},
        CLICK_CASE{"RightPressAndReleaseShowDownOnceThenUp", {2, 0}, 2, {2, 0}},
        CLICK_CASE{"TwoButtonsTappedOneAfterTheOther", {1, 0, 2, 0}, 4, {3, 0}},
        CLICK_CASE{"AHeldButtonStaysDown", {1}, 1, {1, 1, 1}},
        CLICK_CASE{"ARightTapWhileLeftIsHeld", {1, 3, 1}, 3, {3, 1}},
        CLICK_CASE{"NothingPressedReadsUp", {0}, 1, {0, 0}}),
    [](const ::testing::TestParamInfo<CLICK_CASE>& i) { return std::string(i.param.name); });

// Reads at 2 ms, while the button is down, and at 4 ms, after the release at 3 ms. The first
// reading uses up the press, so the second must not report it again.
TEST_F(Headless, APressReadWhileHeldIsNotShownAgainAfterTheRelease) {
  HL_SCRIPT s;
  hl_buttons(&s, hl_ms(1), 1);
  hl_buttons(&s, hl_ms(3), 0);
  hl_reset(s);
  hl_advance_us(2000);
  EXPECT_EQ(mach_mouse_buttons(), 1);
  hl_advance_us(2000);
  EXPECT_EQ(mach_mouse_buttons(), 0) << "the press was read while it was held";
}

// The wheel is an input of its own: notches add up until read, a reading
// hands them out once, and no key word or button comes of them.
TEST_F(Headless, WheelNotchesAddUpUntilReadAndAreReadOnce) {
  HL_SCRIPT s;
  hl_wheel(&s, hl_ms(1), 1);
  hl_wheel(&s, hl_ms(2), 2);
  hl_wheel(&s, hl_ms(5), -4);
  hl_reset(s);
  EXPECT_EQ(mach_mouse_wheel(), 0);
  // At 3 ms the first two events are in, and 1 + 2 gives 3. The -4 at 5 ms belongs to the next
  // reading.
  hl_advance_us(3000);
  EXPECT_EQ(mach_mouse_wheel(), 3);
  EXPECT_EQ(mach_mouse_wheel(), 0);
  hl_advance_us(3000);
  EXPECT_EQ(mach_mouse_wheel(), -4);
  EXPECT_FALSE(mach_key_waiting(nullptr));
  EXPECT_EQ(mach_mouse_buttons(), 0);
}

TEST_F(Headless, NoMouseMeansNoButtonsAndNoMotion) {
  HL_SCRIPT s;
  // The events below are still in the script and due at once, but the machine must act as if they
  // were not there.
  s.no_mouse = true;
  hl_pointer(&s, hl_us(0), 100, 100);
  hl_buttons(&s, hl_us(0), 3);
  hl_wheel(&s, hl_us(0), 2);
  hl_reset(s);
  EXPECT_FALSE(mach_mouse_reset());
  EXPECT_EQ(mach_mouse_wheel(), 0);
  int16_t dx, dy;
  mach_mouse_motion(&dx, &dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  EXPECT_EQ(mach_mouse_buttons(), 0);
}

TEST_F(Headless, AFailedModeSetSaysWhyAndASuccessfulOneClearsTheReason) {
  EXPECT_STREQ(mach_video_error(), "");
  HL_SCRIPT s;
  s.no_display = true;
  hl_reset(s);
  EXPECT_FALSE(mach_set_video_mode(0x13));
  // A failed mode set leaves the old mode in force.
  EXPECT_EQ(mach_get_video_mode(), 3);
  EXPECT_NE(std::string(mach_video_error()), "");
  EXPECT_TRUE(mach_set_video_mode(3)) << "text mode needs no display";
  hl_reset(HL_SCRIPT());
  EXPECT_TRUE(mach_set_video_mode(0x13));
  EXPECT_STREQ(mach_video_error(), "");
}

// 61500000 us are 61 seconds and 50 hundredths. The two differences come out separately only while
// the starting hundredths are below 50 and midnight is not crossed, so the test leans on the start
// time of the virtual clock.
TEST_F(Headless, CalendarFollowsTheVirtualClock) {
  int h0, m0, s0, c0, h1, m1, s1, c1;
  mach_time_of_day(&h0, &m0, &s0, &c0);
  hl_advance_us(61500000);
  mach_time_of_day(&h1, &m1, &s1, &c1);
  EXPECT_EQ((h1 * 3600 + m1 * 60 + s1) - (h0 * 3600 + m0 * 60 + s0), 61);
  EXPECT_EQ(c1 - c0, 50);
}

TEST_F(Headless, WritesCapturesAsPng) {
  initvga();
  jset_colors(1, 1, ORANGE);
  vga_screen()[0] = 1;
  mach_present();
  SCRATCH_DIR scratch("headless");
  std::string path = (scratch / "headless_capture.png").string();
  ASSERT_TRUE(hl_write_png(hl_captures()[0], path.c_str()));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8];
  ASSERT_EQ(std::fread(sig, 1, 8, f), 8u);
  std::fclose(f);
  // Only the eight signature bytes that open any PNG file are compared, not the picture.
  EXPECT_EQ(std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8), 0);
  std::remove(path.c_str());
}

// ---- Programs run in a child ----

int drawing_program(int argc, char** argv) {
  std::printf("args %d %s\n", argc, argc > 1 ? argv[1] : "");
  if (!mach_set_video_mode(0x13)) {
    std::printf("no display\n");
    return 5;
  }
  jset_colors(2, 1, BLUE);
  std::memset(vga_screen(), 2, 320);
  // This wait captures the frame with only the top row drawn.
  mach_wait_retrace();
  uint16_t key = mach_key_read();
  std::fprintf(stderr, "key %04X\n", key);
  // Drawn after the only capture and just before the exit, so it can show up in the final frame
  // alone.
  vga_screen()[64000 - 1] = 2;
  mach_exit(key == 0x011B ? 7 : 8);
}

TEST(HeadlessRun, CollectsStatusOutputCapturesAndTheLastFrame) {
  HL_SCRIPT s;
  hl_key(&s, hl_ms(250), 0x011B);
  HL_RESULT r;
  ASSERT_TRUE(hl_run(drawing_program, {"prog", "hello"}, s, nullptr, &r));
  EXPECT_EQ(r.status, 7);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, "args 2 hello\n");
  EXPECT_EQ(r.err, "key 011B\n");
  ASSERT_EQ(r.captures.size(), 1u);
  EXPECT_EQ(r.captures[0].pixels[319], 2);
  EXPECT_EQ(r.captures[0].pixels[320], 0);
  EXPECT_EQ(hl_capture_rgb(r.captures[0], 0, 0), 0x0000FFu);
  ASSERT_TRUE(r.have_final);
  EXPECT_EQ(r.final_frame.pixels[63999], 2);
  EXPECT_EQ(r.final_mode, 0x13);
  // The program sat in its key read until 250 ms, so its last frame cannot be earlier.
  EXPECT_GE(r.final_frame.us, 250000u);
}

TEST(HeadlessRun, NoDisplayScriptAndAReturnedStatus) {
  HL_SCRIPT s;
  s.no_display = true;
  HL_RESULT r;
  // hl_run succeeds even though the program reports 5: its result tells whether the run took
  // place, not how the program fared.
  ASSERT_TRUE(hl_run(drawing_program, {"prog"}, s, nullptr, &r));
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "args 1 \nno display\n");
  EXPECT_TRUE(r.captures.empty());
}

// With no keys in the script the read never returns, and only the time limit can end this program.
int waits_forever(int, char**) {
  mach_set_video_mode(0x13);
  for (;;) mach_key_read();
}

TEST(HeadlessRun, AProgramThatIgnoresQuitIsStoppedAfterTheLimit) {
  HL_SCRIPT s;
  s.time_limit_us = 1000000;
  HL_RESULT r;
  ASSERT_TRUE(hl_run(waits_forever, {"prog"}, s, nullptr, &r));
  // Without a quit handler the request itself ends the program with 0.
  EXPECT_EQ(r.status, 0);
  EXPECT_LE(r.final_frame.us, 1000000u + 100000u);
}

// Returning from the handler lets the program carry on, which leaves the hard stop as the only way
// out.
void ignore_quit() {}
int ignores_quit(int, char**) {
  mach_on_quit(ignore_quit);
  for (;;) mach_key_read();
}

TEST(HeadlessRun, HardStopEndsAProgramWhoseHandlerReturns) {
  HL_SCRIPT s;
  s.time_limit_us = 1000000;
  HL_RESULT r;
  ASSERT_TRUE(hl_run(ignores_quit, {"prog"}, s, nullptr, &r));
  EXPECT_EQ(r.status, HL_HARD_STOP_STATUS);
  EXPECT_NE(r.err.find("virtual time limit"), std::string::npos);
}

// Returns a different status for each failure: 3 for no input, 4 for a marker that is not in the
// current directory. The relative file name is what proves the directory.
int prints_cwd_and_stdin(int, char**) {
  char line[64] = {};
  if (!std::fgets(line, sizeof line, stdin)) return 3;
  std::printf("%s", line);
  FILE* f = std::fopen("marker.txt", "r");
  if (!f) return 4;
  std::fclose(f);
  return 0;
}

TEST(HeadlessRun, RunsInTheGivenDirectoryWithTheGivenInput) {
  SCRATCH_DIR scratch("headless_run");
  std::string dir = scratch.str();
  std::string marker = dir + "/marker.txt";
  FILE* f = std::fopen(marker.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  HL_SCRIPT s;
  s.stdin_text = "movie\n";
  HL_RESULT r;
  ASSERT_TRUE(hl_run(prints_cwd_and_stdin, {"prog"}, s, dir.c_str(), &r));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "movie\n");
  std::remove(marker.c_str());
}

int crashes(int, char**) {
  mach_set_video_mode(0x13);
  mach_present();
  std::abort();
}

TEST(HeadlessRun, CapturesSurviveACrash) {
  HL_RESULT r;
  ASSERT_TRUE(hl_run(crashes, {"prog"}, HL_SCRIPT(), nullptr, &r));
  // A negative status marks a child that died in abort instead of exiting.
  EXPECT_LT(r.status, 0);
  EXPECT_EQ(r.captures.size(), 1u);
  // The present made before the crash is kept, but there is no final frame, as the program never
  // reached an orderly exit.
  EXPECT_FALSE(r.have_final);
}

}  // namespace
