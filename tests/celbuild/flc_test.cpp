// The converter's FLC output (--flc): frames at the first picture's size
// or --size, pictures of other sizes placed by the rule, colours kept at 8
// bits, slides' colours widened, the speed in milliseconds, and the
// refusals of bad sizes and delays before anything is written. The files
// are decoded by FFmpeg (the ffmpeg program) and by our reader.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "celbuild/celbuild.h"
#include "celbuild/picture.h"
#include "celbuild/run.h"
#include "lib/flcread.h"
#include "platform/headless/headless.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/support/slides.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// w x h pixels of red, green, blue.
struct Rgb {
  int w, h;
  Bytes px;
};

void write_png(const std::string& path, const Rgb& p) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(p.w), png_uint_32(p.h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < p.h; y++) png_write_row(png, p.px.data() + size_t(y) * p.w * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

uint32_t rnd(uint32_t* s) {
  *s = *s * 1664525u + 1013904223u;
  return *s >> 8;
}

// A picture of `colours` distinct colours in blocks (few colours), or of
// smooth gradients with noise (photo-like, thousands of colours).
Rgb blocks(int w, int h, int colours, uint32_t seed) {
  std::vector<uint32_t> palette(static_cast<size_t>(colours));
  for (auto& c : palette) c = rnd(&seed) & 0xFFFFFF;
  Rgb p{w, h, Bytes(size_t(w) * h * 3)};
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const uint32_t c = palette[size_t((x / 3 + y / 2 * 7 + seed % 5) % unsigned(colours))];
      uint8_t* o = &p.px[(size_t(y) * w + x) * 3];
      o[0] = uint8_t(c >> 16), o[1] = uint8_t(c >> 8), o[2] = uint8_t(c);
    }
  return p;
}

Rgb photo(int w, int h, int shift) {
  uint32_t seed = uint32_t(shift + 1);
  Rgb p{w, h, Bytes(size_t(w) * h * 3)};
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* o = &p.px[(size_t(y) * w + x) * 3];
      const double u = double(x + shift) / w, v = double(y) / h;
      o[0] = uint8_t(std::min(255.0, 255 * u * v + rnd(&seed) % 9));
      o[1] = uint8_t(std::min(255.0, 128 + 127 * std::sin(6 * u + 3 * v) + rnd(&seed) % 9 - 4));
      o[2] = uint8_t(std::min(255.0, 255 * (1 - v) * (0.5 + 0.5 * std::cos(9 * u)) + rnd(&seed) % 9));
    }
  return p;
}

int run_in_process(std::vector<std::string> args, std::string* err = nullptr) {
  args.insert(args.begin(), "celbuild");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  run_exit_hook = [](int) {};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = celbuild_main(int(args.size()), argv.data());
  testing::internal::GetCapturedStdout();
  const std::string text = testing::internal::GetCapturedStderr();
  run_exit_hook = nullptr;
  run_ended = -1;
  if (err) *err = text;
  return status;
}

bool have_ffmpeg() {
  static const bool there = std::system("ffmpeg -version >/dev/null 2>&1") == 0;
  return there;
}

// Every frame of the file as FFmpeg decodes it (the ring frame last).
std::vector<Bytes> ffmpeg_frames(const std::string& file, int w, int h) {
  std::vector<Bytes> out;
  const std::string raw = file + ".rgb";
  const std::string cmd = "ffmpeg -loglevel error -y -i '" + file + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'";
  if (std::system(cmd.c_str()) != 0) return out;
  const Bytes all = read_bytes(raw);
  const size_t each = size_t(w) * h * 3;
  for (size_t at = 0; at + each <= all.size(); at += each) out.emplace_back(all.begin() + long(at), all.begin() + long(at + each));
  return out;
}

uint32_t get32(const Bytes& b, size_t at) { return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | uint32_t(b[at + 3]) << 24; }
unsigned get16(const Bytes& b, size_t at) { return unsigned(b[at] | b[at + 1] << 8); }

double psnr(const Bytes& a, const Bytes& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); i++) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return sum == 0 ? 1e9 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

