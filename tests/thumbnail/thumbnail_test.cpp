// reelvu-thumbnailer run through the Exec line of data/reelvu.thumbnailer,
// as a file manager runs it: what it writes is read back with libpng and
// compared with the screen area each thumbnail pixel covers.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "player/thumbnail/thumbnail.h"
#include "tests/support/fli_bytes.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tools/writers/flcwriter.h"

namespace fs = std::filesystem;

namespace {

struct PICTURE {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};

// Read by libpng's own reader, as RGB.
bool read_png(const fs::path& path, PICTURE* p) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  p->w = int(image.width);
  p->h = int(image.height);
  p->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, p->rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

// The Exec line of the thumbnailer entry with the file manager's %s, %i and
// %o put in, the program named by the build's path.
std::vector<std::string> exec_line(const std::string& size, const std::string& in, const std::string& out) {
  const std::string entry = read_text(fs::path(FB_SOURCE_DIR) / "data/reelvu.thumbnailer");
  const size_t at = entry.find("\nExec=");
  std::vector<std::string> words;
  if (at == std::string::npos) return words;
  std::string line = entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
  size_t pos = 0;
  while (pos < line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    std::string w = line.substr(pos, end - pos);
    if (w == "%s") w = size;
    if (w == "%i") w = in;
    if (w == "%o") w = out;
    if (!w.empty()) words.push_back(w);
    pos = end + 1;
  }
  return words;
}

class Thumbnailer : public ::testing::Test {
 protected:
  SCRATCH_DIR dir{"thumb"};

