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

namespace fs = std::filesystem;

namespace {

bool have(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int sh(const std::string& cmd) { return std::system(cmd.c_str()); }

// Polls until the file exists with some content, or the time is up.
bool wait_for_file(const fs::path& p, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::error_code ec;
    if (fs::exists(p, ec) && fs::file_size(p, ec) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A ZPixmap XWD dump, as xwd writes it.
struct XWD_IMAGE {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
};

uint32_t be32(const std::string& d, size_t at) {
  return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
         (uint32_t(uint8_t(d[at + 2])) << 8) | uint8_t(d[at + 3]);
}

int shift_of(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

bool read_xwd(const std::string& d, XWD_IMAGE* img) {
  if (d.size() < 100) return false;
  uint32_t header = be32(d, 0), format = be32(d, 8);
  uint32_t w = be32(d, 16), h = be32(d, 20), byte_order = be32(d, 28);
  uint32_t bpp = be32(d, 44), bpl = be32(d, 48);
  uint32_t rm = be32(d, 56), gm = be32(d, 60), bm = be32(d, 64), ncolors = be32(d, 76);
  if (format != 2 || (bpp != 32 && bpp != 24) || w > 8192 || h > 8192) return false;
  size_t data = size_t(header) + size_t(ncolors) * 12;
  if (d.size() < data + size_t(bpl) * h) return false;
  img->width = int(w);
  img->height = int(h);
  img->rgb.resize(size_t(w) * h);
  int bytes = int(bpp / 8);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(d.data()) + data + size_t(y) * bpl + size_t(x) * bytes;
      uint32_t v = 0;
      for (int i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (byte_order == 0 ? 8 * i : 8 * (bytes - 1 - i));
      uint32_t r = (v & rm) >> shift_of(rm), g = (v & gm) >> shift_of(gm), b = (v & bm) >> shift_of(bm);
      img->rgb[size_t(y) * w + x] = (r << 16) | (g << 8) | b;
    }
  }
  return true;
}

int channel_diff(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 24; s += 8) worst = std::max(worst, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
  return worst;
}

class Window : public ::testing::Test {
 protected:
  fs::path dir;
  std::string display;

  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"})
      if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    dir = fs::path(::testing::TempDir()) / ("reelvu-window-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    // Xvfb picks a free display and reports it.
    sh("Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>'" + (dir / "display").string() +
       "' >/dev/null 2>&1 & echo $! >'" + (dir / "xvfb.pid").string() + "'");
    ASSERT_TRUE(wait_for_file(dir / "display", 20)) << "Xvfb did not start";
    std::string n = slurp(dir / "display");
    while (!n.empty() && (n.back() == '\n' || n.back() == ' ')) n.pop_back();
    display = ":" + n;
  }

  void TearDown() override {
    if (fs::exists(dir / "reelvu.pid")) sh("kill $(cat '" + (dir / "reelvu.pid").string() + "') 2>/dev/null");
    if (fs::exists(dir / "xvfb.pid")) sh("kill $(cat '" + (dir / "xvfb.pid").string() + "') 2>/dev/null");
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(dir, ec);
  }

  std::string env() const { return "DISPLAY=" + display + " "; }

  // The id of reelvu's window, once it is mapped.
  std::string window_id() {
    for (int i = 0; i < 100; ++i) {
      sh(env() + "xdotool search --onlyvisible --name reelvu >'" + (dir / "wid").string() + "' 2>/dev/null");
      std::string id = slurp(dir / "wid");
      if (!id.empty()) return id.substr(0, id.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }

  bool shoot(const std::string& wid, XWD_IMAGE* img) {
    fs::path f = dir / "shot.xwd";
    if (sh(env() + "xwd -silent -id " + wid + " -out '" + f.string() + "'") != 0) return false;
    return read_xwd(slurp(f), img);
  }
};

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

}  // namespace
