// The timer chip's count and the display's retrace, as functions of time.
#include <gtest/gtest.h>

#include "platform/common/core.h"
#include "platform/common/scale.h"

namespace {

struct TICK_CASE {
  uint32_t divisor;
  uint64_t us;
  uint32_t ticks;
};

TEST(TimerCount, IsFloorOfElapsedTimeAtTheProgrammedRate) {
  // ticks = floor(us * 1193182 / (divisor * 10^6))
  const TICK_CASE cases[] = {
      {16962, 0, 0},
      {16962, 14215, 0},         // 14215.6 us is one tick at 70.34 Hz
      {16962, 14216, 1},
      {16962, 1000000, 70},      // 70.34 per second
      {16962, 60000000, 4220},   // a minute: 4220.67
      {65536, 1000000, 18},      // the BIOS rate, 18.2 Hz
      {65536, 3600000000ull, 65543},
      {0, 1000000, 18},          // divisor 0 is 65536 on the chip
      {1, 1, 1},
  };
  for (const auto& c : cases) {
    fbm::TIMER_BASE t;
    fbm::timer_start(&t, 0, c.divisor);
    EXPECT_EQ(fbm::timer_ticks_at(&t, c.us), c.ticks) << "divisor " << c.divisor << " at " << c.us;
  }
}

TEST(TimerCount, DoesNotDriftOverHours) {
  fbm::TIMER_BASE t;
  fbm::timer_start(&t, 0, 16962);
  // 10 hours: 36000 s * 1193182 / 16962 = 2532399.0
  EXPECT_EQ(fbm::timer_ticks_at(&t, 36000ull * 1000000), 2532399u);
}

TEST(TimerCount, TimeOfTickIsTheFirstMicrosecondReachingIt) {
  fbm::TIMER_BASE t;
  fbm::timer_start(&t, 5000, 16962);
  for (uint32_t tick : {1u, 2u, 70u, 71u, 4220u, 100000u}) {
    uint64_t at = fbm::timer_time_of_tick(&t, tick);
    EXPECT_EQ(fbm::timer_ticks_at(&t, at), tick);
    EXPECT_EQ(fbm::timer_ticks_at(&t, at - 1), tick - 1);
  }
  EXPECT_EQ(fbm::timer_time_of_tick(&t, 0), 5000u);
}

TEST(TimerCount, NewDivisorCountsOnFromTheTicksBefore) {
  fbm::TIMER_BASE t;
  fbm::timer_start(&t, 0, 65536);
  fbm::timer_set_divisor(&t, 1000000, 16962);  // 18 ticks so far
  EXPECT_EQ(fbm::timer_ticks_at(&t, 1000000), 18u);
  EXPECT_EQ(fbm::timer_ticks_at(&t, 2000000), 18u + 70u);
  // Setting the same divisor again does not lose or gain anything.
  fbm::timer_set_divisor(&t, 2000000, 16962);
  EXPECT_EQ(fbm::timer_ticks_at(&t, 3000000), 18u + 70u + 70u);
}

TEST(TimerCount, TheSameDivisorAgainKeepsThePartOfATickElapsed) {
  // 14215 us is 0.99998 of a tick at 70.34 Hz: set the rate again there and
  // the tick still comes at 14216 us, and a second later still 70 after.
  fbm::TIMER_BASE t;
  fbm::timer_start(&t, 0, 16962);
  fbm::timer_set_divisor(&t, 14215, 16962);
  EXPECT_EQ(fbm::timer_ticks_at(&t, 14215), 0u);
  EXPECT_EQ(fbm::timer_ticks_at(&t, 14216), 1u);
  EXPECT_EQ(fbm::timer_time_of_tick(&t, 1), 14216u);
  fbm::timer_set_divisor(&t, 500000, 0x4242);
  EXPECT_EQ(fbm::timer_ticks_at(&t, 1014216), 71u);
  // Divisor 0 is 65536 on the chip: no change from the BIOS rate either.
  fbm::timer_start(&t, 0, 65536);
  fbm::timer_set_divisor(&t, 54925, 0);  // one tick is 54925.4 us
  EXPECT_EQ(fbm::timer_ticks_at(&t, 54925), 0u);
  EXPECT_EQ(fbm::timer_ticks_at(&t, 54926), 1u);
}

TEST(Retrace, SeventyHertzWithABlankingOfFortyNineLines) {
  // 800 x 449 clocks at 25.175 MHz: 14268.1 us; retrace the last 49 lines.
  uint64_t s1 = fbm::retrace_next_start(0);
  uint64_t e1 = fbm::retrace_next_end(s1);
  uint64_t s2 = fbm::retrace_next_start(s1);
  EXPECT_NEAR(double(s1), 320000 / 25.175, 1.0);
  EXPECT_NEAR(double(s2 - s1), 14268.1, 1.0);
  EXPECT_NEAR(double(e1 - s1), 39200 / 25.175, 1.0);
  EXPECT_FALSE(fbm::retrace_at(s1 - 1));
  EXPECT_TRUE(fbm::retrace_at(s1));
  EXPECT_TRUE(fbm::retrace_at(e1 - 1));
  EXPECT_FALSE(fbm::retrace_at(e1));
  // Over a minute the edges keep to the exact rate (no accumulated rounding).
  uint64_t t = 0;
  int starts = 0;
  while ((t = fbm::retrace_next_start(t)) < 60000000) ++starts;
  EXPECT_EQ(starts, 4205);  // 60 s * 70.086 Hz = 4205.2
}

TEST(MouseShadow, HandsOutTheMotionThatLandsOnThePixel) {
  // The player's side: sums clamped to 0..1276, 0..796, divided by 4.
  fbm::MOUSE_SHADOW shadow{0, 0};
  int32_t ax = 0, ay = 0;
  struct {
    int x, y;
  } moves[] = {{100, 50}, {319, 199}, {400, 300}, {0, 0}, {-5, -9}, {1, 1}, {160, 100}};
  for (auto m : moves) {
    int16_t dx, dy;
    fbm::mouse_motion_to(&shadow, m.x, m.y, &dx, &dy);
    ax = std::clamp<int32_t>(ax + dx, 0, 4 * 319);
    ay = std::clamp<int32_t>(ay + dy, 0, 4 * 199);
    EXPECT_EQ(ax / 4, std::clamp(m.x, 0, 319));
    EXPECT_EQ(ay / 4, std::clamp(m.y, 0, 199));
  }
}

TEST(Frames, DacLevelsBecomeEightBitChannels) {
  static uint8_t pixels[64000];
  static uint32_t out[64000];
  uint8_t levels[768] = {};
  levels[3 * 1 + 0] = 63;
  levels[3 * 2 + 1] = 32;
  levels[3 * 3 + 2] = 1;
  pixels[0] = 1;
  pixels[319] = 2;
  pixels[63999] = 3;
  // Shown at its own size: every pixel once, through the DAC's table.
  uint32_t table[256];
  fbm::dac_table_argb(levels, table);
  fbm::SCALER s;
  fbm::scaler_layout(&s, 320, 200);
  fbm::scaler_draw_rows(&s, pixels, table, out, 320, 0, 200);
  EXPECT_EQ(out[0], 0xFFFF0000u);
  EXPECT_EQ(out[319], 0xFF008200u);  // 32 -> 130
  EXPECT_EQ(out[63999], 0xFF000004u);
  EXPECT_EQ(out[1], 0xFF000000u);
}

}  // namespace
