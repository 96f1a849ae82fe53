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

  sh("cd '" + dir.string() + "' && (" + env() + "ASAN_OPTIONS=detect_leaks=0 '" REELVU_PATH +
     "' >out.txt 2>&1; echo $? >status) & echo $! >'" + (dir / "reelvu.pid").string() + "'");
  std::string wid = window_id();
  ASSERT_FALSE(wid.empty()) << "no window appeared";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // The system pointer over picture pixel 40, 40 (the window is 960 x 720:
  // 3 x 3.6 window pixels to a picture pixel): the player's pointer must be
  // drawn there, as on the headless machine.
  ASSERT_EQ(sh(env() + "xdotool mousemove --window " + wid + " 121 145"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key q"), 0);

  // The window shows the alert frame: every pixel whose neighbourhood is of
  // one colour (edges are blended by the scaling) matches video memory.
  XWD_IMAGE shot;
  int compared = 0, wrong = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(shoot(wid, &shot));
    compared = wrong = 0;
    for (int y = 1; y < 199; ++y) {
      for (int x = 1; x < 319; ++x) {
        uint8_t v = alert.pixels[y * 320 + x];
        bool flat = true;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) flat = flat && alert.pixels[(y + dy) * 320 + x + dx] == v;
        if (!flat) continue;
        int wx = int((x + 0.5) * shot.width / 320), wy = int((y + 0.5) * shot.height / 200);
        ++compared;
        uint32_t got = shot.rgb[size_t(wy) * shot.width + wx], want = hl_capture_rgb(alert, x, y);
        if (channel_diff(got, want) > 8) {
          if (++wrong <= 5 && attempt == 19)
            ADD_FAILURE() << "at " << x << ", " << y << ": window " << std::hex << got << ", memory " << want << std::dec;
        }
      }
    }
    if (wrong == 0) break;
  }
  EXPECT_GT(compared, 20000);
  EXPECT_EQ(wrong, 0) << "of " << compared << " pixels compared";
  EXPECT_EQ(shot.width * 3, shot.height * 4) << "4:3";

  // "y" answers the alert: the player leaves with status 0.
  ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key y"), 0);
  ASSERT_TRUE(wait_for_file(dir / "status", 20)) << "reelvu did not end";
  EXPECT_EQ(std::atoi(slurp(dir / "status").c_str()), 0) << slurp(dir / "out.txt");
}

// The picture pixel (x, y) of a window shot, read at its middle.
uint32_t picture_rgb(const XWD_IMAGE& shot, int x, int y) {
  int wx = int((x + 0.5) * shot.width / 320), wy = int((y + 0.5) * shot.height / 200);
  return shot.rgb[size_t(wy) * shot.width + wx];
}

// The interface's dark grey (24, 24, 24 in 6-bit levels) as the window shows it.
constexpr uint32_t WINDOW_DARK = 0x616161;

TEST_F(Window, HoverOpensPlayerAClickChoosesQuitAndYesEndsWithStatusZero) {
  sh("cd '" + dir.string() + "' && (" + env() + "ASAN_OPTIONS=detect_leaks=0 '" REELVU_PATH +
     "' >out.txt 2>&1; echo $? >status) & echo $! >'" + (dir / "reelvu.pid").string() + "'");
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

}  // namespace
