// What a show does with the clock and the right button, on the headless
// machine in this process: a held right button ends a pause, and a fade
// spends its steps on the display's clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "player/core/fades.h"
#include "player/core/playback.h"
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
