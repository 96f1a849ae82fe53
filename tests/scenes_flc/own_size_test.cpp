// FLC files larger than the screen played from the command line on the
// headless machine, every frame against FFmpeg's decode of the same file
// at full size: the picture centred in the extended mode holds FFmpeg's
// palette indices, the 8-bit DAC its colours, exactly, and the rest of the
// mode is colour 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/player.h"
#include "tests/flcread/pictures.h"
#include "tests/support/flc_ffmpeg.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tools/writers/flcwriter.h"

namespace {

struct OWN_CASE {
  const char* name;
  int w, h;
  std::vector<int> kinds;
  void (*scene)(int k, int w, int h, uint8_t* pixels);
};
void PrintTo(const OWN_CASE& c, std::ostream* os) { *os << c.name; }

class OwnSize : public ::testing::TestWithParam<OWN_CASE> {
 protected:
  SCRATCH_DIR scratch_{"ownsize"};
};

// Captures in a row that show the same thing are one picture on the screen.
bool same_capture(const HL_CAPTURE& a, const HL_CAPTURE& b) {
  return a.width == b.width && a.height == b.height && a.dac_bits == b.dac_bits &&
         std::memcmp(a.dac, b.dac, 768) == 0 &&
         std::memcmp(a.screen(), b.screen(), size_t(a.width) * size_t(a.height)) == 0;
}

TEST_P(OwnSize, EveryFrameIsFfmpegsAtFullSizeInItsOwnColours) {
#if !FB_TEST_FFMPEG
  GTEST_SKIP() << "FFmpeg's libraries are not installed";
#endif
  const OWN_CASE& c = GetParam();
  const int count = 8;
  FlcLayout layout;
  layout.w = c.w;
  layout.h = c.h;
  layout.speed_ms = 30;  // two ticks a frame
  const FlcBytes file = flc_animation(layout, count, c.kinds, c.scene, scene_cmap8);
  ASSERT_TRUE(write_bytes(scratch_.path / "BIG.FLC", file));
  const std::vector<FFMPEG_FRAME> want = ffmpeg_flc_frames(file, flc_frame_records(file), c.w, c.h);
  ASSERT_EQ(want.size(), size_t(count + 1)) << "FFmpeg decoded fewer frames";

  HL_SCRIPT s;
  hl_key(&s, hl_tick(2 * count + 8), 0x011B);  // Esc, in the second round
  s.max_captures = 200;
  HL_RESULT r;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu", "big.flc"}, s, scratch_.path.c_str(), &r));
  EXPECT_EQ(r.status, 0) << r.err;

  // The pictures the extended mode showed, each once.
  std::vector<const HL_CAPTURE*> shown;
  for (const HL_CAPTURE& cap : r.captures) {
    if (cap.mode != MACH_MODE_EXTENDED) continue;
    if (!shown.empty() && same_capture(*shown.back(), cap)) continue;
    shown.push_back(&cap);
  }
  const int mw = std::max(c.w, 320), mh = std::max(c.h, 200);
  const int left = (mw - c.w) / 2, top = (mh - c.h) / 2;
  // Frame 1 (the mode's first picture may be it still black), then every
  // frame in order, the ring frame as frame 1 again.
  size_t at = 0;
  while (at < shown.size() && std::memcmp(shown[at]->dac, want[0].rgb.data(), 768) != 0) at++;
  ASSERT_LT(at + count, shown.size()) << "fewer pictures than a round: " << shown.size();
  for (int k = 0; k <= count; k++, at++) {
    const HL_CAPTURE& cap = *shown[at];
    ASSERT_EQ(cap.width, mw);
    ASSERT_EQ(cap.height, mh);
    ASSERT_EQ(cap.dac_bits, 8);
    const FFMPEG_FRAME& f = want[size_t(k)];
    for (int i = 0; i < 768; i++) ASSERT_EQ(cap.dac[i], f.rgb[size_t(i)]) << "frame " << k + 1 << " colour " << i / 3;
    const uint8_t* screen = cap.screen();
    for (int y = 0; y < mh; y++) {
      const uint8_t* row = screen + size_t(y) * mw;
      if (y < top || y >= top + c.h) {
        ASSERT_TRUE(std::all_of(row, row + mw, [](uint8_t v) { return v == 0; })) << "row " << y;
        continue;
      }
      ASSERT_TRUE(std::all_of(row, row + left, [](uint8_t v) { return v == 0; })) << "row " << y;
      ASSERT_TRUE(std::all_of(row + left + c.w, row + mw, [](uint8_t v) { return v == 0; })) << "row " << y;
      ASSERT_EQ(0, std::memcmp(row + left, &f.index[size_t(y - top) * c.w], size_t(c.w)))
          << "frame " << k + 1 << " line " << y - top;
    }
  }
}

// FFmpeg keeps the odd last pixel of a word-oriented line apart and leaves
// copy chunks of widths that are not a multiple of 4 alone: the odd width
// goes by byte runs, byte deltas and black frames (the ring frame, ninth,
// by a byte delta).
const std::vector<int> ALL = {FLCW_BYTE_RUN, FLCW_DELTA_FLC, FLCW_DELTA_FLI, FLCW_COPY,
                              FLCW_DELTA_FLC, FLCW_BLACK, FLCW_BYTE_RUN};
const std::vector<int> ODD = {FLCW_BYTE_RUN, FLCW_DELTA_FLI, FLCW_BLACK, FLCW_DELTA_FLI, FLCW_BYTE_RUN};

INSTANTIATE_TEST_SUITE_P(Fixtures, OwnSize,
                         ::testing::Values(OWN_CASE{"vga_640x480", 640, 480, ALL, moving_scene},
                                           OWN_CASE{"odd_1023x767", 1023, 767, ODD, busy_scene},
                                           OWN_CASE{"one_row_4096x1", 4096, 1, ALL, busy_scene}));

}  // namespace

