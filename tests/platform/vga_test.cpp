// Display access over the machine: modes, DAC loading, retrace waits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/vga.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"

namespace {

// Runs the display functions of lib/vga.h on the headless machine and checks the mode, video
// memory and DAC registers they leave behind. SetUp resets the machine before each test, so a test
// begins in text mode 3 and sees nothing of the one before. Time is the machine's own and not the
// host's, which lets the retrace test compare clock readings exactly.
class Vga : public ::testing::Test {
 protected:
  void SetUp() override { hl_reset(HL_SCRIPT()); }
  // DAC register i as r, g, b.
  static std::vector<int> reg(int i) {
    const uint8_t* d = mach_dac();
    return {d[i * 3], d[i * 3 + 1], d[i * 3 + 2]};
  }
};

TEST_F(Vga, InitClearsTheScreenAndTermGoesBackToText) {
  EXPECT_EQ(dos_get_vmode(), 3);
  std::memset(vga_screen(), 0x5A, 64000);
  initvga();
  EXPECT_EQ(dos_get_vmode(), 0x13);
  std::vector<uint8_t> zero(64000, 0);
  EXPECT_EQ(std::memcmp(vga_screen(), zero.data(), 64000), 0);
  std::memset(vga_screen(), 7, 64000);
  // The display is already in mode 13h, so this catches an initvga that skips the mode set, and
  // with it the clearing, when the mode is unchanged.
  initvga();  // whatever was shown before
  EXPECT_EQ(std::memcmp(vga_screen(), zero.data(), 64000), 0);
  termvga();
  EXPECT_EQ(dos_get_vmode(), 3);
}

TEST_F(Vga, WithoutADisplayModeThirteenIsNotReported) {
  HL_SCRIPT s;
  s.no_display = true;
  hl_reset(s);
  int saved = dos_get_vmode();
  initvga();
  // A program finds out that there is no display by reading the mode back after initvga.
  EXPECT_NE(dos_get_vmode(), 0x13);
  dos_set_vmode(saved);
  EXPECT_EQ(dos_get_vmode(), saved);
}

TEST_F(Vga, SetModeTakesTheWholeFunctionAndModeWord) {
  initvga();
  dos_set_vmode(0x0103);  // AH 01h is not "set mode": nothing changes
  EXPECT_EQ(dos_get_vmode(), 0x13);
  dos_set_vmode(0x0003);
  EXPECT_EQ(dos_get_vmode(), 3);
  // Bit 7 of the mode keeps video memory as it is.
  vga_screen()[123] = 45;
  // 0x93 is mode 0x13 with bit 7 added. The bit is not part of the mode, so 0x13 is read back.
  dos_set_vmode(0x93);
  EXPECT_EQ(dos_get_vmode(), 0x13);
  EXPECT_EQ(vga_screen()[123], 45);
  dos_set_vmode(0x13);
  EXPECT_EQ(vga_screen()[123], 0);
}

TEST_F(Vga, JsetColorsWrapsPastTheLastRegister) {
  uint8_t rgb[30];
  for (int i = 0; i < 30; ++i) rgb[i] = uint8_t(i + 1);
  // Registers 250 to 255 take the first six triples and 0 to 3 the other four. Registers 249 and
  // 4, on either side of the range, must stay black.
  jset_colors(250, 10, rgb);
  for (int k = 0; k < 10; ++k) {
    int index = (250 + k) & 255;
    EXPECT_EQ(reg(index), (std::vector<int>{3 * k + 1, 3 * k + 2, 3 * k + 3})) << index;
  }
  EXPECT_EQ(reg(4), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(reg(249), (std::vector<int>{0, 0, 0}));
  jset_colors(5, 0, rgb);  // nothing
  EXPECT_EQ(reg(5), (std::vector<int>{0, 0, 0}));
}

TEST_F(Vga, LevelsKeepSixBits) {
  // Only the low six bits count: 0xFF becomes 63, 0x40 becomes 0 and 0x3F stays 63.
  const uint8_t rgb[3] = {0xFF, 0x40, 0x3F};
  jset_colors(9, 1, rgb);
  EXPECT_EQ(reg(9), (std::vector<int>{63, 0, 63}));
}

// The payload is a 16-bit packet count, low byte first, then for each packet a skip, a count and
// three levels per register. A count of 0 means 256.
struct CMAP_CASE {
  const char* what;
  std::vector<uint8_t> payload;
  std::vector<int> loaded;  // registers expected to change, in order
};

TEST_F(Vga, CsetColorsFollowsSkipsAndCounts) {
  std::vector<uint8_t> all = {1, 0, 0, 0};  // one packet, skip 0, count 0 = 256
  for (int i = 0; i < 256; ++i) {
    all.push_back(uint8_t(i & 63));
    all.push_back(uint8_t((i + 1) & 63));
    all.push_back(uint8_t((i + 2) & 63));
  }
  std::vector<int> every(256);
  for (int i = 0; i < 256; ++i) every[i] = i;
  // A skip is added to the index that follows the last register loaded. Skip 2 loads register 2
  // and leaves the index at 3, so skip 3 leads to 6. In the wrapping case, 254 is loaded, the
  // index is 255, and 255 + 3 = 258 becomes 2.
  const CMAP_CASE cases[] = {
      {"skip 2 count 1, skip 3 count 2",
       {2, 0, 2, 1, 10, 11, 12, 3, 2, 20, 21, 22, 30, 31, 32},
       {2, 6, 7}},
      {"one packet of 256", all, every},
      {"index carries modulo 256", {2, 0, 254, 1, 1, 2, 3, 3, 1, 4, 5, 6}, {2, 254}},
      {"no packets", {0, 0}, {}},
  };
  for (const auto& c : cases) {
    hl_reset(HL_SCRIPT());
    // Mark every register so a load shows.
    std::vector<uint8_t> marks(768, 63);
    jset_colors(0, 256, marks.data());
    cset_colors(c.payload.data());
    std::vector<int> changed;
    for (int i = 0; i < 256; ++i)
      if (reg(i) != std::vector<int>{63, 63, 63}) changed.push_back(i);
    // The size is tested first because the payload without packets has only two bytes, and reading
    // bytes 2 and 3 would run past its end.
    if (c.payload.size() > 4 && c.payload[2] == 0 && c.payload[3] == 0) {
      // Each register of the full load holds its own triple.
      for (int i = 0; i < 256; ++i)
        EXPECT_EQ(reg(i), (std::vector<int>{i & 63, (i + 1) & 63, (i + 2) & 63})) << i;
    } else {
      EXPECT_EQ(changed, c.loaded) << c.what;
    }
  }
}

TEST_F(Vga, RetraceWaitsReturnAtTheEdges) {
  initvga();
  wait_vblank();
  EXPECT_TRUE(mach_in_retrace());
  uint64_t start = mach_micros();
  wait_vblank();  // already in retrace: returns at once
  EXPECT_EQ(mach_micros(), start);
  wait_novblank();
  EXPECT_FALSE(mach_in_retrace());
  wait_vblank();
  // The first wait ended as a retrace began, so start marks that edge. The next one is a whole
  // frame later: 14268.1 microseconds, or about 70.09 frames a second.
  EXPECT_NEAR(double(mach_micros() - start), 14268.1, 1.0);
}

}  // namespace