  // With no display to be had: the thumbnailer needs none.
  RUN run(const std::vector<std::string>& args, const std::string& prefix = "") {
    return run_program(dir.path, dir.path / "io", THUMBNAILER_EXE, args, "",
                       prefix + " env -u DISPLAY -u WAYLAND_DISPLAY");
  }
  RUN run_exec(const std::string& size, const std::string& in, const std::string& out,
               const std::string& prefix = "") {
    std::vector<std::string> words = exec_line(size, in, out);
    EXPECT_EQ(words.size(), 5u);
    EXPECT_EQ(words.empty() ? "" : words[0], "reelvu-thumbnailer");
    if (words.empty()) return RUN{};
    words.erase(words.begin());
    return run(words, prefix);
  }
  // What lies in the folder besides the program's own streams.
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path))
      if (e.path().filename() != "io") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A screen whose left half alternates two colours pixel by pixel (a box
// filter shows their mean, a nearest pick one of them), whose right half
// is one colour with a white top row, and a colour map of 6-bit levels.
struct SCREEN {
  Bytes pixels = Bytes(64000, 0);
  uint8_t cmap[768] = {};
};

SCREEN test_screen() {
  SCREEN s;
  const uint8_t colours[][3] = {{0, 0, 0}, {63, 0, 0}, {0, 0, 63}, {0, 40, 10}, {63, 63, 63}};
  for (int i = 0; i < 5; i++) std::memcpy(s.cmap + i * 3, colours[i], 3);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      s.pixels[size_t(y * 320 + x)] = x < 160 ? uint8_t(1 + ((x + y) & 1)) : y == 0 ? 4 : 3;
  return s;
}

// The 8-bit channel of screen pixel (x, y), as the window shows it.
double channel(const SCREEN& s, int x, int y, int c) {
  const int v = s.cmap[s.pixels[size_t(y * 320 + x)] * 3 + c];
  return (v << 2) | (v >> 4);
}

// The mean of the screen area thumbnail pixel (tx, ty) of a w x h
// thumbnail covers, parts of pixels weighed by the part covered.
double area_mean(const SCREEN& s, int w, int h, int tx, int ty, int c) {
  const double x0 = tx * 320.0 / w, x1 = (tx + 1) * 320.0 / w;
  const double y0 = ty * 200.0 / h, y1 = (ty + 1) * 200.0 / h;
  double sum = 0, area = 0;
  for (int y = int(y0); y < int(std::ceil(y1)); y++) {
    const double hy = std::min(y1, y + 1.0) - std::max(y0, double(y));
    for (int x = int(x0); x < int(std::ceil(x1)); x++) {
      const double wx = std::min(x1, x + 1.0) - std::max(x0, double(x));
      sum += hy * wx * channel(s, x, y, c);
      area += hy * wx;
    }
  }
  return sum / area;
}

TEST(ThumbnailSize, LargerSideIsTheSizeAtFourToThree) {
  struct {
    int size, w, h;
  } cases[] = {{128, 128, 96}, {256, 256, 192}, {100, 100, 75}, {127, 127, 95}, {1, 1, 1}, {2, 2, 2},
               {1024, 1024, 768}};
  for (const auto& c : cases) {
    int w, h;
    thumbnail_size(c.size, &w, &h);
    EXPECT_EQ(w, c.w) << c.size;
    EXPECT_EQ(h, c.h) << c.size;
  }
}

TEST_F(Thumbnailer, ExecLineWritesTheFirstFrameAveragedToTheAskedSize) {
  const SCREEN s = test_screen();
  // Frame 2 is another picture: only the first may show.
  ASSERT_TRUE(write_bytes(dir.path / "a.fli", pictures_fli({s.pixels, Bytes(64000, 4)}, 5, s.cmap)));
  for (int size : {128, 100, 320, 37}) {
    SCOPED_TRACE(size);
    const std::string out = "a-" + std::to_string(size) + ".png";
    RUN r = run_exec(std::to_string(size), (dir.path / "a.fli").string(), (dir.path / out).string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    PICTURE p;
    ASSERT_TRUE(read_png(dir.path / out, &p));
    int w, h;
    thumbnail_size(size, &w, &h);
    ASSERT_EQ(p.w, w);
    ASSERT_EQ(p.h, h);
    int worst = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        for (int c = 0; c < 3; c++) {
          const int got = p.rgb[size_t((y * w + x) * 3 + c)];
          worst = std::max(worst, int(std::lround(std::fabs(got - area_mean(s, w, h, x, y, c)))));
        }
    EXPECT_LE(worst, 1);
  }
  // At 128 the checks of red and blue are near their mean (a pixel covers
  // 2.5 x 2.08 of them, so not quite), the green half green.
  PICTURE p;
  ASSERT_TRUE(read_png(dir.path / "a-128.png", &p));
  const uint8_t* left = &p.rgb[size_t((50 * 128 + 10) * 3)];
  const uint8_t* right = &p.rgb[size_t((50 * 128 + 100) * 3)];
  EXPECT_NEAR(left[0], 128, 3);
  EXPECT_EQ(left[1], 0);
  EXPECT_NEAR(left[2], 128, 3);
  EXPECT_EQ(std::vector<int>(right, right + 3), (std::vector<int>{0, 162, 40}));
}

TEST_F(Thumbnailer, AboveTheScreenWidthEachPixelIsTheNearestScreenPixel) {
  const SCREEN s = test_screen();
  ASSERT_TRUE(write_bytes(dir.path / "a.fli", pictures_fli({s.pixels}, 5, s.cmap)));
  RUN r = run_exec("640", "a.fli", "big.png");
  ASSERT_EQ(r.status, 0) << r.err;
  PICTURE p;
  ASSERT_TRUE(read_png(dir.path / "big.png", &p));
  ASSERT_EQ(p.w, 640);
  ASSERT_EQ(p.h, 480);
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++)
      for (int c = 0; c < 3; c++)
        ASSERT_EQ(p.rgb[size_t((y * 640 + x) * 3 + c)], channel(s, x / 2, (2 * y + 1) * 200 / 960, c))
            << x << "," << y;
}

// FLC frames of the screen's size, and of others placed as the player
// places pictures: a smaller one centred on colour 0, a larger one reduced
// to the screen by nearest pixels. The picture of each is drawn so that
// what the screen shows of it is the test screen's left-half checks.
struct FLC_CASE {
  const char* what;
  int w, h;
  int left, top;  // where the screen shows picture pixel (0, 0)
  int step;       // picture pixels to a screen pixel
};

const FLC_CASE* flc_case = nullptr;
constexpr size_t FLC_CUT_AT = 128 + 16 + 600;  // the header, a frame header and some chunks

// Picture k: for k = 0 the checks of colours 1 and 2 on the shown pixels
// (colour 3 on the pixels a reduction leaves out), for k = 1 all colour 4.
void flc_picture(int k, int w, int h, uint8_t* pixels) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const bool shown = x % flc_case->step == 0 && y % flc_case->step == 0;
      const int sx = x / flc_case->step, sy = y / flc_case->step;
      pixels[size_t(y) * size_t(w) + size_t(x)] = uint8_t(k == 1 ? 4 : shown ? 1 + ((sx + sy) & 1) : 3);
    }
}