// The placement rule, worked out here on its own: the picture's pixel for
// each frame pixel, black around it.
Rgb placed(const Rgb& p, int fw, int fh) {
  int w = p.w, h = p.h;
  if (w > fw || h > fh) {
    if (int64_t(fw) * p.h <= int64_t(fh) * p.w) {
      w = fw, h = std::max(1, int(int64_t(p.h) * fw / p.w));
    } else {
      w = std::max(1, int(int64_t(p.w) * fh / p.h)), h = fh;
    }
  }
  const int x0 = (fw - w) / 2, y0 = (fh - h) / 2;
  Rgb out{fw, fh, Bytes(size_t(fw) * fh * 3, 0)};
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const size_t from = (size_t(int64_t(y) * p.h / h) * p.w + size_t(int64_t(x) * p.w / w)) * 3;
      const size_t to = (size_t(y + y0) * fw + size_t(x + x0)) * 3;
      for (int c = 0; c < 3; c++) out.px[to + size_t(c)] = p.px[from + size_t(c)];
    }
  return out;
}

class FlcRun : public ::testing::Test {
 protected:
  SCRATCH_CWD scratch_{"celbuildflc"};
};

// Frames at the first picture's size, each picture exactly as it is (the
// run holds fewer than 257 colours), the ring frame last; and our reader
// shows the same frames at 6 bits.
TEST_F(FlcRun, PicturesKeepTheirSizeAndColours) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  std::vector<Rgb> pics = {blocks(17, 9, 40, 1), blocks(17, 9, 60, 2), blocks(17, 9, 30, 3)};
  std::ofstream list("F.LST");
  for (size_t i = 0; i < pics.size(); i++) {
    const std::string name = "F" + std::to_string(i) + ".PNG";
    write_png(name, pics[i]);
    list << name << "\n";
  }
  list.close();
  std::string err;
  ASSERT_EQ(run_in_process({"--flc", "F.LST", "out"}, &err), 0) << err;
  const Bytes file = read_bytes("out.flc");
  ASSERT_GE(file.size(), 128u);
  EXPECT_EQ(get16(file, 4), 0xAF12u);
  EXPECT_EQ(get16(file, 8), 17u);
  EXPECT_EQ(get16(file, 10), 9u);
  EXPECT_EQ(get16(file, 6), 3u);
  const std::vector<Bytes> got = ffmpeg_frames("out.flc", 17, 9);
  ASSERT_EQ(got.size(), 4u);
  for (size_t k = 0; k < 4; k++) EXPECT_TRUE(got[k] == pics[k % 3].px) << "frame " << k + 1;

  FLC_FILE f;
  ASSERT_NE(open_flc("out.flc", &f), 0);
  for (size_t k = 0; k < 3; k++) {
    ASSERT_EQ(next_flc_frame("out.flc", &f), 1);
    for (size_t i = 0; i < size_t(17 * 9); i++)
      for (int c = 0; c < 3; c++)
        ASSERT_EQ(f.cmap[f.picture[i] * 3 + unsigned(c)], pics[k].px[i * 3 + size_t(c)] >> 2) << "frame " << k + 1;
  }
  close_flc(&f);
}

// The frame's size: the first picture that can be read, or --size; a
// picture of another size is placed by the rule (centred on black, or
// reduced by nearest pixel keeping its proportions).
TEST_F(FlcRun, SizeFromTheFirstReadablePictureOrTheOption) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const Rgb a = blocks(40, 30, 20, 4), wide = blocks(81, 20, 20, 5), small = blocks(11, 7, 20, 6),
            tall = blocks(10, 90, 20, 7);
  write_png("A.PNG", a);
  write_png("WIDE.PNG", wide);
  write_png("SMALL.PNG", small);
  write_png("TALL.PNG", tall);
  std::ofstream("BAD.PNG") << "\x89PNG\r\n\x1a\n not really";
  std::ofstream("F.LST") << "MISSING.PNG\nBAD.PNG\nA.PNG\nWIDE.PNG\nSMALL.PNG\nTALL.PNG\n";
  struct Case {
    std::vector<std::string> args;
    int w, h;
  };
  for (const Case& c : {Case{{"--flc", "F.LST", "out"}, 40, 30}, Case{{"--flc", "--size", "64x48", "F.LST", "out"}, 64, 48},
                        Case{{"--size=7x5", "--flc", "F.LST", "out"}, 7, 5}}) {
    std::string err;
    ASSERT_EQ(run_in_process(c.args, &err), 0) << err;
    const Bytes file = read_bytes("out.flc");
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(get16(file, 8), unsigned(c.w));
    EXPECT_EQ(get16(file, 10), unsigned(c.h));
    const std::vector<Bytes> got = ffmpeg_frames("out.flc", c.w, c.h);
    ASSERT_EQ(got.size(), 5u);
    const Rgb* want[] = {&a, &wide, &small, &tall};
    for (size_t k = 0; k < 4; k++)
      EXPECT_TRUE(got[k] == placed(*want[k], c.w, c.h).px) << c.w << "x" << c.h << " frame " << k + 1;
  }
}

