// reelvu in a real window under Xvfb: an X server on a free display for
// each case, the program's window found, and its pixels read back with xwd.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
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

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A shell command started as a child of the test process, in a process
// group of its own. The child is not reaped until end_group, so neither its
// pid nor its group's id can pass to another process meanwhile: the signal
// that ends it reaches what this test started and nothing else (a pid
// written to a file and killed later can, once its process has gone, name
// a stranger's: another suite's X server, say).
pid_t spawn_group(const std::string& cmd) {
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) setpgid(pid, pid);  // on both sides, so no signal finds it outside its group
  return pid;
}

// Ends what spawn_group started, children included: SIGTERM first, SIGKILL
// after 10 s; then the child is reaped.
void end_group(pid_t* pid) {
  if (*pid <= 0) return;
  kill(-*pid, SIGTERM);
  int status = 0;
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = waitpid(*pid, &status, WNOHANG) == *pid;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(-*pid, SIGKILL);  // what is left of the group, if anything
  if (!gone) waitpid(*pid, &status, 0);
  *pid = -1;
}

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

// The same picture every frame, for an FLC fixture: COLS x ROWS flat areas
// of colours 1 and up round a middle box of colour 100, and a frame of
// colour 250, so that the window can be read whenever it is shot.
template <int COLS, int ROWS>
void flat_areas(int, int w, int h, uint8_t* p) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t v = uint8_t(1 + (x * COLS / w) + COLS * (y * ROWS / h));
      if (x > w / 3 && x < w * 2 / 3 && y > h / 3 && y < h * 2 / 3) v = 100;
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) v = 250;
      p[size_t(y) * w + x] = v;
    }
}

// Where a window is and how large, as the X server has it.
struct GEOMETRY {
  int x = -1, y = -1, w = -1, h = -1;
  bool operator==(const GEOMETRY&) const = default;
};

class Window : public ::testing::Test {
 protected:
  fs::path dir;
  std::string display;
  pid_t xvfb = -1;    // the X server's process group
  pid_t player = -1;  // reelvu's, with the shell that records its status

  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"})
      if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    dir = fs::path(::testing::TempDir()) / ("reelvu-window-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    // A display of this test's own. Its number is chosen here, not by the
    // server: a server left to find a free number tries every number from
    // 0 up, and with many starting at once (two suites side by side) those
    // tries reach the sockets of servers that are running. The first
    // choice comes from the test's pid, which no other running process
    // has; a number that is taken after all makes the server give up, and
    // another is tried. The server writes the number to the file once it
    // accepts clients, and never resets (a reset when a client leaves
    // would drop one that is just connecting).
    std::mt19937 pick(std::random_device{}());
    for (int attempt = 0; attempt < 5 && display.empty(); ++attempt) {
      const int n = attempt == 0 ? 100 + int(getpid() % 50000) : 100 + int(pick() % 50000);
      const fs::path number = dir / ("display" + std::to_string(attempt));
      xvfb = spawn_group("exec Xvfb :" + std::to_string(n) +
                         " -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>'" + number.string() +
                         "' >/dev/null 2>&1");
      for (int i = 0; i < 600 && display.empty(); ++i) {  // up to 60 s on a loaded machine
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string text = slurp(number);
        if (!text.empty() && text.back() == '\n') {
          display = ":" + text.substr(0, text.size() - 1);
        } else if (waitpid(xvfb, nullptr, WNOHANG) == xvfb) {
          xvfb = -1;  // the number was taken: try another
          break;
        }
      }
      if (display.empty()) end_group(&xvfb);
    }
    ASSERT_FALSE(display.empty()) << "no display of this test's own";
  }

  void TearDown() override {
    end_group(&player);
    end_group(&xvfb);
    // What the player printed goes into the test's log on a failure; the
    // folder goes either way.
    if (HasFailure() && fs::exists(dir / "out.txt"))
      std::fprintf(stderr, "reelvu printed:\n%s\n", slurp(dir / "out.txt").c_str());
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string env() const { return "DISPLAY=" + display + " "; }

  // reelvu started on this display in the background, in the test's
  // folder: what it prints goes to out.txt, its exit status to "status".
  // `args` are put on its command line as they stand (quoted by the caller).
  void start_reelvu(const std::string& args = "") {
    end_group(&player);
    player = spawn_group("cd '" + dir.string() + "' && " + env() + "ASAN_OPTIONS=detect_leaks=0 '" REELVU_PATH +
                         "' " + args + " >out.txt 2>&1; echo $? >status");
  }

  // The id of reelvu's window, once it is mapped. A sanitizer build on a
  // loaded machine can take many seconds to get there: up to 60 are allowed.
  std::string window_id() {
    for (int i = 0; i < 600; ++i) {
      sh(env() + "xdotool search --onlyvisible --name reelvu >'" + (dir / "wid").string() + "' 2>/dev/null");
      std::string id = slurp(dir / "wid");
      if (!id.empty()) return id.substr(0, id.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }

  // The window's place and size now (all -1 when it cannot be asked).
  GEOMETRY window_geometry(const std::string& wid) {
    GEOMETRY g;
    const fs::path f = dir / "geometry";
    if (sh(env() + "xdotool getwindowgeometry --shell " + wid + " >'" + f.string() + "'") != 0) return g;
    std::istringstream in(slurp(f));
    for (std::string line; std::getline(in, line);) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const int v = std::atoi(line.c_str() + eq + 1);
      if (key == "X") g.x = v;
      if (key == "Y") g.y = v;
      if (key == "WIDTH") g.w = v;
      if (key == "HEIGHT") g.h = v;
    }
    return g;
  }

  bool shoot(const std::string& wid, XWD_IMAGE* img) {
    fs::path f = dir / "shot.xwd";
    if (sh(env() + "xwd -silent -id " + wid + " -out '" + f.string() + "'") != 0) return false;
    return read_xwd(slurp(f), img);
  }
};

}  // namespace

namespace {

// The pixels of a 320 x 200 picture (index bytes seen through a 6-bit DAC)
// that differ from the window by more than `tolerance` in some channel,
// counted over rows y0 to y1 - 1 where the picture is of one colour around
// the pixel (the window's scaling blends edges). `compared` gets the number
// of pixels looked at.
inline int window_mismatches(const XWD_IMAGE& shot, const uint8_t* pixels, const uint8_t* dac, int y0,
                             int y1, int* compared, int tolerance = 8) {
  auto level = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
  int wrong = 0;
  *compared = 0;
  for (int y = std::max(1, y0); y < std::min(199, y1); ++y) {
    for (int x = 1; x < 319; ++x) {
      uint8_t v = pixels[y * 320 + x];
      bool flat = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) flat = flat && pixels[(y + dy) * 320 + x + dx] == v;
      if (!flat) continue;
      int wx = int((x + 0.5) * shot.width / 320), wy = int((y + 0.5) * shot.height / 200);
      ++*compared;
      const uint8_t* c = dac + 3 * v;
      uint32_t want = (level(c[0]) << 16) | (level(c[1]) << 8) | level(c[2]);
      if (channel_diff(shot.rgb[size_t(wy) * shot.width + wx], want) > tolerance) ++wrong;
    }
  }
  return wrong;
}

}  // namespace
