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
#include <random>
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

class Window : public ::testing::Test {
 protected:
  fs::path dir;
  std::string display;

  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"})
      if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    dir = fs::path(::testing::TempDir()) / ("reelvu-window-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    // A display number of this test's own: picked at random among those
    // with no server (other test runs start servers at the same time, and
    // the first free number is what they would all pick), then checked to
    // be this server's before use.
    std::random_device seed;
    for (int attempt = 0; attempt < 10 && display.empty(); ++attempt) {
      int n = 200 + int(seed() % 5000);
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
          fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        continue;
      sh("Xvfb :" + std::to_string(n) + " -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & echo $! >'" +
         (dir / "xvfb.pid").string() + "'");
      std::string pid = "$(cat '" + (dir / "xvfb.pid").string() + "')";
      for (int i = 0; i < 100 && display.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (sh("kill -0 " + pid + " 2>/dev/null") != 0) break;  // lost the number to another server
        if (sh("DISPLAY=:" + std::to_string(n) + " xdotool getdisplaygeometry >/dev/null 2>&1") == 0)
          display = ":" + std::to_string(n);
      }
      if (display.empty()) sh("kill " + pid + " 2>/dev/null");
    }
    ASSERT_FALSE(display.empty()) << "no display of this test's own";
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
    for (int attempt = 0; attempt < 20; ++attempt) {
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