// Slides are 320 x 200 frames: at another size they are placed by the
// rule, with their 6-bit colours widened as the player's window shows
// them, so the frame is the FLI's frame (FFmpeg widens FLI colours the
// same way) centred on black.
TEST_F(FlcRun, SlidesArePlacedWithTheirColoursWidened) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  slide_write_file("a.sld", line_slide(17, 10));
  slide_write_file("b.sld", line_slide(250, 40));
  std::ofstream("S.LST") << "A.SLD\nB.SLD\n";
  std::string err;
  ASSERT_EQ(run_in_process({"S.LST", "movie"}, &err), 0) << err;
  ASSERT_EQ(run_in_process({"--flc", "--size", "400x300", "S.LST", "movie"}, &err), 0) << err;
  const std::vector<Bytes> fli = ffmpeg_frames("movie.fli", 320, 200);
  const std::vector<Bytes> flc = ffmpeg_frames("movie.flc", 400, 300);
  ASSERT_EQ(fli.size(), 3u);
  ASSERT_EQ(flc.size(), 3u);
  for (size_t k = 0; k < 3; k++) {
    const Rgb want = placed(Rgb{320, 200, fli[k]}, 400, 300);
    EXPECT_TRUE(flc[k] == want.px) << "frame " << k + 1;
  }
}

// The header's speed in milliseconds: --delay, else the command line's
// ticks of 1/70 s, else an animated GIF's most common delay, else 5 ticks.
TEST_F(FlcRun, SpeedInMilliseconds) {
  const bool convert = std::system("convert -version >/dev/null 2>&1") == 0;
  write_png("A.PNG", blocks(8, 6, 5, 8));
  write_png("B.PNG", blocks(8, 6, 5, 9));
  if (convert) {
    ASSERT_EQ(std::system("convert -delay 5 A.PNG B.PNG -delay 8 A.PNG -delay 5 B.PNG LOOP.GIF"), 0);
  }
  std::ofstream("P.LST") << "A.PNG\nB.PNG\n";
  struct Case {
    std::vector<std::string> args;
    uint32_t ms;
    bool gif;
  };
  const std::vector<Case> cases = {
      {{"--flc", "P.LST", "out"}, 71, false},
      {{"--flc", "P.LST", "out", "7"}, 100, false},
      {{"--flc", "P.LST", "out", "1"}, 14, false},
      {{"--flc", "P.LST", "out", "0"}, 0, false},
      {{"--flc", "--delay", "40", "P.LST", "out", "7"}, 40, false},
      {{"--flc", "--delay=1000", "P.LST", "out"}, 1000, false},
      {{"--flc", "LOOP.GIF", "out"}, 50, true},
      {{"--flc", "LOOP.GIF", "out", "3"}, 43, true},
  };
  for (const Case& c : cases) {
    if (c.gif && !convert) continue;
    std::string err;
    ASSERT_EQ(run_in_process(c.args, &err), 0) << err;
    const Bytes file = read_bytes("out.flc");
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(get32(file, 16), c.ms) << c.args[c.args.size() - 1];
  }
}

// A picture that is no regular file (a FIFO) fixes no size and blocks
// nothing: it is reported and the next picture gives the size.
TEST_F(FlcRun, APictureThatIsNoRegularFileGivesNoSize) {
  if (std::system("mkfifo PIPE.PNG") != 0) GTEST_SKIP() << "no FIFO here";
  write_png("A.PNG", blocks(12, 5, 5, 8));
  std::ofstream("F.LST") << "PIPE.PNG\nA.PNG\n";
  std::string err;
  ASSERT_EQ(run_in_process({"--flc", "F.LST", "out"}, &err), 0) << err;
  EXPECT_NE(err.find("PIPE.PNG"), std::string::npos) << err;
  const Bytes file = read_bytes("out.flc");
  ASSERT_GE(file.size(), 128u);
  EXPECT_EQ(get16(file, 8), 12u);
  EXPECT_EQ(get16(file, 10), 5u);
}

