// FLC animations and GIF pictures of other sizes in a real window under
// Xvfb: the window shows each as video memory holds it on the headless
// machine (where the placement itself is checked against the rule): one
// that fits placed on the 320 x 200 screen, one larger at its own size in
// a window of its own shape; and a key ends the show with status 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless.h"
#include "player/core/player.h"
#include "tests/support/run.h"
#include "tests/window/x_window.h"
#include "tools/writers/flcwriter.h"

namespace {

struct SizedCase {
  const char* name;
  const char* file;  // what is written: an .FLC of w x h, or a GIF by ImageMagick
  int w, h;
  const char* run;   // the name reelvu is given
};
void PrintTo(const SizedCase& c, std::ostream* os) { *os << c.name; }

class SizedWindow : public Window, public ::testing::WithParamInterface<SizedCase> {
 protected:
  bool write_file(const SizedCase& c) {
    if (std::string(c.file).find(".FLC") != std::string::npos) {
      FlcLayout l;
      l.w = c.w;
      l.h = c.h;
      l.speed_ms = 100;
      uint8_t cmap[768];
      for (int i = 0; i < 768; i++) cmap[i] = uint8_t(i * 53 + i / 3 * 17);
      cmap[0] = cmap[1] = cmap[2] = 0;
      return write_bytes(dir / c.file, flc_animation(l, 3, {FLCW_BYTE_RUN, FLCW_DELTA_FLC}, flat_areas<4, 3>, cmap));
    }
    if (!have("convert")) return false;
    // Four flat colours, a disc and a frame: a GIF of a few colours.
    const std::string cmd = "convert -size " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                            " xc:navy -fill orange -draw 'rectangle 0,0 " + std::to_string(c.w / 2) + "," +
                            std::to_string(c.h) + "' -fill white -draw 'circle " + std::to_string(c.w / 2) + "," +
                            std::to_string(c.h / 2) + " " + std::to_string(c.w / 2) + "," + std::to_string(c.h / 5) +
                            "' -colors 16 '" + (dir / c.file).string() + "'";
    if (sh(cmd) != 0) return false;
    write_text(dir / "SHOW.TXT", std::string(c.file) + " -P 60\n");
    return true;
  }
};

TEST_P(SizedWindow, ShowsThePicturePlacedAsVideoMemoryHoldsIt) {
  const SizedCase& c = GetParam();
  ASSERT_TRUE(write_file(c)) << "cannot write " << c.file;
  HL_SCRIPT twin;
  hl_key(&twin, hl_ms(2000), 0x011B);  // Esc
  HL_RESULT expect;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu", c.run}, twin, dir.c_str(), &expect));
  ASSERT_FALSE(expect.captures.empty());
  const HL_CAPTURE& shown = expect.captures.back();

  start_reelvu("'" + std::string(c.run) + "'");
  const std::string wid = window_id();
  ASSERT_FALSE(wid.empty()) << "no window appeared";
  XWD_IMAGE shot;
  int wrong = 0, compared = 0;
  // A picture larger than the screen is shown at its own size (these fit
  // the 1024 x 768 screen once, not twice), every pixel in its colours.
  const bool own_size = !shown.extended.empty();
  const int want_w = own_size ? shown.width : 960, want_h = own_size ? shown.height : 720;
  for (int attempt = 0; attempt < 60; ++attempt) {  // a loaded machine may be slow to draw
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(shoot(wid, &shot));
    if (own_size) {
      wrong = compared = 0;
      for (int y = 0; y < std::min(shot.height, shown.height); y++)
        for (int x = 0; x < std::min(shot.width, shown.width); x++, compared++)
          if (shot.rgb[size_t(y) * shot.width + x] != hl_capture_rgb(shown, x, y)) ++wrong;
    } else {
      wrong = window_mismatches(shot, shown.pixels, shown.dac, 0, 200, &compared, 1);
    }
    if (wrong == 0 && shot.width == want_w) break;
  }
  ASSERT_EQ(shot.width, want_w);
  ASSERT_EQ(shot.height, want_h);
  EXPECT_GT(compared, 1000);
  EXPECT_EQ(wrong, 0) << "of " << compared << " pixels compared";
  ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key Escape"), 0);
  ASSERT_TRUE(wait_for_file(dir / "status", 20)) << "reelvu did not end";
  EXPECT_EQ(std::atoi(slurp(dir / "status").c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizedWindow,
                         ::testing::Values(SizedCase{"flc_640x480", "BIG.FLC", 640, 480, "big.flc"},
                                           SizedCase{"flc_700x300", "WIDE.FLC", 700, 300, "wide.flc"},
                                           SizedCase{"flc_17x9", "TINY.FLC", 17, 9, "tiny.flc"},
                                           SizedCase{"gif_160x100", "HALF.GIF", 160, 100, "SHOW.TXT"},
                                           SizedCase{"gif_640x400", "DOUBLE.GIF", 640, 400, "SHOW.TXT"}));

}  // namespace
