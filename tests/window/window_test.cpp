// reelvu in a real window: started under Xvfb, its window read back with xwd
// and compared with what video memory holds (the same scene run on the
// headless machine), an alert answered with real key presses through the X
// test extension, and the exit status checked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless.h"
#include "player/core/player.h"
#include "tests/window/x_window.h"

namespace {

// What a window shot shows of a picture: each picture pixel whose
// neighbourhood is of one colour must show exactly at the centre of its
// area in the letterboxed 4:3 picture (where rows meet they are blended),
// and the bars around the picture are black.
struct PICTURE_CHECK {
  int compared = 0, wrong = 0, bars_wrong = 0;
  std::string first_wrong;
};

PICTURE_CHECK check_picture(const XWD_IMAGE& shot, const HL_CAPTURE& picture) {
  PICTURE_CHECK c;
  int w = shot.width, h = shot.height;
  if (int64_t(w) * 3 > int64_t(h) * 4)
    w = h * 4 / 3;
  else
    h = w * 3 / 4;
  int left = (shot.width - w) / 2, top = (shot.height - h) / 2;
  for (int y = 1; y < 199; ++y) {
    for (int x = 1; x < 319; ++x) {
      uint8_t v = picture.pixels[y * 320 + x];
      bool flat = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) flat = flat && picture.pixels[(y + dy) * 320 + x + dx] == v;
      if (!flat) continue;
      int wx = left + int((x + 0.5) * w / 320), wy = top + int((y + 0.5) * h / 200);
      ++c.compared;
      uint32_t got = shot.rgb[size_t(wy) * shot.width + wx], want = hl_capture_rgb(picture, x, y);
      if (channel_diff(got, want) > 1 && c.wrong++ == 0) {
        std::ostringstream m;
        m << "picture " << x << ", " << y << ": window " << std::hex << got << ", memory " << want;
        c.first_wrong = m.str();
      }
    }
  }
  for (int y = 0; y < shot.height; y += 3)
    for (int x = 0; x < shot.width; x += 3) {
      bool inside = x >= left && x < left + w && y >= top && y < top + h;
      if (!inside && shot.rgb[size_t(y) * shot.width + x] != 0) ++c.bars_wrong;
    }
  return c;
}