namespace {

// An FLC larger than the screen cut short: "File truncated!" comes up in
// the middle of the picture, over it, and once answered the show ends with
// the picture as it was under the alert.
TEST(OwnSizeAlerts, FileTruncatedIsDrawnAtTheMiddleOfThePicture) {
  SCRATCH_DIR scratch("ownalert");
  FlcLayout layout;
  layout.w = 1000;
  layout.h = 700;
  layout.speed_ms = 30;
  FlcBytes file = flc_animation(layout, 4, {FLCW_BYTE_RUN, FLCW_DELTA_FLC}, moving_scene, scene_cmap8);
  file.resize(file.size() - 100);  // the ring frame cut short
  ASSERT_TRUE(write_bytes(scratch.path / "CUT.FLC", file));
  HL_SCRIPT s;
  hl_key(&s, hl_ms(3000), 0x1C0D);  // Enter answers the alert
  s.max_captures = 100;
  HL_RESULT r;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu", "cut.flc"}, s, scratch.path.c_str(), &r));
  EXPECT_EQ(r.status, 0) << r.err;
  // The pictures shown before the answer: the alert over the last frame is
  // the last of them, the frame under it the one before.
  std::vector<const HL_CAPTURE*> shown;
  for (const HL_CAPTURE& c : r.captures) {
    if (c.mode != MACH_MODE_EXTENDED || c.us >= 3000000) continue;
    if (!shown.empty() && std::memcmp(shown.back()->screen(), c.screen(), c.extended.size()) == 0) continue;
    shown.push_back(&c);
  }
  ASSERT_GE(shown.size(), 2u);
  const HL_CAPTURE* before = shown[shown.size() - 2];
  const HL_CAPTURE* alert = shown.back();
  int x0 = 1000, y0 = 700, x1 = -1, y1 = -1;
  for (int y = 0; y < 700; y++)
    for (int x = 0; x < 1000; x++)
      if (before->screen()[size_t(y) * 1000 + x] != alert->screen()[size_t(y) * 1000 + x]) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  ASSERT_GE(x1, 0);
  // Within the 320 x 200 window at the middle of the mode, centred in it.
  EXPECT_GE(x0, 340);
  EXPECT_LT(x1, 660);
  EXPECT_GE(y0, 250);
  EXPECT_LT(y1, 450);
  EXPECT_NEAR((x0 + x1) / 2.0, 500, 2);
  EXPECT_NEAR((y0 + y1) / 2.0, 350, 2);
  // Answered, the picture comes back from under it.
  ASSERT_TRUE(r.have_final);
  bool restored = false;
  for (const HL_CAPTURE& c : r.captures)
    if (c.us >= 3000000 && c.mode == MACH_MODE_EXTENDED &&
        std::memcmp(c.screen(), before->screen(), c.extended.size()) == 0)
      restored = true;
  EXPECT_TRUE(restored);
}

}  // namespace

namespace {

// A file named without its ending is told by its first bytes and shown at
// its own size all the same.
TEST(OwnSizeByContent, AnFlcNamedWithoutItsEndingPlaysAtItsOwnSize) {
  SCRATCH_DIR scratch("ownnamed");
  FlcLayout layout;
  layout.w = 640;
  layout.h = 480;
  ASSERT_TRUE(write_bytes(scratch.path / "MOVIE",
                          flc_animation(layout, 3, {FLCW_BYTE_RUN, FLCW_DELTA_FLC}, moving_scene, scene_cmap8)));
  HL_SCRIPT s;
  hl_key(&s, hl_ms(1000), 0x011B);
  s.max_captures = 50;
  HL_RESULT r;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu", "MOVIE"}, s, scratch.path.c_str(), &r));
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<uint8_t> first(640 * 480);
  moving_scene(0, 640, 480, first.data());
  bool seen = false;
  for (const HL_CAPTURE& c : r.captures)
    seen = seen || (c.width == 640 && c.height == 480 && std::memcmp(c.screen(), first.data(), first.size()) == 0);
  EXPECT_TRUE(seen);
}

}  // namespace