// Pictures are decoded once while their frames fit in the cache and read
// again beyond it: the same file either way, FLI or FLC, whether all, some
// or none of the pictures were kept.
TEST_F(FlcRun, TheSameFileWhateverThePicturesKept) {
  write_png("A.PNG", blocks(40, 30, 9, 11));
  write_png("B.PNG", blocks(40, 30, 12, 12));
  write_png("C.PNG", blocks(40, 30, 7, 13));
  slide_write_file("s.sld", line_slide(3, 20));
  std::ofstream("F.LST") << "A.PNG\nS.SLD\nB.PNG\nA.PNG\nC.PNG\n";
  // A frame is kept as its shown cells: 40 x 30 in either form.
  const size_t fli_frame = 40 * 30 * 4, flc_frame = 40 * 30 * 4;
  const size_t saved = picture_cache_limit;
  for (const bool flc : {false, true}) {
    const size_t one = flc ? flc_frame : fli_frame;
    std::vector<Bytes> files;
    for (const size_t limit : {saved, one * 3 / 2, one * 5 / 2, size_t(0)}) {
      picture_cache_limit = limit;
      std::vector<std::string> args = {"F.LST", "out"};
      if (flc) args.insert(args.begin(), "--flc");
      std::string err;
      EXPECT_EQ(run_in_process(args, &err), 0) << err;
      files.push_back(read_bytes(flc ? "out.flc" : "out.fli"));
    }
    picture_cache_limit = saved;
    ASSERT_GT(files[0].size(), 128u);
    for (size_t k = 1; k < files.size(); k++) EXPECT_TRUE(files[k] == files[0]) << (flc ? "FLC" : "FLI") << " " << k;
  }
}

// A run leaves nothing behind for the next in the same process: a picture
// converted after a run of thousands of colours (the palette reduced) gives
// the same file as before it, and so does that run again.
TEST_F(FlcRun, ARunLeavesNothingForTheNext) {
  write_png("FEW.PNG", blocks(40, 30, 9, 11));
  write_png("MANY.PNG", photo(64, 48, 3));
  for (const bool flc : {false, true}) {
    std::vector<Bytes> files;
    for (const char* picture : {"FEW.PNG", "MANY.PNG", "FEW.PNG", "MANY.PNG"}) {
      std::vector<std::string> args = {picture, "out"};
      if (flc) args.insert(args.begin(), "--flc");
      std::string err;
      EXPECT_EQ(run_in_process(args, &err), 0) << err;
      files.push_back(read_bytes(flc ? "out.flc" : "out.fli"));
    }
    ASSERT_GT(files[0].size(), 128u);
    EXPECT_TRUE(files[2] == files[0]) << (flc ? "FLC" : "FLI");
    EXPECT_TRUE(files[3] == files[1]) << (flc ? "FLC" : "FLI");
  }
}

// Sizes and delays out of range, or given for an FLI, are refused before
// anything is written.
TEST_F(FlcRun, BadOptionsAreRefusedBeforeAnythingIsWritten) {
  write_png("A.PNG", blocks(8, 6, 5, 8));
  std::ofstream("P.LST") << "A.PNG\n";
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"--flc", "--size", "0x10", "P.LST", "out"}, "--size takes WIDTHxHEIGHT, each side from 1 to 4096: 0x10"},
      {{"--flc", "--size", "4097x1", "P.LST", "out"}, "4097x1"},
      {{"--flc", "--size", "1x4097", "P.LST", "out"}, "1x4097"},
      {{"--flc", "--size", "640", "P.LST", "out"}, "640"},
      {{"--flc", "--size", "640x", "P.LST", "out"}, "640x"},
      {{"--flc", "--size", "-3x4", "P.LST", "out"}, "-3x4"},
      {{"--flc", "--size=64x48x", "P.LST", "out"}, "64x48x"},
      {{"--flc", "--delay", "-1", "P.LST", "out"}, "--delay takes the milliseconds"},
      {{"--flc", "--delay", "fast", "P.LST", "out"}, "fast"},
      {{"--size", "64x48", "P.LST", "out"}, "--size and --delay are for FLC output"},
      {{"--delay", "40", "P.LST", "out"}, "--size and --delay are for FLC output"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(run_in_process(c.args, &err), 255) << c.says;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_FALSE(fs::exists("out.flc")) << c.says;
    EXPECT_FALSE(fs::exists("out.fli")) << c.says;
  }
}