TEST_F(Window, ShowsVideoMemoryAndAnswersAnAlertWithRealKeys) {
  // The same start and the same key on the headless machine: its last frame
  // is what video memory holds at the "Exit player program?" alert.
  HL_SCRIPT twin;
  twin.time_limit_us = 5 * 1000000ull;
  hl_pointer(&twin, hl_ms(100), 40, 40);
  hl_key(&twin, hl_ms(500), 0x1071);  // q
  HL_RESULT expect;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu"}, twin, dir.c_str(), &expect));
  ASSERT_FALSE(expect.captures.empty());
  const HL_CAPTURE& alert = expect.captures.back();

  start_reelvu();
  std::string wid = window_id();
  ASSERT_FALSE(wid.empty()) << "no window appeared";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // The system pointer over picture pixel 40, 40 (the window is 960 x 720:
  // 3 x 3.6 window pixels to a picture pixel): the player's pointer must be
  // drawn there, as on the headless machine.
  ASSERT_EQ(sh(env() + "xdotool mousemove --window " + wid + " 121 145"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key q"), 0);

  // The window shows the alert frame, at the window's first size and after
  // resizes to others (letterboxed at the sides, above and below).
  const struct {
    int w, h;
  } sizes[] = {{960, 720}, {640, 480}, {1000, 600}, {700, 700}, {333, 250}};
  for (const auto& size : sizes) {
    if (size.w != 960) {
      // The window at the screen's corner, so that every size fits on it.
      ASSERT_EQ(sh(env() + "xdotool windowmove " + wid + " 0 0 windowsize " + wid + " " +
                   std::to_string(size.w) + " " + std::to_string(size.h)),
                0);
      // The system pointer over picture pixel 40, 40 again, where the
      // player's pointer was drawn on the headless machine.
      int w = size.w, h = size.h;
      if (w * 3 > h * 4)
        w = h * 4 / 3;
      else
        h = w * 3 / 4;
      int px = (size.w - w) / 2 + int(40.5 * w / 320), py = (size.h - h) / 2 + int(40.5 * h / 200);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ASSERT_EQ(sh(env() + "xdotool mousemove --window " + wid + " " + std::to_string(px) + " " +
                   std::to_string(py)),
                0);
    }
    XWD_IMAGE shot;
    PICTURE_CHECK check;
    for (int attempt = 0; attempt < 60; ++attempt) {  // a loaded machine may be slow to redraw
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      ASSERT_TRUE(shoot(wid, &shot));
      check = check_picture(shot, alert);
      if (check.wrong == 0 && shot.width == size.w && shot.height == size.h) break;
    }
    SCOPED_TRACE("window " + std::to_string(size.w) + " x " + std::to_string(size.h));
    EXPECT_EQ(shot.width, size.w);
    EXPECT_EQ(shot.height, size.h);
    EXPECT_GT(check.compared, 20000);
    EXPECT_EQ(check.wrong, 0) << "of " << check.compared << " pixels compared; first: " << check.first_wrong;
    EXPECT_EQ(check.bars_wrong, 0) << "pixels of the bars around the picture that are not black";
  }
  // The title names the program alone on the interactive screen.
  ASSERT_EQ(sh(env() + "xdotool getwindowname " + wid + " >'" + (dir / "title").string() + "'"), 0);
  EXPECT_EQ(slurp(dir / "title"), "reelvu\n");

  // "y" answers the alert: the player leaves with status 0.
  ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key y"), 0);
  ASSERT_TRUE(wait_for_file(dir / "status", 20)) << "reelvu did not end";
  EXPECT_EQ(std::atoi(slurp(dir / "status").c_str()), 0) << "window " << wid << "\n" << slurp(dir / "out.txt");
}

// The picture pixel (x, y) of a window shot, read at the centre of its
// area in the letterboxed 4:3 picture.
uint32_t picture_rgb(const XWD_IMAGE& shot, int x, int y) {
  int w = shot.width, h = shot.height;
  if (int64_t(w) * 3 > int64_t(h) * 4)
    w = h * 4 / 3;
  else
    h = w * 3 / 4;
  int wx = (shot.width - w) / 2 + int((x + 0.5) * w / 320);
  int wy = (shot.height - h) / 2 + int((y + 0.5) * h / 200);
  return shot.rgb[size_t(wy) * shot.width + wx];
}

// The interface's dark grey (24, 24, 24 in 6-bit levels) as the window shows it.
constexpr uint32_t WINDOW_DARK = 0x616161;

TEST_F(Window, HoverOpensPlayerAClickChoosesQuitAndYesEndsWithStatusZero) {
  start_reelvu();
  std::string wid = window_id();
  ASSERT_FALSE(wid.empty()) << "no window appeared";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  auto at = [&](int x, int y) {
    // Picture pixel to window pixel: 3 x 3.6 in the 960 x 720 window.
    return std::to_string(int((x + 0.5) * 3)) + " " + std::to_string(int((y + 0.5) * 3.6));
  };
  auto shows = [&](int x, int y, uint32_t rgb) {
    XWD_IMAGE shot;
    for (int attempt = 0; attempt < 20; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (shoot(wid, &shot) && channel_diff(picture_rgb(shot, x, y), rgb) <= 8) return true;
    }
    return false;
  };
  // Hovering over PLAYER opens its panel: its left edge at column 5.
  ASSERT_EQ(sh(env() + "xdotool mousemove --window " + wid + " " + at(20, 3)), 0);
  EXPECT_TRUE(shows(5, 20, WINDOW_DARK)) << "the PLAYER panel did not open";
  // A click on QUIT (the button held a moment, so no poll can miss it).
  ASSERT_EQ(sh(env() + "xdotool mousemove --window " + wid + " " + at(20, 28)), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(sh(env() + "xdotool mousedown 1 sleep 0.1 mouseup 1"), 0);
  EXPECT_TRUE(shows(92, 75, WINDOW_DARK)) << "no question";
  ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key y"), 0);
  ASSERT_TRUE(wait_for_file(dir / "status", 20)) << "reelvu did not end";
  EXPECT_EQ(std::atoi(slurp(dir / "status").c_str()), 0) << slurp(dir / "out.txt");
}

// Alt+Enter on an X server with no window manager (the test's Xvfb runs
// none): the window is moved to the corner and sized to the whole screen,
// shows all of the picture there, and the pointer hits what it is over; a
// second Alt+Enter puts the window back where it was, at its size.
TEST_F(Window, AltEnterWithoutAWindowManagerFillsTheScreenAndComesBack) {
  // The start screen with the pointer at its middle, on the headless machine.
  HL_SCRIPT twin;
  twin.time_limit_us = 3 * 1000000ull;
  hl_pointer(&twin, hl_ms(100), 160, 100);
  HL_RESULT expect;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu"}, twin, dir.c_str(), &expect));
  ASSERT_FALSE(expect.captures.empty());
  const HL_CAPTURE& start = expect.captures.back();

  start_reelvu();
  const std::string wid = window_id();
  ASSERT_FALSE(wid.empty()) << "no window appeared";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  auto geometry = [&] { return window_geometry(wid); };
  auto wait_geometry = [&](const GEOMETRY& want) {
    GEOMETRY g;
    for (int attempt = 0; attempt < 60 && !(g == want); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      g = geometry();
    }
    return g;
  };
  const GEOMETRY window = geometry();
  ASSERT_EQ(window.w, 960);
  ASSERT_EQ(window.h, 720);

  ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key alt+Return"), 0);
  const GEOMETRY screen{0, 0, 1024, 768};
  EXPECT_EQ(wait_geometry(screen), screen) << "the window does not cover the screen";
  // The system pointer over picture pixel 160, 100 of the whole screen.
  ASSERT_EQ(sh(env() + "xdotool mousemove 513 385"), 0);
  XWD_IMAGE shot;
  PICTURE_CHECK check;
  for (int attempt = 0; attempt < 60; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(shoot(wid, &shot));
    check = check_picture(shot, start);
    if (check.wrong == 0 && shot.width == 1024) break;
  }
  EXPECT_EQ(shot.width, 1024);
  EXPECT_EQ(shot.height, 768);
  EXPECT_GT(check.compared, 20000);
  EXPECT_EQ(check.wrong, 0) << "of " << check.compared << " pixels compared; first: " << check.first_wrong;
  // Hovering over PLAYER, in screen pixels, opens its panel.
  ASSERT_EQ(sh(env() + "xdotool mousemove " + std::to_string(int(20.5 * 3.2)) + " " +
               std::to_string(int(3.5 * 3.84))),
            0);
  bool opened = false;
  for (int attempt = 0; attempt < 20 && !opened; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    opened = shoot(wid, &shot) && channel_diff(picture_rgb(shot, 5, 20), WINDOW_DARK) <= 8;
  }
  EXPECT_TRUE(opened) << "the PLAYER panel did not open";
  ASSERT_EQ(sh(env() + "xdotool mousemove 513 385"), 0);

  ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key alt+Return"), 0);
  EXPECT_EQ(wait_geometry(window), window) << "the window did not come back as it was";
  // QUIT clicked in the window as it is again, and "y": status 0.
  auto at = [&](int x, int y) {
    return std::to_string(window.x + int((x + 0.5) * 3)) + " " + std::to_string(window.y + int((y + 0.5) * 3.6));
  };
  ASSERT_EQ(sh(env() + "xdotool mousemove " + at(20, 3)), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(sh(env() + "xdotool mousemove " + at(20, 28)), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(sh(env() + "xdotool mousedown 1 sleep 0.1 mouseup 1"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key y"), 0);
  ASSERT_TRUE(wait_for_file(dir / "status", 20)) << "reelvu did not end";
  EXPECT_EQ(std::atoi(slurp(dir / "status").c_str()), 0) << slurp(dir / "out.txt");
}

// A display that cannot be opened: the old line on standard output, and
// the reason on the error stream.
TEST(WindowMissing, ThePlayerSaysWhyNoWindowCouldBeOpened) {
  fs::path dir = fs::path(::testing::TempDir()) /
                 ("reelvu-nodisplay-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  // Display 65000 has no server (nothing listens on its socket).
  int rc = sh("cd '" + dir.string() + "' && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:65000 "
              "ASAN_OPTIONS=detect_leaks=0 '" REELVU_PATH "' >out.txt 2>err.txt");
  EXPECT_EQ(rc, 0) << "status 0";
  EXPECT_EQ(slurp(dir / "out.txt"), "Not a VGA/MCGA display, sorry\n");
  EXPECT_NE(slurp(dir / "err.txt").find("Could not open display \":65000\""), std::string::npos)
      << slurp(dir / "err.txt");
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// SIGTERM or SIGINT: the player leaves as its own quit does, window closed
// and the machine put back, and ends as that signal, so that whoever
// started it sees it was interrupted.
class WindowSignal : public Window, public ::testing::WithParamInterface<int> {};

TEST_P(WindowSignal, ClosesTheWindowAndEndsAsTheSignal) {
  const int sig = GetParam();
  start_reelvu();
  const std::string wid = window_id();
  ASSERT_FALSE(wid.empty()) << "no window appeared";
  ASSERT_EQ(sh(env() + "xdotool getwindowpid " + wid + " >'" + (dir / "pid").string() + "'"), 0);
  const pid_t pid = pid_t(std::atoi(slurp(dir / "pid").c_str()));
  ASSERT_GT(pid, 0);
  // Our own player: a member of the group this test started.
  ASSERT_EQ(getpgid(pid), player);
  ASSERT_EQ(kill(pid, sig), 0);
  ASSERT_TRUE(wait_for_file(dir / "status", 20)) << "reelvu did not end";
  EXPECT_EQ(std::atoi(slurp(dir / "status").c_str()), 128 + sig);
  // Nothing from the player; the shell around it may name the signal.
  const std::string out = slurp(dir / "out.txt");
  EXPECT_TRUE(out.empty() || out == "Terminated\n") << out;
  EXPECT_NE(sh(env() + "xdotool search --name reelvu >/dev/null 2>&1"), 0) << "a window is left";
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(i.param == SIGTERM ? "Sigterm" : "Sigint");
                         });

}  // namespace
