// The GIF loader against pictures written by giflib, and against files
// that are damaged, foreign or hand-made to strain the LZW decoder.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/misc.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/gif.h"
#include "player/core/player.h"
#include "player/ui/draw.h"
#include "tests/support/interlace.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string alerts;
void on_truncated(const char* n) { alerts += std::string("truncated:") + n + ";"; }
void on_memory() { alerts += "memory;"; }
void on_error_alert(const char* const* lines) {
  alerts += "alert:";
  for (; *lines; lines++) alerts += std::string(*lines) + ";";
}

struct Picture {
  int w = 320, h = 200;
  int colours = 256;
  Bytes pixels;   // w * h, row 0 first
  Bytes palette;  // colours * 3, 8-bit levels
};

Picture make_picture(int colours, int w = 320, int h = 200) {
  Picture p;
  p.w = w;
  p.h = h;
  p.colours = colours;
  p.pixels.resize(size_t(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      p.pixels[size_t(y) * w + x] = uint8_t(((x / 7) * 3 + (y / 5) * 5 + (x * y) % 11) % colours);
  p.palette.resize(size_t(colours) * 3);
  for (int i = 0; i < colours * 3; i++) p.palette[i] = uint8_t((i * 97 + 13) % 256);
  return p;
}

enum { NO_EXTRAS = 0, WITH_EXTENSIONS = 1, LOCAL_TABLE = 2 };

// Writes the picture with giflib; interlaced pictures are handed over in
// the order of their four passes, as the format stores them.
bool write_with_giflib(const std::string& path, const Picture& p, bool interlaced, int extras) {
  int err = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
  if (!g) return false;
  int bits = 1;
  while ((1 << bits) < p.colours) bits++;
  std::vector<GifColorType> colours(size_t(1) << bits);
  for (int i = 0; i < p.colours; i++)
    colours[i] = GifColorType{p.palette[i * 3], p.palette[i * 3 + 1], p.palette[i * 3 + 2]};
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
  std::vector<GifColorType> grey(size_t(1) << bits, GifColorType{200, 200, 200});
  ColorMapObject* global = (extras & LOCAL_TABLE) ? GifMakeMapObject(1 << bits, grey.data()) : map;
  bool ok = EGifPutScreenDesc(g, p.w, p.h, bits, 0, global) == GIF_OK;
  if (ok && (extras & WITH_EXTENSIONS)) {
    EGifSetGifVersion(g, true);
    ok = EGifPutComment(g, "made for the loader's tests") == GIF_OK;
    unsigned char gce[4] = {0, 10, 0, 0};
    ok = ok && EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(g, 0, 0, p.w, p.h, interlaced,
                              (extras & LOCAL_TABLE) ? map : nullptr) == GIF_OK;
  for (int y : gif_row_order(p.h, interlaced)) {
    if (!ok) break;
    ok = EGifPutLine(g, const_cast<GifPixelType*>(&p.pixels[size_t(y) * p.w]), p.w) == GIF_OK;
  }
  if (EGifCloseFile(g, &err) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  if (global != map) GifFreeMapObject(global);
  return ok;
}

// GIF data written by hand: a header with a global table, the descriptor,
// then LZW codes packed least significant bit first into sub-blocks.
struct HandGif {
  int code_size = 8;
  int colours = 256;
  int w = 320, h = 200;
  std::vector<std::pair<int, int>> codes;  // (code, width in bits)
  bool end_code = true;

  Bytes bytes() const {
    Bytes b = {'G', 'I', 'F', '8', '7', 'a', 0x40, 1, 200, 0};
    int k = 0;
    while ((2 << k) < colours) k++;
    b.push_back(uint8_t(0x80 | k));
    b.push_back(0);
    b.push_back(0);
    for (int i = 0; i < (2 << k) * 3; i++) b.push_back(uint8_t(i));
    b.push_back(',');
    Bytes d = {0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0};
    b.insert(b.end(), d.begin(), d.end());
    b.push_back(uint8_t(code_size));
    Bytes data;
    uint32_t acc = 0;
    int n = 0;
    auto put = [&](int code, int width) {
      acc |= uint32_t(code) << n;
      n += width;
      while (n >= 8) {
        data.push_back(uint8_t(acc));
        acc >>= 8;
        n -= 8;
      }
    };
    for (auto [c, width] : codes) put(c, width);
    if (end_code && code_size >= 2 && code_size <= 9) put((1 << code_size) + 1, codes.empty() ? code_size + 1 : codes.back().second);
    if (n > 0) data.push_back(uint8_t(acc));
    for (size_t i = 0; i < data.size(); i += 255) {
      size_t len = std::min<size_t>(255, data.size() - i);
      b.push_back(uint8_t(len));
      b.insert(b.end(), data.begin() + long(i), data.begin() + long(i + len));
    }
    b.push_back(0);
    b.push_back(';');
    return b;
  }
};

// Every pixel as a literal code; a clear code before the table would grow
// keeps the code size at 9 bits.
HandGif literal_gif(const Bytes& pixels) {
  HandGif g;
  int clear = 256;
  g.codes.push_back({clear, 9});
  int defined = 0;
  for (uint8_t px : pixels) {
    g.codes.push_back({px, 9});
    // Each code after the first defines a slot; clear before slot 511.
    if (++defined == 250) {
      g.codes.push_back({clear, 9});
      defined = 0;
    }
  }
  return g;
}

class GifLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    hl_reset(HL_SCRIPT{});
    mach_set_video_mode(0x13);
    saved_ = lib_alerts;
    lib_alerts.truncated = on_truncated;
    lib_alerts.out_of_memory = on_memory;
    saved_alert_ = gif_error_alert;
    gif_error_alert = on_error_alert;
    alerts.clear();
    dir_ = scratch_.path;
    // The loader draws on the screen itself: display memory and the
    // display form's colour map.
    display_form.p = mach_video_memory();
    form_ = display_form;
    std::memset(form_.p, 77, 64000);
    for (int i = 0; i < 768; i++) form_.cmap[i] = uint8_t(i % 64);
    old_cmap_.assign(form_.cmap, form_.cmap + 768);
  }
  void TearDown() override {
    lib_alerts = saved_;
    gif_error_alert = saved_alert_;
    lib_fail_alloc_after = -1;
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  Bytes screen() const { return Bytes(form_.p, form_.p + 64000); }
  Bytes cmap() const { return Bytes(form_.cmap, form_.cmap + 768); }
  // The alerts of a failed load, in their order: a file that ends early or
  // holds damaged data is first reported as truncated by its name; then the
  // one-line error alert, at most 50 characters: a longer name keeps its
  // last characters behind "...".
  std::string failure(const std::string& p, bool truncated) const {
    std::string line = "Error loading file " + p;
    if (line.size() > 50) line = "Error loading file ..." + p.substr(p.size() - (50 - 22));
    return (truncated ? "truncated:" + p + ";" : std::string()) + "alert:" + line + ";";
  }

  LIB_ALERTS saved_;
  void (*saved_alert_)(const char* const*);
  SCRATCH_DIR scratch_{"gif"};
  std::filesystem::path dir_;
  VIDEO_FORM form_;
  Bytes old_cmap_;
};

struct PictureCase {
  int colours;
  bool interlaced;
  int extras;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.colours << " colours" << (c.interlaced ? ", interlaced" : "") << (c.extras ? ", with extras" : ""); }

class GifPictures : public GifLoad, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(GifPictures, DecodePixelByPixelAndPaletteByPalette) {
  const PictureCase& c = GetParam();
  Picture pic = make_picture(c.colours);
  std::string p = path("PIC.GIF");
  ASSERT_TRUE(write_with_giflib(p, pic, c.interlaced, c.extras));
  ASSERT_EQ(gif_load(p.c_str(), &display_form), 1);
  EXPECT_EQ(alerts, "");
  EXPECT_TRUE(screen() == pic.pixels) << "pixels differ";
  Bytes want = old_cmap_;
  for (int i = 0; i < c.colours * 3; i++) want[i] = pic.palette[i] >> 2;
  blend_small_palette(want.data(), c.colours);
  EXPECT_TRUE(cmap() == want) << "colour map differs";
  EXPECT_EQ(0, std::memcmp(mach_dac(), form_.cmap, 768)) << "the DAC shows other colours";
}

INSTANTIATE_TEST_SUITE_P(
    Giflib, GifPictures,
    ::testing::Values(PictureCase{2, false, NO_EXTRAS}, PictureCase{2, true, NO_EXTRAS},
                      PictureCase{4, false, NO_EXTRAS}, PictureCase{4, true, NO_EXTRAS},
                      PictureCase{16, false, NO_EXTRAS}, PictureCase{16, true, NO_EXTRAS},
                      PictureCase{256, false, NO_EXTRAS}, PictureCase{256, true, NO_EXTRAS},
                      PictureCase{256, false, WITH_EXTENSIONS},
                      PictureCase{16, true, WITH_EXTENSIONS | LOCAL_TABLE}),
    [](const ::testing::TestParamInfo<PictureCase>& i) {
      return std::to_string(i.param.colours) + (i.param.interlaced ? "Interlaced" : "Plain") +
             ((i.param.extras & WITH_EXTENSIONS) ? "Extensions" : "") +
             ((i.param.extras & LOCAL_TABLE) ? "LocalTable" : "");
    });

// The interface colours are chosen for the picture's palette once it is
// loaded: the entries nearest black (0,0,0), dark grey (24,24,24), grey
// (42,42,42), light grey (58,58,58) and red (63,0,0); when two of those
// would look alike, the interface takes entries 251 to 255 for itself.
TEST_F(GifLoad, InterfaceColoursAreChosenForThePicturesPalette) {
  Picture pic = make_picture(256);
  auto put = [&](int entry, int r, int g, int b) {
    pic.palette[entry * 3] = uint8_t(r << 2);
    pic.palette[entry * 3 + 1] = uint8_t(g << 2);
    pic.palette[entry * 3 + 2] = uint8_t(b << 2);
  };
  for (int i = 0; i < 256; i++) put(i, 0, 0, 63);  // blue, far from every role
  put(7, 0, 0, 0);
  put(40, 24, 24, 24);
  put(100, 42, 42, 42);
  put(150, 58, 58, 58);
  put(200, 63, 0, 0);
  std::string p = path("GREYS.GIF");
  ASSERT_TRUE(write_with_giflib(p, pic, false, NO_EXTRAS));
  ASSERT_EQ(gif_load(p.c_str(), &display_form), 1);
  const uint8_t want[5] = {7, 40, 100, 150, 200};
  EXPECT_EQ(0, std::memcmp(ui_colours, want, 5))
      << int(ui_colours[0]) << " " << int(ui_colours[1]) << " " << int(ui_colours[2]) << " "
      << int(ui_colours[3]) << " " << int(ui_colours[4]);
  EXPECT_EQ(ui_colours_reserved, 0);

  // All blue but one red: the roles fall on look-alike entries.
  for (int i = 0; i < 256; i++) put(i, 0, 0, 63);
  put(3, 63, 0, 0);
  p = path("BLUE.GIF");
  ASSERT_TRUE(write_with_giflib(p, pic, false, NO_EXTRAS));
  ASSERT_EQ(gif_load(p.c_str(), &display_form), 1);
  EXPECT_EQ(ui_colours_reserved, 1);
  const uint8_t reserved[5] = {251, 252, 253, 254, 255};
  EXPECT_EQ(0, std::memcmp(ui_colours, reserved, 5));
}

TEST_F(GifLoad, StrayBytesBetweenBlocksAreIgnored) {
  Picture pic = make_picture(16);
  std::string p = path("S.GIF");
  ASSERT_TRUE(write_with_giflib(p, pic, false, NO_EXTRAS));
  Bytes b = read_bytes(p);
  // After the 13-byte header and the 48-byte table: three stray bytes.
  b.insert(b.begin() + 13 + 48, {0x00, 0x7F, 0xFF});
  write_bytes(p, b);
  ASSERT_EQ(gif_load(p.c_str(), &display_form), 1);
  EXPECT_TRUE(screen() == pic.pixels);
}

TEST_F(GifLoad, MissingFileSaysNothingAndChangesNothing) {
  std::string p = path("NONE.GIF");
  EXPECT_EQ(gif_load(p.c_str(), &display_form), 0);
  EXPECT_EQ(alerts, "");
  EXPECT_TRUE(screen() == Bytes(64000, 77));
  EXPECT_TRUE(cmap() == old_cmap_);
}

// Pictures of other sizes are placed on the screen by the rule: centred
// when they fit, else reduced by nearest pixels to fit, keeping their
// proportions; the rest of the screen is colour 0. Worked out here as
// stated, from the pixels giflib was given.
Bytes placed(const Picture& p) {
  int sw, sh;
  if (p.w <= 320 && p.h <= 200) {
    sw = p.w, sh = p.h;
  } else if (320L * p.h <= 200L * p.w) {
    sw = 320, sh = std::max(1, int(320L * p.h / p.w));
  } else {
    sw = std::max(1, int(200L * p.w / p.h)), sh = 200;
  }
  const int left = (320 - sw) / 2, top = (200 - sh) / 2;
  Bytes s(64000, 0);
  for (int y = 0; y < sh; y++)
    for (int x = 0; x < sw; x++)
      s[size_t(top + y) * 320 + size_t(left + x)] = p.pixels[size_t(long(y) * p.h / sh) * p.w + size_t(long(x) * p.w / sw)];
  return s;
}

struct SizeCase {
  const char* name;
  int w, h, colours;
  bool interlaced;
  int extras;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
class GifSizes : public GifLoad, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(GifSizes, ArePlacedByTheRuleWithTheirColours) {
  const SizeCase& c = GetParam();
  Picture pic = make_picture(c.colours, c.w, c.h);
  // A picture drawn a pixel off, or its last row or column lost, shows.
  for (int y = 0; y < c.h; y++) pic.pixels[size_t(y) * c.w + size_t(c.w - 1)] = uint8_t(c.colours - 1);
  for (int x = 0; x < c.w; x++) pic.pixels[size_t(c.h - 1) * c.w + size_t(x)] = uint8_t(c.colours - 1);
  std::string p = path("SIZED.GIF");
  ASSERT_TRUE(write_with_giflib(p, pic, c.interlaced, c.extras));
  ASSERT_EQ(gif_load(p.c_str(), &display_form), 1);
  EXPECT_EQ(alerts, "");
  const Bytes want = placed(pic);
  const Bytes got = screen();
  size_t i = 0;
  while (i < got.size() && got[i] == want[i]) i++;
  EXPECT_EQ(i, got.size()) << "first wrong pixel at " << i % 320 << "," << i / 320;
  Bytes cm = old_cmap_;
  for (int k = 0; k < c.colours * 3; k++) cm[size_t(k)] = pic.palette[size_t(k)] >> 2;
  blend_small_palette(cm.data(), c.colours);
  EXPECT_TRUE(cmap() == cm) << "colour map differs";
  EXPECT_EQ(0, std::memcmp(mach_dac(), form_.cmap, 768)) << "the DAC shows other colours";
}

INSTANTIATE_TEST_SUITE_P(
    Giflib, GifSizes,
    ::testing::Values(SizeCase{"half_screen_centred", 160, 100, 256, false, NO_EXTRAS},
                      SizeCase{"twice_the_screen_halved", 640, 400, 256, false, NO_EXTRAS},
                      SizeCase{"taller_interlaced", 640, 480, 16, true, NO_EXTRAS},
                      SizeCase{"wider_local_table", 700, 300, 16, false, WITH_EXTENSIONS | LOCAL_TABLE},
                      SizeCase{"odd_sides_small_palette", 17, 9, 4, true, NO_EXTRAS},
                      SizeCase{"one_row_more", 320, 201, 256, false, NO_EXTRAS},
                      SizeCase{"one_column_more", 321, 200, 256, true, NO_EXTRAS},
                      SizeCase{"a_line", 1000, 1, 2, false, NO_EXTRAS},
                      SizeCase{"the_largest_side", 4096, 3, 256, false, NO_EXTRAS}));

TEST_F(GifLoad, SidesBeyond4096AreRefusedWithScreenAndColoursKept) {
  for (int w : {4097, 5000}) {
    alerts.clear();
    Picture pic = make_picture(4, w, 2);
    std::string p = path("HUGE.GIF");
    ASSERT_TRUE(write_with_giflib(p, pic, false, NO_EXTRAS));
    EXPECT_EQ(gif_load(p.c_str(), &display_form), 0);
    EXPECT_EQ(alerts, failure(p, false));
    EXPECT_TRUE(screen() == Bytes(64000, 77));
    EXPECT_TRUE(cmap() == old_cmap_);
    EXPECT_EQ(0, std::memcmp(mach_dac(), old_cmap_.data(), 768));
  }
}

TEST_F(GifLoad, APictureOfAnotherSizeCutShortShowsWhatWasDecoded) {
  Picture pic = make_picture(256, 640, 400);
  std::string p = path("CUT.GIF");
  ASSERT_TRUE(write_with_giflib(p, pic, false, NO_EXTRAS));
  Bytes b = read_bytes(p);
  b.resize(b.size() / 2);
  write_bytes(p, b);
  EXPECT_EQ(gif_load(p.c_str(), &display_form), 0);
  EXPECT_EQ(alerts, failure(p, true));
  // The top rows came through, placed (every second row and column of
  // the picture); the bottom ones are colour 0.
  const Bytes got = screen(), want = placed(pic);
  EXPECT_EQ(0, std::memcmp(got.data(), want.data(), 320 * 10));
  EXPECT_EQ(got[199 * 320 + 100], 0);
}

TEST_F(GifLoad, NoMemoryForAPictureOfAnotherSizeSaysSoOnce) {
  Picture pic = make_picture(4, 640, 400);
  std::string p = path("MEMBIG.GIF");
  ASSERT_TRUE(write_with_giflib(p, pic, false, NO_EXTRAS));
  lib_fail_alloc_after = 1;  // the reader's buffer, then nothing
  EXPECT_EQ(gif_load(p.c_str(), &display_form), 0);
  lib_fail_alloc_after = -1;
  EXPECT_EQ(alerts, "memory;" + failure(p, false));
  EXPECT_TRUE(screen() == Bytes(64000, 77));
  EXPECT_TRUE(cmap() == old_cmap_);
}

// Files cut short at each stage of the format.
struct CutCase {
  const char* name;
  size_t keep;  // bytes kept; 0: keep all but the last `drop`
  size_t drop;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class GifCut : public GifLoad, public ::testing::WithParamInterface<CutCase> {};

TEST_P(GifCut, IsReportedAsTruncated) {
  Picture pic = make_picture(16);
  std::string p = path("CUT.GIF");
  ASSERT_TRUE(write_with_giflib(p, pic, false, WITH_EXTENSIONS));
  Bytes b = read_bytes(p);
  b.resize(GetParam().keep ? GetParam().keep : b.size() - GetParam().drop);
  write_bytes(p, b);
  EXPECT_EQ(gif_load(p.c_str(), &display_form), 0);
  EXPECT_EQ(alerts, failure(p, true));
}

INSTANTIATE_TEST_SUITE_P(Stages, GifCut,
                         ::testing::Values(CutCase{"Header", 12, 0}, CutCase{"ColourTable", 40, 0},
                                           CutCase{"Extension", 70, 0},
                                           CutCase{"BeforeImage", 13 + 48, 0},
                                           CutCase{"ImageData", 0, 3000}),
                         [](const ::testing::TestParamInfo<CutCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(GifLoad, DataCutShortKeepsTheLinesDecoded) {
  Picture pic = make_picture(256);
  std::string p = path("HALF.GIF");
  ASSERT_TRUE(write_with_giflib(p, pic, false, NO_EXTRAS));
  Bytes b = read_bytes(p);
  b.resize(b.size() / 2);
  write_bytes(p, b);
  EXPECT_EQ(gif_load(p.c_str(), &display_form), 0);
  EXPECT_EQ(alerts, failure(p, true));
  // The first rows are on the screen, the last still hold the old pixels.
  EXPECT_EQ(0, std::memcmp(form_.p, pic.pixels.data(), 320 * 10));
  EXPECT_TRUE(Bytes(form_.p + 199 * 320, form_.p + 64000) == Bytes(320, 77));
}

TEST_F(GifLoad, TrailerBeforeAnyImageIsTruncated) {
  Bytes b = {'G', 'I', 'F', '8', '7', 'a', 0x40, 1, 200, 0, 0, 0, 0, ';'};
  std::string p = path("EMPTY.GIF");
  write_bytes(p, b);
  EXPECT_EQ(gif_load(p.c_str(), &display_form), 0);
  EXPECT_EQ(alerts, failure(p, true));
}

TEST_F(GifLoad, HandMadeLiteralCodesDecode) {
  Picture pic = make_picture(256);
  std::string p = path("LIT.GIF");
  write_bytes(p, literal_gif(pic.pixels).bytes());
  ASSERT_EQ(gif_load(p.c_str(), &display_form), 1);
  EXPECT_TRUE(screen() == pic.pixels);
}

TEST_F(GifLoad, DataWithoutEndCodeIsTruncated) {
  Picture pic = make_picture(256);
  HandGif g = literal_gif(pic.pixels);
  g.end_code = false;
  std::string p = path("NOEND.GIF");
  write_bytes(p, g.bytes());
  EXPECT_EQ(gif_load(p.c_str(), &display_form), 0);
  EXPECT_EQ(alerts, failure(p, true));
  EXPECT_TRUE(screen() == pic.pixels);  // every line arrived before the data ran out
}

class GifCodeSize : public GifLoad, public ::testing::WithParamInterface<int> {};

TEST_P(GifCodeSize, OutsideTwoToNineIsRefused) {
  HandGif g;
  g.code_size = GetParam();
  std::string p = path("SIZE.GIF");
  write_bytes(p, g.bytes());
  EXPECT_EQ(gif_load(p.c_str(), &display_form), 0);
  EXPECT_EQ(alerts, failure(p, true));
}

std::string code_size_name(const ::testing::TestParamInfo<int>& info) {
  return "CodeSize" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Bad, GifCodeSize, ::testing::Values(0, 1, 10, 11, 12, 255), code_size_name);

TEST_F(GifLoad, NoMemoryForTheTablesSaysSoOnce) {
  Picture pic = make_picture(4);
  std::string p = path("MEM.GIF");
  ASSERT_TRUE(write_with_giflib(p, pic, false, NO_EXTRAS));
  lib_fail_alloc_after = 1;  // the reader's buffer, then nothing
  EXPECT_EQ(gif_load(p.c_str(), &display_form), 0);
  lib_fail_alloc_after = -1;
  EXPECT_EQ(alerts, "memory;" + failure(p, false));
  EXPECT_TRUE(screen() == Bytes(64000, 77));
}

// Codes that no encoder writes: codes far beyond the table, chains that
// would loop, runs that would overflow the stack. The decoder must finish
// without leaving its tables (the sanitizer build watches).
TEST_F(GifLoad, HostileCodesStayWithinTheTables) {
  std::vector<HandGif> hostile;
  {
    HandGif g;  // codes beyond the next free slot from the start
    for (int i = 0; i < 3000; i++) g.codes.push_back({(i * 37) % 512, 9});
    hostile.push_back(g);
  }
  {
    HandGif g;  // grow to 12 bits and keep referring to the newest code
    g.codes.push_back({256, 9});
    int size = 9, slot = 258;
    for (int i = 0; i < 6000; i++) {
      g.codes.push_back({slot > 4095 ? 4095 : slot, size});
      if (slot < 4096) slot++;
      if (slot >= (1 << size) && size < 12) size++;
    }
    hostile.push_back(g);
  }
  {
    HandGif g;  // a self-referencing run at 12 bits: deep chains
    g.code_size = 2;
    g.colours = 4;
    g.codes.push_back({4, 3});
    int size = 3, slot = 6;
    for (int i = 0; i < 20000; i++) {
      g.codes.push_back({slot - 1 < 6 ? 0 : slot - 1, size});
      if (slot < 4096) slot++;
      if (slot >= (1 << size) && size < 12) size++;
    }
    hostile.push_back(g);
  }
  for (size_t i = 0; i < hostile.size(); i++) {
    std::string p = path(("H" + std::to_string(i) + ".GIF").c_str());
    write_bytes(p, hostile[i].bytes());
    alerts.clear();
    int r = gif_load(p.c_str(), &display_form);
    EXPECT_TRUE(r == 1 || alerts == failure(p, true)) << "case " << i << ": " << alerts;
  }
}

// Pictures that strain the copying of strings: one colour throughout (the
// longest strings), wide bands, a fine grain of few colours (short ones),
// and diagonals of 256 colours (strings that cross every line's end).
struct StringCase {
  const char* name;
  int colours;
  bool interlaced;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }

Picture string_picture(const StringCase& c) {
  Picture p = make_picture(c.colours);
  const std::string name = c.name;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      uint8_t& v = p.pixels[size_t(y) * 320 + x];
      if (name == "OneColour") v = 3;
      else if (name == "Bands") v = uint8_t(x / 40 + (y / 25 % 2) * 8);
      else if (name == "Grain") v = uint8_t((x * 7 + y * 13 + (x * y) % 5) % 4);
      else v = uint8_t((x + y * 3) % 256);
    }
  return p;
}

class GifStrings : public GifLoad, public ::testing::WithParamInterface<StringCase> {};

TEST_P(GifStrings, DecodeAsGiflibWroteThem) {
  Picture pic = string_picture(GetParam());
  std::string p = path("STR.GIF");
  ASSERT_TRUE(write_with_giflib(p, pic, GetParam().interlaced, NO_EXTRAS));
  ASSERT_EQ(gif_load(p.c_str(), &display_form), 1);
  EXPECT_EQ(alerts, "");
  EXPECT_TRUE(screen() == pic.pixels) << "pixels differ";
}

INSTANTIATE_TEST_SUITE_P(
    Giflib, GifStrings,
    ::testing::Values(StringCase{"OneColour", 4, false}, StringCase{"OneColour", 4, true},
                      StringCase{"Bands", 16, false}, StringCase{"Bands", 16, true},
                      StringCase{"Grain", 4, false}, StringCase{"Diagonals", 256, false},
                      StringCase{"Diagonals", 256, true}),
    [](const ::testing::TestParamInfo<StringCase>& i) {
      return std::string(i.param.name) + (i.param.interlaced ? "Interlaced" : "Plain");
    });

// Image data for more pixels than the picture holds (a 320 x 400 picture
// whose descriptor says 200 rows): the picture shows the first 200 rows,
// the rest is decoded to its end code and dropped.
TEST_F(GifLoad, DataBeyondThePictureIsDecodedAndDropped) {
  Picture tall = make_picture(256, 320, 400);
  for (int y = 200; y < 400; y++)
    for (int x = 0; x < 320; x++) tall.pixels[size_t(y) * 320 + x] = uint8_t((x / 9 + y) % 256);
  std::string p = path("TALL.GIF");
  ASSERT_TRUE(write_with_giflib(p, tall, false, NO_EXTRAS));
  Bytes b = read_bytes(p);
  const size_t desc = 13 + 768;  // the "," after the header and the global table
  ASSERT_EQ(b[desc], ',');
  ASSERT_EQ(b[desc + 7] | b[desc + 8] << 8, 400);
  b[desc + 7] = 200;
  b[desc + 8] = 0;
  write_bytes(p, b);
  ASSERT_EQ(gif_load(p.c_str(), &display_form), 1);
  EXPECT_EQ(alerts, "");
  EXPECT_TRUE(screen() == Bytes(tall.pixels.begin(), tall.pixels.begin() + 64000));
}

// Past the last row the codes are only followed to the end code, through
// clear codes and growing code sizes: the picture stands either way, and
// data that runs out before the end code is still reported as cut.
TEST_F(GifLoad, DataBeyondThePictureIsFollowedToItsEndCode) {
  Picture tall = make_picture(256, 320, 220);
  const Bytes picture(tall.pixels.begin(), tall.pixels.begin() + 64000);
  HandGif literal = literal_gif(tall.pixels);  // a clear code every 250 codes
  std::string p = path("LITERAL.GIF");
  write_bytes(p, literal.bytes());
  EXPECT_EQ(gif_load(p.c_str(), &display_form), 1);
  EXPECT_EQ(alerts, "");
  EXPECT_TRUE(screen() == picture);

  literal.end_code = false;
  std::memset(form_.p, 77, 64000);
  write_bytes(p, literal.bytes());
  EXPECT_EQ(gif_load(p.c_str(), &display_form), 0);
  EXPECT_EQ(alerts, failure(p, true));
  EXPECT_TRUE(screen() == picture);

  // Codes that grow to 12 bits past the picture, cut before the end code.
  alerts.clear();
  std::memset(form_.p, 77, 64000);
  std::string q = path("TALLCUT.GIF");
  ASSERT_TRUE(write_with_giflib(q, tall, false, NO_EXTRAS));
  Bytes b = read_bytes(q);
  const size_t desc = 13 + 768;
  b[desc + 7] = 200;
  b[desc + 8] = 0;
  b.resize(b.size() - 40);
  write_bytes(q, b);
  EXPECT_EQ(gif_load(q.c_str(), &display_form), 0);
  EXPECT_EQ(alerts, failure(q, true));
  EXPECT_TRUE(screen() == picture);
}

// Code streams written by hand, as no encoder writes them.
struct CodeCase {
  const char* name;
  std::vector<std::pair<int, int>> codes;  // (code, width in bits), code size 8
  Bytes first_pixels;                      // what row 0 starts with; the rest stays
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class GifCodes : public GifLoad, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(GifCodes, DecodeToTheirStrings) {
  HandGif g;
  g.codes = GetParam().codes;
  std::string p = path("CODES.GIF");
  write_bytes(p, g.bytes());
  ASSERT_EQ(gif_load(p.c_str(), &display_form), 1);
  Bytes want(64000, 77);
  std::copy(GetParam().first_pixels.begin(), GetParam().first_pixels.end(), want.begin());
  EXPECT_TRUE(screen() == want) << "first pixels " << int(form_.p[0]) << " " << int(form_.p[1]) << " "
                                << int(form_.p[2]) << " " << int(form_.p[3]);
}

INSTANTIATE_TEST_SUITE_P(
    Hand, GifCodes,
    ::testing::Values(
        // The code being defined (7, then 7 7, then 7 7 7).
        CodeCase{"CodeBeingDefined", {{256, 9}, {7, 9}, {258, 9}, {259, 9}}, {7, 7, 7, 7, 7, 7}},
        // A code beyond the one being defined stands for it, and the entry
        // it makes is the old code from then on (7, 7 7, 7 7 7).
        CodeCase{"CodeBeyondTheTable", {{256, 9}, {7, 9}, {300, 9}, {400, 9}}, {7, 7, 7, 7, 7, 7}},
        // Without a clear code first, the first entry is colour 0 and the
        // first code's pixel: 5, then 0 5.
        CodeCase{"NoClearCodeFirst", {{5, 9}, {258, 9}}, {5, 0, 5}},
        // A string that reaches past the end of row 0 into row 1.
        CodeCase{"StringAcrossTheRowEnd",
                 [] {
                   std::vector<std::pair<int, int>> c = {{256, 9}, {1, 9}};
                   for (int k = 258; k < 282; k++) c.push_back({k, 9});  // 1, 2, ... 25 ones
                   return c;
                 }(),
                 Bytes(325, 1)}),
    [](const ::testing::TestParamInfo<CodeCase>& i) { return std::string(i.param.name); });

TEST(GifLines, InterlacedRowsComeInFourPasses) {
  Bytes pixels(64000, 0);
  uint8_t cmap[768] = {};
  VIDEO_FORM f{0, 0, 320, 200, 320, pixels.data(), cmap, 0};
  gif_begin_lines(&f, 1);
  std::vector<int> order;
  for (int pass = 0, starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2}; pass < 4; pass++)
    for (int y = starts[pass]; y < 200; y += steps[pass]) order.push_back(y);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; i++) {
    uint8_t line[320];
    std::memset(line, i + 1, sizeof line);
    gif_put_line(line, 320);
  }
  for (int i = 0; i < 200; i++) EXPECT_EQ(pixels[size_t(order[i]) * 320], i + 1) << "row " << order[i];
  // A line beyond the last pass is dropped, not written past row 199.
  uint8_t extra[320];
  std::memset(extra, 0xEE, sizeof extra);
  gif_put_line(extra, 320);
  for (size_t i = 0; i < pixels.size(); i++) ASSERT_NE(pixels[i], 0xEE);
}

struct BlendCase {
  int n;
  int steps;      // blend steps between each pair
  int last;       // last entry written
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.n << " colours, " << c.steps << " steps between, last entry " << c.last; }

class Blend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(Blend, FillsBlendsOfEveryPairAndNoMore) {
  const BlendCase& c = GetParam();
  uint8_t map[768];
  std::memset(map, 99, sizeof map);
  for (int i = 0; i < c.n * 3; i++) map[i] = uint8_t((i * 23) % 64);
  uint8_t orig[768];
  std::memcpy(orig, map, sizeof map);
  blend_small_palette(map, c.n);
  int pos = c.n;
  int half = c.steps / 2;
  for (int i = 0; i < c.n && pos <= c.last; i++)
    for (int j = i + 1; j < c.n && pos <= c.last; j++)
      for (int t = 1; t < c.steps && pos <= c.last; t++, pos++)
        for (int k = 0; k < 3; k++)
          ASSERT_EQ(map[pos * 3 + k],
                    (orig[j * 3 + k] * t + orig[i * 3 + k] * (c.steps - t) + half) / c.steps)
              << "entry " << pos;
  EXPECT_EQ(pos, c.last + 1);
  for (int e = c.last + 1; e < 256; e++) ASSERT_EQ(map[e * 3], 99) << "entry " << e;
  EXPECT_EQ(0, std::memcmp(map, orig, size_t(c.n) * 3));
}

std::string blend_name(const ::testing::TestParamInfo<BlendCase>& info) {
  return std::to_string(info.param.n) + "Colours";
}

INSTANTIATE_TEST_SUITE_P(Sizes, Blend,
                         ::testing::Values(BlendCase{2, 128, 128}, BlendCase{4, 42, 249},
                                           BlendCase{8, 9, 231}, BlendCase{16, 2, 135}),
                         blend_name);

TEST(BlendLarge, TablesAbove16AreLeftAlone) {
  uint8_t map[768];
  std::memset(map, 5, sizeof map);
  blend_small_palette(map, 32);
  blend_small_palette(map, 256);
  for (uint8_t v : map) ASSERT_EQ(v, 5);
}

TEST(BlendTwo, BlackAndWhiteGiveGreys) {
  uint8_t map[768] = {};
  map[3] = map[4] = map[5] = 63;
  blend_small_palette(map, 2);
  for (int e = 2; e <= 128; e++) {
    EXPECT_EQ(map[e * 3], map[e * 3 + 1]);
    EXPECT_EQ(map[e * 3], map[e * 3 + 2]);
    if (e > 2) {
      EXPECT_GE(map[e * 3], map[(e - 1) * 3]);
    }
  }
  EXPECT_EQ(map[2 * 3], 0);
  EXPECT_EQ(map[128 * 3], 63);
  EXPECT_EQ(map[129 * 3], 0);  // entries above stay as they were
}

}  // namespace
