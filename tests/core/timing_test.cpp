// What a show does with the clock and the right button, on the headless
// machine in this process: a held right button ends a pause, and a fade
// spends its steps on the display's clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/core/fades.h"
#include "player/core/playback.h"
#include "lib/fli.h"
#include "tests/support/fli_bytes.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/ui/player_machine.h"

namespace {

void machine_with(const HL_SCRIPT& s) {
  player_reset_state();
  start_player_machine(s);
}

// The right button pressed before the pause began and held through it:
// the pause ends on the button being down, not only on a new press.
TEST(PausePolling, HeldRightButtonEndsThePause) {
  HL_SCRIPT s;
  hl_buttons(&s, hl_us(0), 2);
  machine_with(s);
  hl_advance_us(1000);
  read_buttons();
  read_buttons();
  ASSERT_EQ(mouse_buttons & 2, 2);
  ASSERT_EQ(mouse_prev_buttons & 2, 2) << "held, not newly pressed";
  EXPECT_EQ(poll_during_pause(), 0);
  // While the show is locked it does not.
  stop_enabled = 0;
  EXPECT_EQ(poll_during_pause(), 1);
  stop_enabled = 1;
  // Between frames only a new press stops the show: a held button waits
  // out the frame.
  const uint32_t deadline = clock_ticks() + 3;
  EXPECT_EQ(wait_frame(deadline), 1);
  EXPECT_GE(clock_ticks(), deadline);
}

TEST(PausePolling, NoButtonNoKeyGoesOn) {
  machine_with(HL_SCRIPT{});
  hl_advance_us(1000);
  EXPECT_EQ(poll_during_pause(), 1);
  EXPECT_EQ(key_hit, 0);
}

// The calendar clock starts again at midnight: a pause of 3 seconds begun
// at 23:59:59 ends at 00:00:02, 3 seconds later, and not a day later.
TEST(PauseTiming, APauseAcrossMidnightLastsItsTime) {
  // The virtual day starts at noon: 23:59:59 is 11 h 59 min 59 s in.
  const uint64_t at = (11ull * 3600 + 59 * 60 + 59) * 1000000;
  HL_SCRIPT s;
  s.time_limit_us = at + 10 * 1000000;
  machine_with(s);
  // A pause still running at the time limit fails here, rather than
  // leaving as the player's quit would.
  mach_on_quit([] {
    std::fprintf(stderr, "the pause was still running 10 seconds after it began\n");
    std::_Exit(1);
  });
  ASSERT_LT(mach_micros(), at);
  hl_advance_us(at - mach_micros());
  int h, m, sec, cs;
  mach_time_of_day(&h, &m, &sec, &cs);
  ASSERT_EQ(h * 10000 + m * 100 + sec, 235959);
  const uint64_t start = mach_micros();
  show_picture_timed("NO_SUCH.GIF", 3, 32, 32);  // nothing to show, the pause runs
  const uint64_t took = mach_micros() - start;
  EXPECT_GE(took, 3000000u);
  EXPECT_LT(took, 3100000u);
  mach_time_of_day(&h, &m, &sec, &cs);
  EXPECT_EQ(h * 10000 + m * 100 + sec, 2);
}

// A fade-in whose file gives no frame 1: the screen turns white and stays
// so, its pixels as they were, and the file's reader says why, once.
std::vector<std::string> fade_alerts;
void note_name(const char* what, const char* name) { fade_alerts.push_back(std::string(what) + " " + name); }

TEST(FadeIn, AFileThatCannotBeReadLeavesTheScreenWhiteAndSaysWhyOnce) {
  SCRATCH_DIR scratch("fade_in");
  const Bytes good = solid_fli({1, 2}, 2, nullptr);
  const std::string missing = (scratch.path / "NONE.FLI").string(), letter = (scratch.path / "LETTER.FLI").string(),
                    header = (scratch.path / "HEADER.FLI").string();
  ASSERT_TRUE(write_bytes(letter, Bytes(300, 'x')));
  ASSERT_TRUE(write_bytes(header, Bytes(good.begin(), good.begin() + FLI_HEAD_SIZE)));
  struct {
    const std::string& name;
    std::string alert;
  } const cases[] = {
      {missing, "can't find " + missing},
      {letter, "not FLI " + letter},
      {header, "truncated " + header},
  };
  const LIB_ALERTS saved = lib_alerts;
  lib_alerts.cant_find = [](const char* n) { note_name("can't find", n); };
  lib_alerts.not_fli = [](const char* n) { note_name("not FLI", n); };
  lib_alerts.truncated = [](const char* n) { note_name("truncated", n); };
  lib_alerts.mangled = [](const char* n) { note_name("mangled", n); };
  lib_alerts.bad_frame = [] { fade_alerts.push_back("bad frame"); };
  std::vector<uint8_t> back_pixels(64000);
  for (const auto& c : cases) {
    machine_with(HL_SCRIPT{});
    back_form.p = back_pixels.data();
    const std::vector<uint8_t> picture = fill_screen_pattern();
    fade_alerts.clear();
    fade_in(c.name.c_str(), 10, 2);
    EXPECT_EQ(fade_alerts, std::vector<std::string>{c.alert}) << c.name;
    for (int i = 0; i < 768; i++) ASSERT_EQ(int(mach_dac()[i]), 63) << c.name << ": white, entry " << i / 3;
    EXPECT_EQ(0, std::memcmp(display_form.p, picture.data(), 64000)) << c.name << ": the pixels stay";
    back_form.p = nullptr;
  }
  lib_alerts = saved;
}

// A fade of 10 steps: before each step it waits 2 ms, then for the start
// of a retrace, and then loads the DAC. Begun 1 ms before a retrace, the
// first step's delay carries it past that retrace to the next one, so the
// fade ends 11 display periods after the retrace before it began; without
// the delay it would end after 10, with a delay of 2 ticks (28 ms) after
// 21 or more.
TEST(FadeTiming, TenStepsOfTwoMillisecondsAndARetraceEach) {
  uint8_t back_pixels[64000];
  machine_with(HL_SCRIPT{});
  back_form.p = back_pixels;
  wait_vblank();
  const uint64_t s0 = mach_micros();
  wait_novblank();
  wait_vblank();
  const uint64_t period = mach_micros() - s0;
  ASSERT_NEAR(double(period), 1e6 / 70.086, 2.0);
  const uint64_t start = s0 + period;  // the retrace just reached
  hl_advance_us(period - 1000 - (mach_micros() - start));
  ASSERT_EQ(mach_micros(), start + period - 1000);

  fade_out(10, 2);
  EXPECT_NEAR(double(mach_micros() - start), double(11 * period), 200.0)
      << "ended " << (mach_micros() - start) << " us after the retrace before the fade";
  for (int i = 0; i < 768; i++) ASSERT_EQ(int(mach_dac()[i]), 63) << "the fade ends on white";
  back_form.p = nullptr;
}

}  // namespace
