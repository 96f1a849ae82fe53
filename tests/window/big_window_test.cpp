// FLC animations larger than 320 x 200 in a real window under Xvfb: the
// window takes the picture's shape (its own size, a whole multiple where
// the screen has room, scaled down to fit where it has not) and shows
// every pixel in the file's own colours as its headless twin holds them;
// the pointer lands where it points; Alt+Enter fills the screen and comes
// back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless.h"
#include "player/core/player.h"
#include "tests/support/run.h"
#include "tests/window/x_window.h"
#include "tools/writers/flcwriter.h"

namespace {

FlcBytes fixture(int w, int h, int frames) {
  FlcLayout l;
  l.w = w;
  l.h = h;
  l.speed_ms = 100;
  uint8_t cmap[768];
  for (int i = 0; i < 768; i++) cmap[i] = uint8_t(i * 53 + i / 3 * 17);
  cmap[0] = cmap[1] = cmap[2] = 0;
  return flc_animation(l, frames, {FLCW_BYTE_RUN, FLCW_DELTA_FLC}, flat_areas<2, 2>, cmap);
}

class BigWindow : public Window {
 protected:
  void start_with(const std::string& arg) { start_reelvu("'" + arg + "'"); }

  GEOMETRY geometry(const std::string& wid) { return window_geometry(wid); }

  GEOMETRY wait_size(const std::string& wid, int w, int h) {
    GEOMETRY g;
    for (int attempt = 0; attempt < 100 && !(g.w == w && g.h == h); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      g = geometry(wid);
    }
    return g;
  }

  GEOMETRY screen() {
    GEOMETRY s{0, 0, 0, 0};
    const fs::path f = dir / "screen";
    if (sh(env() + "xdotool getdisplaygeometry >'" + f.string() + "'") == 0) {
      std::istringstream in(slurp(f));
      in >> s.w >> s.h;
    }
    return s;
  }