TEST_F(Thumbnailer, FlcFramesShowAsThePlayerPlacesThem) {
  const FLC_CASE cases[] = {
      {"the screen's size", 320, 200, 0, 0, 1},
      {"smaller: centred", 160, 100, 80, 50, 1},
      {"twice as large: every other pixel", 640, 400, 0, 0, 2},
  };
  const SCREEN colours = test_screen();
  uint8_t cmap8[768];
  for (int i = 0; i < 768; i++) cmap8[i] = uint8_t(colours.cmap[i] << 2);
  for (const FLC_CASE& c : cases) {
    SCOPED_TRACE(c.what);
    flc_case = &c;
    FlcLayout layout;
    layout.w = c.w;
    layout.h = c.h;
    ASSERT_TRUE(flc_write((dir.path / "a.flc").string(), flc_animation(layout, 2, {15, 7}, flc_picture, cmap8)));
    // The screen the player shows: the checks where the picture stands,
    // colour 0 around it.
    SCREEN want;
    std::memcpy(want.cmap, colours.cmap, sizeof want.cmap);
    const int shown_w = c.w / c.step, shown_h = c.h / c.step;
    for (int y = 0; y < shown_h; y++)
      for (int x = 0; x < shown_w; x++)
        want.pixels[size_t((c.top + y) * 320 + c.left + x)] = uint8_t(1 + ((x + y) & 1));
    RUN r = run_exec("128", "a.flc", "a.png");
    ASSERT_EQ(r.status, 0) << r.err;
    PICTURE p;
    ASSERT_TRUE(read_png(dir.path / "a.png", &p));
    ASSERT_EQ(p.w, 128);
    ASSERT_EQ(p.h, 96);
    int worst = 0;
    for (int y = 0; y < 96; y++)
      for (int x = 0; x < 128; x++)
        for (int ch = 0; ch < 3; ch++)
          worst = std::max(worst, int(std::lround(std::fabs(p.rgb[size_t((y * 128 + x) * 3 + ch)] -
                                                            area_mean(want, 128, 96, x, y, ch)))));
    EXPECT_LE(worst, 1);
  }
  // Cut in its first frame: one line, no picture.
  FlcBytes cut = flc_animation(FlcLayout{}, 2, {15, 7}, flc_picture, cmap8);
  cut.resize(FLC_CUT_AT);
  ASSERT_TRUE(flc_write((dir.path / "cut.flc").string(), cut));
  RUN r = run_exec("128", "cut.flc", "cut.png");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "reelvu-thumbnailer: cut.flc: the file is truncated\n");
  EXPECT_FALSE(fs::exists(dir.path / "cut.png"));
  flc_case = nullptr;
}

// A file it cannot read: status 1, one line on the error stream naming the
// file, and nothing written (an older picture of that name stays as it was).
TEST_F(Thumbnailer, FailsWithOneLineAndWritesNothing) {
  const SCREEN s = test_screen();
  const Bytes good = pictures_fli({s.pixels}, 5, s.cmap);
  Bytes no_mark = good;
  no_mark[FLI_HEAD_SIZE + 4] = 0;
  Bytes big = good;
  big[FLI_HEAD_SIZE + 0] = 0xFF;
  big[FLI_HEAD_SIZE + 1] = 0xFF;
  big[FLI_HEAD_SIZE + 2] = 0x0F;
  struct {
    const char* what;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"empty", Bytes{}, "truncated"},
      {"header only", fli_file_header(1, 5), "truncated"},
      {"not an animation", Bytes(500, 'x'), "not an FLI or FLC"},
      {"cut in the first frame", Bytes(good.begin(), good.begin() + 2000), "truncated"},
      {"no frame mark", no_mark, "damaged"},
      {"impossible frame size", big, "damaged"},
  };
  write_text(dir.path / "old.png", "older picture");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(write_bytes(dir.path / "in.fli", c.bytes));
    RUN r = run_exec("128", "in.fli", "old.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("reelvu-thumbnailer: in.fli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(read_text(dir.path / "old.png"), "older picture");
    EXPECT_EQ(files(), (std::vector<std::string>{"in.fli", "old.png"}));
  }
  RUN r = run_exec("128", "missing.fli", "new.png");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "reelvu-thumbnailer: missing.fli: cannot open the file\n");
  EXPECT_FALSE(fs::exists(dir.path / "new.png"));
}

// A disk that fills up in the middle of the picture: the write fails, and
// neither the picture's name nor a part of it is left behind.
TEST_F(Thumbnailer, AWriteThatFailsHalfwayLeavesNoFile) {
  const SCREEN s = test_screen();
  ASSERT_TRUE(write_bytes(dir.path / "a.fli", pictures_fli({s.pixels}, 5, s.cmap)));
  // Files of at most 1 KiB, the signal for a larger one ignored, so the
  // write itself fails.
  RUN r = run_exec("1024", "a.fli", "out.png", "ulimit -f 1; trap '' XFSZ;");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(files(), (std::vector<std::string>{"a.fli"}));
  // No folder to write in.
  r = run_exec("128", "a.fli", "nowhere/out.png");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(files(), (std::vector<std::string>{"a.fli"}));
}

TEST_F(Thumbnailer, CommandLinesItDoesNotTakeAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"-s", "128", "a.fli"}, {"-s", "0", "a.fli", "o.png"}, {"-s", "12x", "a.fli", "o.png"},
      {"-s", "99999", "a.fli", "o.png"}, {"-x", "128", "a.fli", "o.png"}};
  for (const auto& args : cases) {
    RUN r = run(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_EQ(r.err.rfind("usage: reelvu-thumbnailer -s SIZE INPUT OUTPUT", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir.path / "o.png"));
}

}  // namespace
