// Extended 256-colour modes on the headless machine: set, draw, capture,
// back to mode 13h; the 8-bit DAC; the mouse in the mode's pixels; mode
// sets that fail.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/vga.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"

namespace {

// Sets modes, draws and presents through the machine interface, then checks what the interface
// reports against what the headless backend captured. The reset before each fixture test gives it
// an empty capture list, and the parameterized suites inherit it. Tests that need a script reset a
// second time with it, before their first mode set. Pixels go from mach_video_memory through
// mach_present into hl_captures, whereas the child-process test at the end reads its captures from
// an HL_RESULT.
class ExtendedMode : public ::testing::Test {
 protected:
  void SetUp() override { hl_reset(HL_SCRIPT()); }
};

// Loads one DAC register through the ports.
void load_register(int index, uint8_t r, uint8_t g, uint8_t b) {
  // The index write must come first: the three data writes that follow fill that register in the
  // order red, green, blue. At the six-bit width 0xFF reads back as 0x3F.
  mach_port_out(0x3C8, uint8_t(index));
  mach_port_out(0x3C9, r);
  mach_port_out(0x3C9, g);
  mach_port_out(0x3C9, b);
}

struct SIZE_CASE {
  int w, h;
};

class ExtendedSizes : public ExtendedMode, public ::testing::WithParamInterface<SIZE_CASE> {};

TEST_P(ExtendedSizes, VideoMemoryIsWidthTimesHeightCapturedAtItsOwnSize) {
  const SIZE_CASE c = GetParam();
  ASSERT_TRUE(mach_set_extended_mode(c.w, c.h));
  EXPECT_EQ(mach_get_video_mode(), MACH_MODE_EXTENDED);
  EXPECT_EQ(mach_screen_width(), c.w);
  EXPECT_EQ(mach_screen_height(), c.h);
  uint8_t* vm = mach_video_memory();
  // Cleared, then the last byte of every row and the very last byte drawn:
  // rows are exactly w bytes apart.
  for (size_t i = 0; i < size_t(c.w) * c.h; i += 4099) ASSERT_EQ(vm[i], 0) << i;
  // The marker stays within 1 to 200, so it fits a byte and never equals the cleared value 0; row
  // 199 gets 200 and row 200 starts again at 1.
  for (int y = 0; y < c.h; ++y) vm[size_t(y) * c.w + c.w - 1] = uint8_t(1 + y % 200);
  vm[0] = 7;
  // Pixel 0 holds 7, so it takes its colour from this register; 63 is the six-bit maximum and must
  // come out as a full 0xFF of red.
  load_register(7, 63, 0, 0);
  mach_present();
  ASSERT_EQ(hl_captures().size(), 1u);
  const HL_CAPTURE& cap = hl_captures().back();
  EXPECT_EQ(cap.mode, MACH_MODE_EXTENDED);
  ASSERT_EQ(cap.width, c.w);
  ASSERT_EQ(cap.height, c.h);
  // Asserted, not just expected, because the memcmp below reads this many bytes from both buffers.
  ASSERT_EQ(cap.extended.size(), size_t(c.w) * c.h);
  EXPECT_EQ(std::memcmp(cap.screen(), vm, cap.extended.size()), 0);
  EXPECT_EQ(hl_capture_rgb(cap, 0, 0), 0xFF0000u);
}

// The sizes include the smallest accepted, 320 x 200, each dimension at its limit of 4096, and an
// odd width that would show up any padding of rows.
INSTANTIATE_TEST_SUITE_P(Sizes, ExtendedSizes,
                         ::testing::Values(SIZE_CASE{320, 200}, SIZE_CASE{640, 480}, SIZE_CASE{1023, 767},
                                           SIZE_CASE{4096, 200}, SIZE_CASE{320, 4096}));

TEST_F(ExtendedMode, BackTo13hVideoMemoryIs64000BytesAgainAndCapturesAsBefore) {
  initvga();
  uint8_t* low = mach_video_memory();
  low[5] = 9;
  ASSERT_TRUE(mach_set_extended_mode(800, 600));
  EXPECT_NE(mach_video_memory(), low);
  // These 480000 bytes go well past the 64000 of mode 13h, in a separate buffer as the check above
  // shows.
  std::memset(mach_video_memory(), 3, 800 * 600);
  mach_present();
  ASSERT_TRUE(mach_set_video_mode(0x13));
  EXPECT_EQ(mach_get_video_mode(), 0x13);
  EXPECT_EQ(mach_video_memory(), low);
  EXPECT_EQ(mach_screen_width(), 320);
  EXPECT_EQ(mach_screen_height(), 200);
  EXPECT_EQ(low[5], 0) << "the mode set clears 13h's memory as ever";
  low[1] = 4;
  mach_present();
  ASSERT_EQ(hl_captures().size(), 2u);
  const HL_CAPTURE& cap = hl_captures().back();
  EXPECT_EQ(cap.mode, 0x13);
  EXPECT_EQ(cap.width, 320);
  EXPECT_TRUE(cap.extended.empty());
  EXPECT_EQ(cap.pixels[1], 4);
  // This compares addresses, not contents: with no extended pixels, screen() must point at the
  // capture's own 13h array.
  EXPECT_EQ(cap.screen(), cap.pixels);
}

TEST_F(ExtendedMode, TheDacCanKeepEightBitsAndAModeSetPutsItBackToSix) {
  ASSERT_TRUE(mach_set_extended_mode(640, 480));
  EXPECT_EQ(mach_dac_width(), 6);
  load_register(1, 0xFF, 0x81, 0x42);
  // Registers take three bytes each, so register 1 has its red at index 3, green at 4 and blue at
  // 5.
  EXPECT_EQ(mach_dac()[3], 0x3F) << "six bits until switched";
  ASSERT_TRUE(mach_set_dac_width(8));
  EXPECT_EQ(mach_dac_width(), 8);
  // The earlier load was already cut to six bits, so the full values have to be written again
  // after the switch.
  load_register(1, 0xFF, 0x81, 0x42);
  EXPECT_EQ(mach_dac()[3], 0xFF);
  EXPECT_EQ(mach_dac()[4], 0x81);
  EXPECT_EQ(mach_dac()[5], 0x42);
  mach_video_memory()[0] = 1;
  mach_present();
  ASSERT_FALSE(hl_captures().empty());
  EXPECT_EQ(hl_captures().back().dac_bits, 8);
  EXPECT_EQ(hl_capture_rgb(hl_captures().back(), 0, 0), 0xFF8142u) << "8-bit colours exactly";
  // A refused width must leave the current one in force, here still 8.
  EXPECT_FALSE(mach_set_dac_width(7));
  EXPECT_EQ(mach_dac_width(), 8);
  ASSERT_TRUE(mach_set_video_mode(0x13));
  EXPECT_EQ(mach_dac_width(), 6);
  load_register(1, 0xFF, 0x81, 0x42);
  EXPECT_EQ(mach_dac()[3], 0x3F);
  mach_set_video_mode(3);
  EXPECT_FALSE(mach_set_dac_width(8)) << "text mode has no DAC width to set";
}

TEST_F(ExtendedMode, ThePointerIsInTheModesPixels) {
  HL_SCRIPT s;
  hl_pointer(&s, hl_ms(10), 1000, 700);
  hl_pointer(&s, hl_ms(20), 5000, 5000);
  hl_reset(s);
  ASSERT_TRUE(mach_set_extended_mode(1024, 768));
  ASSERT_TRUE(mach_mouse_reset());
  int16_t dx, dy;
  // Takes up any motion pending since the reset, so that the next read holds only the scripted
  // move.
  mach_mouse_motion(&dx, &dy);
  hl_advance_us(10000);
  mach_mouse_motion(&dx, &dy);
  // Motion is counted in quarter pixels: a move from 0 to 1000 reads as 4000.
  EXPECT_EQ(dx, 4 * 1000);
  EXPECT_EQ(dy, 4 * 700);
  hl_advance_us(10000);
  int x, y;
  hl_pointer_position(&x, &y);
  EXPECT_EQ(x, 1023) << "clamped to the mode";
  EXPECT_EQ(y, 767);
  mach_mouse_motion(&dx, &dy);
  // Motion follows the clamped position, not the scripted 5000: 1023 - 1000 is 23 pixels, read as
  // 92, and 767 - 700 is 67, read as 268.
  EXPECT_EQ(dx, 4 * 23);
  EXPECT_EQ(dy, 4 * 67);
  // Back in 13h the pointer is held within 320 x 200 again.
  ASSERT_TRUE(mach_set_video_mode(0x13));
  hl_pointer_position(&x, &y);
  EXPECT_EQ(x, 319);
  EXPECT_EQ(y, 199);
  mach_mouse_motion(&dx, &dy);
  // The mode set itself moved the pointer, and the program sees that as motion: -704 pixels across
  // reads as -2816.
  EXPECT_EQ(dx, 4 * (319 - 1023));
  EXPECT_EQ(dy, 4 * (199 - 767));
}

struct FAIL_CASE {
  const char* what;
  int w, h;
  bool no_display;
};

class ExtendedFailures : public ExtendedMode, public ::testing::WithParamInterface<FAIL_CASE> {};

TEST_P(ExtendedFailures, AFailedSetLeavesTheModeAsItWasAndSaysWhy) {
  const FAIL_CASE c = GetParam();
  HL_SCRIPT s;
  s.no_display = c.no_display;
  hl_reset(s);
  // Without a display no mode is set beforehand, so the checks below then compare against the
  // state straight after the reset.
  if (!c.no_display) {
    ASSERT_TRUE(mach_set_video_mode(0x13));
    mach_video_memory()[3] = 8;
  }
  const int mode = mach_get_video_mode();
  uint8_t* vm = mach_video_memory();
  EXPECT_FALSE(mach_set_extended_mode(c.w, c.h)) << c.what;
  EXPECT_EQ(mach_get_video_mode(), mode);
  EXPECT_EQ(mach_video_memory(), vm);
  EXPECT_EQ(mach_screen_width(), 320);
  EXPECT_EQ(mach_screen_height(), 200);
  EXPECT_NE(std::string(mach_video_error()), "");
  if (!c.no_display) {
    EXPECT_EQ(vm[3], 8) << "13h's memory untouched";
  }
}

// The first case has a valid size, so only the missing display can make it fail; the others are
// each one pixel beyond a single limit, with the other dimension valid.
INSTANTIATE_TEST_SUITE_P(Cases, ExtendedFailures,
                         ::testing::Values(FAIL_CASE{"no display", 640, 480, true},
                                           FAIL_CASE{"narrower than 320", 319, 480, false},
                                           FAIL_CASE{"lower than 200", 640, 199, false},
                                           FAIL_CASE{"wider than 4096", 4097, 480, false},
                                           FAIL_CASE{"taller than 4096", 640, 4097, false}));

// In a child process the captures of both modes come back through the
// record stream, each at its own size.
int two_modes(int, char**) {
  mach_set_video_mode(0x13);
  mach_video_memory()[0] = 1;
  mach_present();
  mach_set_extended_mode(700, 300);
  mach_set_dac_width(8);
  // The last pixel, offset 209999, lies far beyond 13h's 64000 bytes, so it arrives only if the
  // whole extended picture is sent.
  mach_video_memory()[700 * 300 - 1] = 2;
  load_register(2, 0x12, 0x34, 0x56);
  mach_present();
  // This also puts the DAC back to six bits, which the parent sees in the third capture.
  mach_set_video_mode(0x13);
  mach_video_memory()[1] = 3;
  mach_present();
  return 0;
}

TEST(ExtendedModeChild, CapturesOfEitherModeComeBackAtTheirOwnSize) {
  HL_RESULT r;
  ASSERT_TRUE(hl_run(two_modes, {"prog"}, HL_SCRIPT(), nullptr, &r));
  EXPECT_EQ(r.status, 0);
  // The captures are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(r.captures.size(), 3u);
  EXPECT_EQ(r.captures[0].width, 320);
  EXPECT_EQ(r.captures[0].pixels[0], 1);
  const HL_CAPTURE& big = r.captures[1];
  EXPECT_EQ(big.mode, MACH_MODE_EXTENDED);
  ASSERT_EQ(big.width, 700);
  ASSERT_EQ(big.height, 300);
  EXPECT_EQ(big.screen()[700 * 300 - 1], 2);
  EXPECT_EQ(big.dac_bits, 8);
  EXPECT_EQ(hl_capture_rgb(big, 699, 299), 0x123456u);
  EXPECT_EQ(r.captures[2].width, 320);
  EXPECT_EQ(r.captures[2].dac_bits, 6);
  EXPECT_EQ(r.captures[2].pixels[1], 3);
  EXPECT_EQ(r.final_mode, 0x13);
}

}  // namespace