  // The last frame of the headless twin playing the file for two seconds.
  bool twin(const std::string& arg, HL_CAPTURE* out) {
    HL_SCRIPT s;
    s.max_captures = 40;
    hl_key(&s, hl_ms(2000), 0x011B);
    HL_RESULT r;
    if (!hl_run(reelvu_main, {"reelvu", arg}, s, dir.c_str(), &r) || r.captures.empty()) return false;
    *out = r.captures.back();
    return true;
  }
};

// The window pixels that are not the picture seen at `scale` (a picture
// pixel each scale x scale window pixels; below 1 the window shows fewer
// pixels than the picture has, each the picture pixel under its centre).
int mismatches(const XWD_IMAGE& shot, const HL_CAPTURE& pic, double scale, int* compared) {
  int wrong = 0;
  *compared = 0;
  for (int y = 0; y < shot.height; y += 3)
    for (int x = 0; x < shot.width; x += 3) {
      const int px = int((x + 0.5) / scale), py = int((y + 0.5) / scale);
      if (px >= pic.width || py >= pic.height) continue;
      ++*compared;
      if (shot.rgb[size_t(y) * shot.width + x] != hl_capture_rgb(pic, px, py)) ++wrong;
    }
  return wrong;
}

struct SHAPE_CASE {
  const char* name;
  int w, h;
};
void PrintTo(const SHAPE_CASE& c, std::ostream* os) { *os << c.name; }

class BigWindowShapes : public BigWindow, public ::testing::WithParamInterface<SHAPE_CASE> {};

TEST_P(BigWindowShapes, TheWindowHasThePicturesShapeAndShowsItsOwnPixels) {
  const SHAPE_CASE& c = GetParam();
  ASSERT_TRUE(write_bytes(dir / "BIG.FLC", fixture(c.w, c.h, 3)));
  HL_CAPTURE pic;
  ASSERT_TRUE(twin("big.flc", &pic));
  ASSERT_EQ(pic.width, std::max(c.w, 320));
  ASSERT_EQ(pic.height, std::max(c.h, 200));
  // Its own size or the largest whole multiple up to 3 that fits the
  // screen; scaled down, keeping its shape, where its own does not.
  const GEOMETRY desk = screen();
  ASSERT_GT(desk.w, 0);
  double scale = 3;
  while (scale > 1 && (pic.width * scale > desk.w || pic.height * scale > desk.h)) scale -= 1;
  if (pic.width > desk.w || pic.height > desk.h)
    scale = std::min(double(desk.w) / pic.width, double(desk.h) / pic.height);
  const int want_w = int(pic.width * scale + 1e-9), want_h = int(pic.height * scale + 1e-9);

  start_with("big.flc");
  const std::string wid = window_id();
  ASSERT_FALSE(wid.empty()) << "no window appeared";
  const GEOMETRY g = wait_size(wid, want_w, want_h);
  EXPECT_EQ(g.w, want_w);
  EXPECT_EQ(g.h, want_h);
  XWD_IMAGE shot;
  int wrong = 0, compared = 0;
  for (int attempt = 0; attempt < 60; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(shoot(wid, &shot));
    wrong = mismatches(shot, pic, scale, &compared);
    if (wrong == 0 && shot.width == want_w) break;
  }
  EXPECT_GT(compared, 1000);
  // At a whole multiple every pixel is the picture's, in its own colours;
  // scaled down, only where two rows meet may a blend show.
  if (scale >= 1)
    EXPECT_EQ(wrong, 0) << "of " << compared;
  else
    EXPECT_LT(wrong, compared / 50) << "of " << compared;
  ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key Escape"), 0);
  ASSERT_TRUE(wait_for_file(dir / "status", 20)) << "reelvu did not end";
  EXPECT_EQ(std::atoi(slurp(dir / "status").c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BigWindowShapes,
                         ::testing::Values(SHAPE_CASE{"vga_own_size", 640, 480},
                                           SHAPE_CASE{"wide_own_size", 1000, 300},
                                           SHAPE_CASE{"small_twice", 400, 240},
                                           SHAPE_CASE{"narrow_tall_in_a_wider_mode", 200, 360},
                                           SHAPE_CASE{"larger_than_the_screen", 2048, 1024}));

// Alt+Enter without a window manager (the window moved and sized by the
// player) and with one (openbox carries out the request for full screen).
class BigWindowFullScreen : public BigWindow, public ::testing::WithParamInterface<bool> {
 protected:
  pid_t manager = -1;
  void TearDown() override {
    end_group(&manager);
    BigWindow::TearDown();
  }
};

TEST_P(BigWindowFullScreen, AltEnterFillsTheScreenAndComesBack) {
  const bool with_manager = GetParam();
  if (with_manager) {
    for (const char* tool : {"openbox", "xprop"})
      if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    manager = spawn_group(env() + "exec openbox >/dev/null 2>&1");
    // Until the manager says it is there, on the root window.
    bool up = false;
    for (int i = 0; i < 300 && !up; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      up = sh(env() + "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
    }
    ASSERT_TRUE(up) << "openbox did not start";
  }
  ASSERT_TRUE(write_bytes(dir / "BIG.FLC", fixture(640, 480, 3)));
  HL_CAPTURE pic;
  ASSERT_TRUE(twin("big.flc", &pic));
  start_with("big.flc");
  const std::string wid = window_id();
  ASSERT_FALSE(wid.empty()) << "no window appeared";
  const GEOMETRY window = wait_size(wid, 640, 480);
  ASSERT_EQ(window.w, 640);
  const GEOMETRY desk = screen();
  ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key alt+Return"), 0);
  const GEOMETRY full = wait_size(wid, desk.w, desk.h);
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  ASSERT_EQ(full.w, desk.w);
  ASSERT_EQ(full.h, desk.h);
  // The picture fills the screen's height (or width), keeping its shape,
  // letterboxed in black.
  const double scale = std::min(double(desk.w) / 640, double(desk.h) / 480);
  const int pw = int(640 * scale), ph = int(480 * scale);
  XWD_IMAGE shot;
  bool seen = false;
  for (int attempt = 0; attempt < 60 && !seen; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(shoot(wid, &shot));
    if (shot.width != desk.w) continue;
    const int left = (desk.w - pw) / 2, top = (desk.h - ph) / 2;
    // The middle of each quarter and of the box, where colours are flat.
    seen = true;
    static const int points[5][2] = {{160, 120}, {480, 120}, {160, 360}, {480, 360}, {320, 240}};
    for (const auto& p : points) {
      const int x = left + int((p[0] + 0.5) * scale), y = top + int((p[1] + 0.5) * scale);
      seen = seen && shot.rgb[size_t(y) * shot.width + x] == hl_capture_rgb(pic, p[0], p[1]);
    }
  }
  EXPECT_TRUE(seen) << "the picture does not fill the screen in its colours";
  ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key alt+Return"), 0);
  GEOMETRY back = wait_size(wid, 640, 480);
  for (int attempt = 0; attempt < 50 && (back.x != window.x || back.y != window.y); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    back = geometry(wid);
  }
  EXPECT_EQ(back.w, window.w);
  EXPECT_EQ(back.h, window.h);
  EXPECT_EQ(back.x, window.x);
  EXPECT_EQ(back.y, window.y);
  ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key Escape"), 0);
  ASSERT_TRUE(wait_for_file(dir / "status", 20)) << "reelvu did not end";
  EXPECT_EQ(std::atoi(slurp(dir / "status").c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Managers, BigWindowFullScreen, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "with_a_window_manager" : "without_a_window_manager");
                         });

// The player's own pointer, drawn over an alert at the mode's centre, sits
// where the system pointer points: the only pixels that change when the
// pointer goes from P to Q lie in the pointer's cell at P or at Q.
TEST_F(BigWindow, ThePointerLandsWhereItPointsOverAnAlert) {
  if (!have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  // A GIF cut short: "File truncated!", then "Error loading file".
  ASSERT_EQ(sh("convert -size 800x600 xc:navy -fill orange -draw 'rectangle 0,0 400,600' -fill white "
               "-draw 'circle 400,300 400,100' -colors 16 '" + (dir / "FULL.GIF").string() + "'"),
            0);
  const std::string full = slurp(dir / "FULL.GIF");
  ASSERT_GT(full.size(), 1000u);
  write_text(dir / "CUT.GIF", full.substr(0, full.size() / 2));
  start_with("cut.gif");
  const std::string wid = window_id();
  ASSERT_FALSE(wid.empty()) << "no window appeared";
  const GEOMETRY g = wait_size(wid, 800, 600);
  ASSERT_EQ(g.w, 800);
  ASSERT_EQ(g.h, 600);
  // The alert's box is grey round the middle of the window.
  const int px = 400 - 30, py = 300 + 4, qx = 400 + 30, qy = 300 - 4;
  auto shoot_at = [&](int x, int y, XWD_IMAGE* shot) {
    sh(env() + "xdotool mousemove --window " + wid + " " + std::to_string(x) + " " + std::to_string(y));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return shoot(wid, shot);
  };
  XWD_IMAGE at_p, at_q;
  // Until the alert is up and the two shots differ only by the pointer.
  bool ok = false;
  int outside = 0, changed = 0;
  for (int attempt = 0; attempt < 30 && !ok; ++attempt) {
    ASSERT_TRUE(shoot_at(px, py, &at_p));
    ASSERT_TRUE(shoot_at(qx, qy, &at_q));
    if (at_p.width != 800 || at_q.width != 800) continue;
    outside = changed = 0;
    for (int y = 0; y < 600; y++)
      for (int x = 0; x < 800; x++) {
        if (at_p.rgb[size_t(y) * 800 + x] == at_q.rgb[size_t(y) * 800 + x]) continue;
        ++changed;
        const bool near_p = x >= px - 8 && x < px + 8 && y >= py - 8 && y < py + 8;
        const bool near_q = x >= qx - 8 && x < qx + 8 && y >= qy - 8 && y < qy + 8;
        if (!near_p && !near_q) ++outside;
      }
    ok = changed > 10 && outside == 0;
  }
  EXPECT_GT(changed, 10) << "the pointer was not seen";
  EXPECT_EQ(outside, 0) << "of " << changed << " changed pixels";
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key Return"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(wait_for_file(dir / "status", 30)) << "reelvu did not end";
  EXPECT_EQ(std::atoi(slurp(dir / "status").c_str()), 0);
}

}  // namespace