// The suffix does not choose the format: without --flc a name ending in
// .flc is an FLI, as it always was.
TEST_F(FlcRun, TheSuffixDoesNotChooseTheFormat) {
  slide_write_file("a.sld", line_slide(1, 10));
  std::ofstream("S.LST") << "A.SLD\n";
  ASSERT_EQ(run_in_process({"S.LST", "movie.flc"}), 0);
  EXPECT_EQ(get16(read_bytes("movie.flc"), 4), 0xAF11u);
  ASSERT_EQ(run_in_process({"--flc", "S.LST", "clip.fli"}), 0);
  EXPECT_EQ(get16(read_bytes("clip.fli"), 4), 0xAF12u);
}

// More than 256 colours: one palette for the run, at least as close to
// the pictures (PSNR over every frame) as ImageMagick's 256 colours
// without dithering.
TEST_F(FlcRun, ManyColoursAtLeastAsCloseAsImageMagick) {
  if (!have_ffmpeg() || std::system("convert -version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ffmpeg or ImageMagick is not installed";
  const int w = 96, h = 64;
  std::vector<Rgb> pics = {photo(w, h, 0), photo(w, h, 7), photo(w, h, 19)};
  std::ofstream list("F.LST");
  for (size_t i = 0; i < pics.size(); i++) {
    write_png("P" + std::to_string(i) + ".PNG", pics[i]);
    list << "P" << i << ".PNG\n";
  }
  list.close();
  ASSERT_EQ(run_in_process({"--flc", "F.LST", "out"}), 0);
  const std::vector<Bytes> got = ffmpeg_frames("out.flc", w, h);
  ASSERT_EQ(got.size(), 4u);
  Bytes ours, original;
  for (size_t k = 0; k < 3; k++) {
    ours.insert(ours.end(), got[k].begin(), got[k].end());
    original.insert(original.end(), pics[k].px.begin(), pics[k].px.end());
  }
  ASSERT_EQ(std::system("convert P0.PNG P1.PNG P2.PNG -append +dither -colors 256 -depth 8 rgb:IM.RGB"), 0);
  const Bytes theirs = read_bytes("IM.RGB");
  ASSERT_EQ(theirs.size(), original.size());
  EXPECT_GE(psnr(original, ours), psnr(original, theirs));
}

// With -v each frame is shown as it is written, placed by the rule on the
// 320 x 200 screen: a 640 x 400 picture halved, its colours at the DAC's 6
// bits.
TEST_F(FlcRun, TheLiveViewShowsEachFramePlacedOnTheScreen) {
  Rgb p{640, 400, Bytes(640 * 400 * 3)};
  for (int y = 0; y < 400; y++)
    for (int x = 0; x < 640; x++) {
      uint8_t* o = &p.px[(size_t(y) * 640 + x) * 3];
      o[0] = x < 320 ? 200 : 12, o[1] = y < 200 ? 100 : 240, o[2] = 77;
    }
  write_png("BIG.PNG", p);
  std::ofstream("F.LST") << "BIG.PNG\n";
  HL_RESULT r;
  ASSERT_TRUE(hl_run(celbuild_main, {"celbuild", "-v", "--flc", "F.LST", "clip"}, HL_SCRIPT{}, nullptr, &r));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(r.have_final);
  EXPECT_EQ(get16(read_bytes("clip.flc"), 8), 640u) << "the file keeps the picture's size";
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 320; x += 5) {
      const uint8_t* dac = r.final_frame.dac + 3 * r.final_frame.pixels[y * 320 + x];
      ASSERT_EQ(dac[0], (x < 160 ? 200 : 12) >> 2) << x << "," << y;
      ASSERT_EQ(dac[1], (y < 100 ? 100 : 240) >> 2) << x << "," << y;
      ASSERT_EQ(dac[2], 77 >> 2) << x << "," << y;
    }
}

}  // namespace
