// Picture frames through the whole converter: PNG files written by libpng in
// every colour type and bit depth, GIF animations written by giflib and
// held against ImageMagick's composition, frames FFmpeg wrote and reads
// back, a list mixing slides, replay files and pictures, the palette's
// reduction against ImageMagick's, and damaged pictures.
//
// The converter runs in a child process (hl_run); its FLI file is decoded
// with the project's frame decoder, and by FFmpeg where it is installed.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "celbuild/celbuild.h"
#include "lib/fli.h"
#include "lib/fliread.h"
#include "lib/place.h"
#include "platform/headless/headless.h"
#include "tests/support/gif_code_size.h"
#include "tests/support/interlace.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tools/writers/rndwriter.h"
#include "tools/writers/slidewriter.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- running

struct CONVERTED {
  int status = -1;
  std::string out, err;
  std::vector<Bytes> frames;  // 6-bit RGB, 64000 * 3 each, the ring frame left out
  std::string decode_error;
};

int run_celbuild(int argc, char** argv) { return celbuild_main(argc, argv); }

// Plays the file with the project's decoder.
std::string decode_file(const Bytes& file, std::vector<Bytes>* frames) {
  if (file.size() < FLI_HEAD_SIZE) return "no header";
  FLI_HEAD head;
  fli_head_from_bytes(file.data(), &head);
  if (head.magic != FLI_MAGIC) return "not an FLI file";
  Bytes pixels(64000, 0), cmap(768, 0), frame(FLI_COMP_BUF);
  VIDEO_FORM form{0, 0, 320, 200, 320, pixels.data(), cmap.data(), 0};
  size_t pos = FLI_HEAD_SIZE;
  for (unsigned k = 0; k < head.frames; k++) {
    if (pos + FLI_FRAME_SIZE > file.size()) return "frame " + std::to_string(k) + " cut short";
    FLI_FRAME fh;
    fli_frame_from_bytes(file.data() + pos, &fh);
    if (fh.size < FLI_FRAME_SIZE || fh.size >= FLI_COMP_BUF || pos + fh.size > file.size()) return "bad frame size";
    std::memset(frame.data(), 0, frame.size());
    std::memcpy(frame.data(), file.data() + pos, fh.size);
    if (decode_fli_frame(&form, frame.data(), 0) != 1) return "frame did not decode";
    pos += fh.size;
    Bytes rgb(64000 * 3);
    for (int i = 0; i < 64000; i++)
      for (int c = 0; c < 3; c++) rgb[size_t(i) * 3 + c] = cmap[size_t(pixels[size_t(i)]) * 3 + c];
    frames->push_back(std::move(rgb));
  }
  return "";
}

CONVERTED convert(const fs::path& dir, const std::vector<std::string>& args, const std::string& output) {
  CONVERTED c;
  HL_RESULT r;
  std::vector<std::string> argv{"celbuild"};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!hl_run(run_celbuild, argv, HL_SCRIPT{}, dir.c_str(), &r)) return c;
  c.status = r.status;
  c.out = r.out;
  c.err = r.err;
  if (c.status == 0) c.decode_error = decode_file(read_bytes(dir / output), &c.frames);
  return c;
}

bool have_tool(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

bool shell(const fs::path& dir, const std::string& command) {
  return std::system(("cd " + shell_quote(dir.string()) + " && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

// The frames of a raw RGB24 stream of 320 x 200 pictures, as 6-bit levels.
std::vector<Bytes> raw_frames(const Bytes& raw, int w, int h) {
  std::vector<Bytes> out;
  const size_t n = size_t(w) * h * 3;
  for (size_t at = 0; at + n <= raw.size(); at += n) {
    Bytes f(raw.begin() + long(at), raw.begin() + long(at + n));
    for (auto& v : f) v >>= 2;
    out.push_back(std::move(f));
  }
  return out;
}

// A picture of w x h 6-bit RGB pixels as the screen shows it: placed by the
// placement rule, black around it.
Bytes placed(const Bytes& rgb6, int w, int h) {
  Bytes screen(64000 * 3, 0);
  PLACEMENT p = place_picture(w, h);
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      const long sx = long(x) * w / p.w, sy = long(y) * h / p.h;
      for (int c = 0; c < 3; c++)
        screen[(size_t(p.y + y) * 320 + size_t(p.x + x)) * 3 + c] = rgb6[(size_t(sy) * w + size_t(sx)) * 3 + c];
    }
  return screen;
}

// The first pixel where two frames differ, as text; "" when they agree.
std::string difference(const Bytes& want, const Bytes& got) {
  if (want.size() != got.size()) return "sizes differ";
  for (size_t i = 0; i < want.size(); i += 3)
    if (std::memcmp(&want[i], &got[i], 3) != 0) {
      const size_t px = i / 3;
      char text[160];
      std::snprintf(text, sizeof text, "at %zu,%zu: want %d %d %d, got %d %d %d", px % 320, px / 320, want[i],
                    want[i + 1], want[i + 2], got[i], got[i + 1], got[i + 2]);
      return text;
    }
  return "";
}

// ---------------------------------------------------------------- PNG

struct PNG_MADE {
  int w, h, type, depth;
  bool interlaced;
  std::vector<uint16_t> samples;  // per pixel, the colour type's channels
  Bytes palette;                  // PLTE: three bytes an entry
  Bytes palette_alpha;            // tRNS for a palette
  bool key = false;               // tRNS for grey or RGB: this colour is transparent
  uint16_t key_colour[3] = {0, 0, 0};
};

int channels(int type) {
  switch (type) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette
  }
}

void to_memory(png_structp png, png_bytep data, size_t n) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void no_flush(png_structp) {}

// The file as libpng writes it.
Bytes png_file(const PNG_MADE& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Bytes();
  }
  png_set_write_fn(png, &out, to_memory, no_flush);
  png_set_IHDR(png, info, png_uint_32(s.w), png_uint_32(s.h), s.depth, s.type,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> plte;
  for (size_t i = 0; i + 2 < s.palette.size(); i += 3) plte.push_back(png_color{s.palette[i], s.palette[i + 1], s.palette[i + 2]});
  if (!plte.empty()) png_set_PLTE(png, info, plte.data(), int(plte.size()));
  if (!s.palette_alpha.empty())
    png_set_tRNS(png, info, const_cast<png_bytep>(s.palette_alpha.data()), int(s.palette_alpha.size()), nullptr);
  if (s.key) {
    png_color_16 k{};
    k.gray = s.key_colour[0];
    k.red = s.key_colour[0], k.green = s.key_colour[1], k.blue = s.key_colour[2];
    png_set_tRNS(png, info, nullptr, 0, &k);
  }
  png_write_info(png, info);
  if (s.depth < 8) png_set_packing(png);
  const int ch = channels(s.type);
  const int bytes = s.depth == 16 ? 2 : 1;
  std::vector<Bytes> rows(size_t(s.h), Bytes(size_t(s.w) * ch * bytes));
  for (int y = 0; y < s.h; y++)
    for (int i = 0; i < s.w * ch; i++) {
      uint16_t v = s.samples[size_t(y) * s.w * ch + i];
      if (bytes == 2) {
        rows[y][size_t(i) * 2] = uint8_t(v >> 8);
        rows[y][size_t(i) * 2 + 1] = uint8_t(v);
      } else {
        rows[y][size_t(i)] = uint8_t(v);
      }
    }
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// What a pixel is meant to show, in 6-bit levels: its colour composed over
// black by its alpha (255 opaque, 0 none).
void expect_pixel(unsigned r, unsigned g, unsigned b, unsigned a, uint8_t* out) {
  out[0] = uint8_t(((r * a + 127) / 255) >> 2);
  out[1] = uint8_t(((g * a + 127) / 255) >> 2);
  out[2] = uint8_t(((b * a + 127) / 255) >> 2);
}

// The 8-bit level of a sample of the given depth.
unsigned level8(unsigned v, int depth) {
  if (depth == 16) return (v * 255 + 32767) / 65535;
  return v * 255 / ((1u << depth) - 1);
}

// A picture of the given kind, of fewer than 200 colours (alpha included),
// with what it shows as 6-bit RGB.
PNG_MADE make_png(int w, int h, int type, int depth, bool interlaced, Bytes* shown) {
  PNG_MADE s{w, h, type, depth, interlaced, {}, {}, {}};
  const int ch = channels(type);
  const unsigned top = (1u << depth) - 1;
  shown->assign(size_t(w) * h * 3, 0);
  const unsigned alphas[4] = {255, 170, 85, 0};
  if (type == PNG_COLOR_TYPE_PALETTE) {
    const int n = int(top) + 1 < 40 ? int(top) + 1 : 40;
    for (int i = 0; i < n; i++) {
      s.palette.push_back(uint8_t(i * 53 + 7));
      s.palette.push_back(uint8_t(255 - i * 29));
      s.palette.push_back(uint8_t(i * 97 % 256));
      s.palette_alpha.push_back(uint8_t(i == 1 ? 0 : i == 2 ? 128 : 255));
    }
  }
  if (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_GRAY) {
    s.key = true;
    for (int c = 0; c < 3; c++) s.key_colour[c] = uint16_t(depth == 16 ? 77 * 257 : top / 3);
  }
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const int k = (x / 2 + y * 3) % 40;
      const unsigned a8 = alphas[(x + y) % 4];
      std::vector<uint16_t> px(static_cast<size_t>(ch));
      auto sample = [&](int c) -> uint16_t {
        // Levels of the depth; at 16 bits both multiples of 257 and others.
        unsigned v = unsigned(k * 37 + c * 71 + 11) % (top + 1);
        if (depth == 16) v = (k % 2) ? unsigned(((k * 37 + c * 71) % 256) * 257) : v;
        return uint16_t(v);
      };
      uint8_t* out = &(*shown)[(size_t(y) * w + x) * 3];
      switch (type) {
        case PNG_COLOR_TYPE_PALETTE: {
          const int n = int(s.palette.size() / 3);
          px[0] = uint16_t(k % n);
          const uint8_t* e = &s.palette[size_t(px[0]) * 3];
          expect_pixel(e[0], e[1], e[2], s.palette_alpha[px[0]], out);
          break;
        }
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
          px[0] = (x + y) % 9 == 0 ? s.key_colour[0] : sample(0);
          const unsigned g = level8(px[0], depth);
          unsigned a = 255;
          if (type == PNG_COLOR_TYPE_GRAY_ALPHA) {
            px[1] = uint16_t(depth == 16 ? a8 * 257 : a8);
            a = a8;
          } else if (px[0] == s.key_colour[0]) {
            a = 0;
          }
          expect_pixel(g, g, g, a, out);
          break;
        }
        default: {
          const bool keyed = type == PNG_COLOR_TYPE_RGB && (x + y) % 9 == 0;
          for (int c = 0; c < 3; c++) px[size_t(c)] = keyed ? s.key_colour[c] : sample(c);
          const bool is_key = s.key && px[0] == s.key_colour[0] && px[1] == s.key_colour[1] && px[2] == s.key_colour[2];
          unsigned a = is_key ? 0 : 255;
          if (type == PNG_COLOR_TYPE_RGB_ALPHA) {
            px[3] = uint16_t(depth == 16 ? a8 * 257 : a8);
            a = a8;
          }
          expect_pixel(level8(px[0], depth), level8(px[1], depth), level8(px[2], depth), a, out);
        }
      }
      s.samples.insert(s.samples.end(), px.begin(), px.end());
    }
  return s;
}

struct PngCase {
  const char* label;
  int type, depth;
  bool interlaced;
  int w, h;
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.label; }

class PngFrames : public ::testing::TestWithParam<PngCase> {
 protected:
  SCRATCH_DIR dir_{"picture"};
};

TEST_P(PngFrames, ShowTheirPixelsPlacedOnTheScreen) {
  const PngCase& c = GetParam();
  Bytes shown;
  const PNG_MADE made = make_png(c.w, c.h, c.type, c.depth, c.interlaced, &shown);
  const Bytes file = png_file(made);
  ASSERT_FALSE(file.empty());
  ASSERT_TRUE(write_bytes(dir_ / "pic.png", file));
  // The file libpng wrote reads back, in libpng's simplified reader, as
  // the pixels the case means (the oracle's own check of the fixture).
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
  EXPECT_EQ(int(image.width), c.w);
  png_image_free(&image);

  CONVERTED r = convert(dir_.path, {"pic.png", "OUT"}, "OUT.fli");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.decode_error, "");
  EXPECT_NE(r.out.find("Processing file PIC.PNG..."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n1 frames compiled."), std::string::npos) << r.out;
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(difference(placed(shown, c.w, c.h), r.frames[0]), "");
  EXPECT_EQ(r.err, "");  // fewer than 256 colours: no reduction
}

const PngCase kPngCases[] = {
    {"grey1", PNG_COLOR_TYPE_GRAY, 1, false, 37, 23},
    {"grey2", PNG_COLOR_TYPE_GRAY, 2, false, 37, 23},
    {"grey4", PNG_COLOR_TYPE_GRAY, 4, false, 37, 23},
    {"grey8_key", PNG_COLOR_TYPE_GRAY, 8, false, 37, 23},
    {"grey16_key", PNG_COLOR_TYPE_GRAY, 16, false, 37, 23},
    {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 37, 23},
    {"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, 37, 23},
    {"rgb8_key", PNG_COLOR_TYPE_RGB, 8, false, 37, 23},
    {"rgb16_key", PNG_COLOR_TYPE_RGB, 16, false, 37, 23},
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 37, 23},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 37, 23},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, 37, 23},
    {"palette2", PNG_COLOR_TYPE_PALETTE, 2, true, 37, 23},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, 37, 23},
    {"palette8_alpha", PNG_COLOR_TYPE_PALETTE, 8, false, 37, 23},
    {"rgb8_interlaced", PNG_COLOR_TYPE_RGB, 8, true, 37, 23},
    {"exactly_the_screen", PNG_COLOR_TYPE_RGB, 8, false, 320, 200},
    {"one_pixel", PNG_COLOR_TYPE_RGB, 8, false, 1, 1},
    // Larger than the screen: reduced by nearest pixels, interlaced passes
    // taken where they fall.
    {"wide_interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, 703, 301},
    {"tall", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 250, 999},
    {"one_row_wider_than_the_screen", PNG_COLOR_TYPE_GRAY, 8, false, 2000, 1},
};

INSTANTIATE_TEST_SUITE_P(Kinds, PngFrames, ::testing::ValuesIn(kPngCases),
                         [](const ::testing::TestParamInfo<PngCase>& i) { return std::string(i.param.label); });

// ---------------------------------------------------------------- GIF

struct GIF_PART {
  int left, top, w, h;
  int disposal = 0;
  int transparent = -1;       // the index a graphic control extension names
  bool transparent_flag = true;
  bool control = true;        // a graphic control extension at all
  bool local_table = false;
  bool interlaced = false;
};

int gif_append(GifFileType* g, const GifByteType* data, int n) {
  Bytes* out = static_cast<Bytes*>(g->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// A GIF animation written by giflib: a global table of 32 colours, each
// part's pixels a pattern of its own over them (a local table has the
// colours reversed).
Bytes gif_animation(int sw, int sh, const std::vector<GIF_PART>& parts) {
  Bytes out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, gif_append, &err);
  GifColorType colours[32], reversed[32];
  for (int i = 0; i < 32; i++) {
    colours[i] = GifColorType{uint8_t(i * 8), uint8_t(255 - i * 8), uint8_t(i * 40 % 256)};
    reversed[31 - i] = colours[i];
  }
  ColorMapObject* global = GifMakeMapObject(32, colours);
  ColorMapObject* local = GifMakeMapObject(32, reversed);
  EGifSetGifVersion(g, true);
  bool ok = EGifPutScreenDesc(g, sw, sh, 5, 0, global) == GIF_OK;
  for (size_t n = 0; ok && n < parts.size(); n++) {
    const GIF_PART& p = parts[n];
    if (p.control) {
      GraphicsControlBlock gcb{};
      gcb.DisposalMode = p.disposal;
      gcb.DelayTime = 10;
      gcb.TransparentColor = p.transparent;
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      if (!p.transparent_flag) ext[0] &= 0xFE;
      if (p.transparent >= 0) ext[3] = GifByteType(p.transparent);
      ok = EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    }
    // giflib drops the copy of an earlier image's local table without
    // freeing it when the next image has none.
    if (!p.local_table && g->Image.ColorMap) {
      GifFreeMapObject(g->Image.ColorMap);
      g->Image.ColorMap = nullptr;
    }
    ok = ok && EGifPutImageDesc(g, p.left, p.top, p.w, p.h, p.interlaced, p.local_table ? local : nullptr) == GIF_OK;
    for (int y : gif_row_order(p.h, p.interlaced)) {
      std::vector<GifPixelType> line(size_t(p.w));
      for (int x = 0; x < p.w; x++) line[size_t(x)] = GifPixelType((x / 3 + y / 2 + int(n) * 5) % 32);
      if (ok) ok = EGifPutLine(g, line.data(), p.w) == GIF_OK;
    }
  }
  EGifCloseFile(g, &err);
  GifFreeMapObject(global);
  GifFreeMapObject(local);
  return ok ? out : Bytes();
}

// Every way a frame can be put on the one before and leave it.
std::vector<GIF_PART> every_disposal(int sw, int sh) {
  const int w = sw / 3, h = sh / 3;
  std::vector<GIF_PART> parts;
  GIF_PART p{0, 0, sw, sh};
  p.transparent = 3;  // the first frame: some of it left see-through
  parts.push_back(p);
  p = GIF_PART{sw / 10, sh / 10, w, h};
  p.disposal = 2;  // restore to background: transparent again
  p.transparent = 4;
  parts.push_back(p);
  p = GIF_PART{sw / 2, sh / 4, w, h};
  p.disposal = 3;  // restore to previous
  p.transparent = 5;
  p.local_table = true;
  parts.push_back(p);
  p = GIF_PART{sw / 3, sh / 2, w, h};
  p.disposal = 1;  // leave it
  p.transparent = 6;
  p.transparent_flag = false;  // the index is named but not in force
  p.interlaced = true;
  parts.push_back(p);
  p = GIF_PART{sw - w, sh - h, w, h};  // no control extension at all
  p.control = false;
  parts.push_back(p);
  p = GIF_PART{sw - w / 2, 0, w, h};  // partly beyond the logical screen
  p.transparent = 7;
  parts.push_back(p);
  return parts;
}

Bytes truncated(Bytes b, size_t keep) {
  b.resize(keep);
  return b;
}

// Where each image of a GIF lies: from its "," to just past the closing
// sub-block of its data.
struct GIF_SPAN {
  size_t start, end;
};

std::vector<GIF_SPAN> gif_spans(const Bytes& b) {
  std::vector<GIF_SPAN> out;
  size_t at = 13;
  if (b.size() > 10 && b[10] & 0x80) at += size_t(3) << ((b[10] & 7) + 1);
  auto skip_sub_blocks = [&] {
    while (at < b.size() && b[at]) at += size_t(b[at]) + 1;
    at++;
  };
  while (at < b.size() && b[at] != ';') {
    if (b[at] == '!') {
      at += 2;
      skip_sub_blocks();
      continue;
    }
    const size_t start = at;
    const uint8_t flags = at + 9 < b.size() ? b[at + 9] : 0;
    at += 10;
    if (flags & 0x80) at += size_t(3) << ((flags & 7) + 1);
    at++;  // the initial code size
    skip_sub_blocks();
    out.push_back({start, at});
  }
  return out;
}

struct GifCase {
  const char* label;
  int sw, sh;
};

class GifAnimations : public ::testing::TestWithParam<GifCase> {
 protected:
  SCRATCH_DIR dir_{"picture"};
};

TEST_P(GifAnimations, ComposeAsImageMagickCoalescesThem) {
  if (!have_tool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const GifCase& c = GetParam();
  const std::vector<GIF_PART> parts = every_disposal(c.sw, c.sh);
  const Bytes gif = gif_animation(c.sw, c.sh, parts);
  ASSERT_FALSE(gif.empty());
  ASSERT_TRUE(write_bytes(dir_ / "anim.gif", gif));
  ASSERT_TRUE(shell(dir_.path, "convert anim.gif -coalesce -background black -alpha remove -alpha off -depth 8 rgb:ref.rgb"));
  const std::vector<Bytes> want = raw_frames(read_bytes(dir_ / "ref.rgb"), c.sw, c.sh);
  ASSERT_EQ(want.size(), parts.size());

  CONVERTED r = convert(dir_.path, {"anim.gif", "OUT"}, "OUT.fli");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.decode_error, "");
  ASSERT_EQ(r.frames.size(), parts.size());
  EXPECT_NE(r.out.find("\n" + std::to_string(parts.size()) + " frames compiled."), std::string::npos);
  for (size_t i = 0; i < parts.size(); i++)
    EXPECT_EQ(difference(placed(want[i], c.sw, c.sh), r.frames[i]), "") << "frame " << i;
}

const GifCase kGifCases[] = {
    {"fits", 150, 90},
    {"reduced", 660, 410},
};

INSTANTIATE_TEST_SUITE_P(Screens, GifAnimations, ::testing::ValuesIn(kGifCases),
                         [](const ::testing::TestParamInfo<GifCase>& i) { return std::string(i.param.label); });

// "Restore to previous" on the first frame: browsers go back to the empty
// screen, transparent, so the next frame stands on black alone (ImageMagick
// keeps the first frame there instead).
TEST(GifAnimations, RestoringTheFirstFrameLeavesTheEmptyScreen) {
  SCRATCH_DIR dir("picture");
  GIF_PART first{0, 0, 40, 30};
  first.disposal = 3;
  GIF_PART second{10, 5, 8, 6};
  second.transparent = 31;  // a colour the pattern of the second part never holds here
  ASSERT_TRUE(write_bytes(dir / "back.gif", gif_animation(40, 30, {first, second})));
  CONVERTED r = convert(dir.path, {"back.gif", "OUT"}, "OUT.fli");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.frames.size(), 2u);
  const PLACEMENT p = place_picture(40, 30);
  int lit = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      const uint8_t* px = &r.frames[1][(size_t(y) * 320 + x) * 3];
      const bool inside = x >= p.x + 10 && x < p.x + 18 && y >= p.y + 5 && y < p.y + 11;
      if (!inside) {
        ASSERT_EQ(px[0] | px[1] | px[2], 0) << x << "," << y;
      }
      lit += inside && (px[0] | px[1] | px[2]);
    }
  EXPECT_GT(lit, 0);
}

// An animation cut short gives the frames that were whole, as they are in
// the whole file; one line says the rest is missing, and the run goes on.
TEST(GifAnimations, CutShortKeepsItsWholeFramesAndSaysTheRestIsMissing) {
  SCRATCH_DIR dir("picture");
  const Bytes gif = gif_animation(60, 40, every_disposal(60, 40));
  const std::vector<GIF_SPAN> spans = gif_spans(gif);
  ASSERT_EQ(spans.size(), 6u);
  ASSERT_TRUE(write_bytes(dir / "WHOLE.GIF", gif));
  CONVERTED whole = convert(dir.path, {"WHOLE.GIF", "WHOLE"}, "WHOLE.fli");
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_EQ(whole.frames.size(), 6u);
  Bytes shown;
  ASSERT_TRUE(write_bytes(dir / "GOOD.PNG", png_file(make_png(40, 30, PNG_COLOR_TYPE_RGB, 8, false, &shown))));
  write_text(dir / "LIST.LST", "CUT.GIF\nGOOD.PNG\n");
  const struct {
    const char* where;
    size_t keep;   // bytes of the file left
    size_t whole;  // frames whole in them
  } cases[] = {
      {"in the second image's data", (spans[1].start + spans[1].end) / 2, 1},
      {"in the fourth image's descriptor", spans[3].start + 4, 3},
      {"in the control extension before the sixth image", spans[4].end + 3, 5},
      {"in the sixth image's data", (spans[5].start + spans[5].end) / 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    ASSERT_TRUE(write_bytes(dir / "CUT.GIF", truncated(gif, c.keep)));
    CONVERTED r = convert(dir.path, {"LIST.LST", "OUT"}, "OUT.fli");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.decode_error, "");
    ASSERT_EQ(r.frames.size(), c.whole + 1);
    for (size_t i = 0; i < c.whole; i++) EXPECT_EQ(difference(whole.frames[i], r.frames[i]), "") << "frame " << i;
    EXPECT_EQ(difference(placed(shown, 40, 30), r.frames[c.whole]), "");
    EXPECT_EQ(r.err, "Picture CUT.GIF is cut short: " + std::to_string(c.whole) + (c.whole == 1 ? " frame" : " frames") +
                         " kept, the rest is missing.\n");
    EXPECT_NE(r.out.find("\n" + std::to_string(c.whole + 1) + " frames compiled."), std::string::npos) << r.out;
  }
}

// Initial LZW code sizes of 10 and 11 bits (giflib writes none, browsers
// and FFmpeg read them) give the picture FFmpeg reads from them; 12 is
// beyond what any decoder reads.
TEST(GifPictures, CodeSizesUpToElevenAreReadAsFfmpegReadsThem) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "FFmpeg is not installed";
  SCRATCH_DIR dir("picture");
  const int w = 160, h = 100;
  Bytes pixels(size_t(w) * h), rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // 64 colours, all distinct at the FLI's 6-bit levels.
      const uint8_t i = uint8_t(((x / 5) * 7 + (y / 4) * 13 + (x * y) % 3) % 64 * 4);
      const size_t at = size_t(y) * w + x;
      pixels[at] = i;
      rgb[at * 3] = i, rgb[at * 3 + 1] = uint8_t(255 - i), rgb[at * 3 + 2] = uint8_t(i * 7);
    }
  Bytes rgb6 = rgb;
  for (auto& v : rgb6) v >>= 2;
  for (int code_size : {8, 10, 11}) {
    SCOPED_TRACE("code size " + std::to_string(code_size));
    const std::string name = "W" + std::to_string(code_size) + ".GIF";
    ASSERT_TRUE(write_bytes(dir / name, gif_with_code_size(w, h, pixels, code_size)));
    ASSERT_TRUE(shell(dir.path, "ffmpeg -v error -y -i " + name + " -frames:v 1 -f rawvideo -pix_fmt rgb24 ref.rgb"));
    ASSERT_TRUE(read_bytes(dir / "ref.rgb") == rgb) << "FFmpeg reads another picture from the file";
    CONVERTED r = convert(dir.path, {name, "OUT"}, "OUT.fli");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.decode_error, "");
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(difference(placed(rgb6, w, h), r.frames[0]), "");
  }
  Bytes twelve = gif_with_code_size(w, h, pixels, 11);
  twelve[gif_spans(twelve)[0].start + 10] = 12;
  ASSERT_TRUE(write_bytes(dir / "W12.GIF", twelve));
  write_text(dir / "LIST.LST", "W12.GIF\nW11.GIF\n");
  CONVERTED r = convert(dir.path, {"LIST.LST", "OUT"}, "OUT.fli");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.err, "Error reading picture W12.GIF: damaged GIF image data (its code size is not valid). Skipping it.\n");
}

// ---------------------------------------------------------------- FFmpeg

// Frames FFmpeg wrote come back from FFmpeg's FLI decoder exactly: their
// colours were chosen among the FLI's 6-bit levels (c << 2 | c >> 4).
TEST(PictureRoundTrip, FramesFfmpegWroteComeBackExactlyThroughFfmpeg) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "FFmpeg is not installed";
  SCRATCH_DIR dir("picture");
  // Eight frames of moving bars in 64 colours of the 6-bit levels.
  std::string list;
  Bytes all;
  for (int f = 0; f < 8; f++) {
    Bytes rgb(64000 * 3);
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) {
        const int k = ((x + f * 9) / 20 + y / 25) % 64;
        const int levels[3] = {k, (k * 5) % 64, 63 - k};
        for (int c = 0; c < 3; c++) rgb[(size_t(y) * 320 + x) * 3 + c] = uint8_t(levels[c] << 2 | levels[c] >> 4);
      }
    all.insert(all.end(), rgb.begin(), rgb.end());
  }
  ASSERT_TRUE(write_bytes(dir / "src.rgb", all));
  ASSERT_TRUE(shell(dir.path, "ffmpeg -v error -f rawvideo -pix_fmt rgb24 -s 320x200 -i src.rgb f%03d.png"));
  for (int f = 1; f <= 8; f++) list += "f00" + std::to_string(f) + ".png\n";
  write_text(dir / "FRAMES.LST", list);

  CONVERTED r = convert(dir.path, {"FRAMES.LST", "OUT.FLI", "5"}, "OUT.FLI");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.decode_error, "");
  ASSERT_EQ(r.frames.size(), 8u);
  ASSERT_TRUE(shell(dir.path, "ffmpeg -v error -i OUT.FLI -f rawvideo -pix_fmt rgb24 back.rgb"));
  const Bytes back = read_bytes(dir / "back.rgb");
  ASSERT_GE(back.size(), all.size());
  for (int f = 0; f < 8; f++) {
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_EQ(std::memcmp(back.data() + size_t(f) * 192000, all.data() + size_t(f) * 192000, 192000), 0);
    // The project's decoder agrees.
    Bytes want(all.begin() + long(f) * 192000, all.begin() + long(f + 1) * 192000);
    for (auto& v : want) v >>= 2;
    EXPECT_EQ(difference(want, r.frames[size_t(f)]), "");
  }
}

// ---------------------------------------------------------------- the palette

// Many colours: smooth gradients with noise over them, in several frames.
Bytes photo_like(int f) {
  Bytes rgb(64000 * 3);
  uint32_t seed = 12345u + uint32_t(f) * 7919u;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      seed = seed * 1103515245u + 12345u;
      const int noise = int((seed >> 16) % 21) - 10;
      const double t = f * 0.7;
      const int r = int(127 + 120 * std::sin(x * 0.021 + t)) + noise;
      const int g = int(127 + 120 * std::sin(y * 0.033 - t + x * 0.005)) - noise;
      const int b = int(127 + 120 * std::cos((x + y) * 0.013 + t * 0.5)) + noise / 2;
      const int v[3] = {r, g, b};
      for (int c = 0; c < 3; c++) rgb[(size_t(y) * 320 + x) * 3 + c] = uint8_t(v[c] < 0 ? 0 : v[c] > 255 ? 255 : v[c]);
    }
  return rgb;
}

Bytes rgb_png(const Bytes& rgb, int w, int h) {
  PNG_MADE s{w, h, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint16_t>(rgb.begin(), rgb.end()), {}, {}};
  return png_file(s);
}

double psnr6(const std::vector<Bytes>& source6, const std::vector<Bytes>& shown6) {
  double sum = 0;
  size_t n = 0;
  for (size_t f = 0; f < source6.size(); f++)
    for (size_t i = 0; i < source6[f].size(); i++, n++) {
      const double d = double(source6[f][i]) - double(shown6[f][i]);
      sum += d * d;
    }
  const double mse = sum / double(n);
  return mse > 0 ? 10 * std::log10(63.0 * 63.0 / mse) : 99;
}

// `count` 320 x 200 frames made by `make`, written as p0.png, p1.png, ...
// and listed in FRAMES.LST; their colours at 6 bits are returned, the names
// one after another (each after a blank) go to `names`.
std::vector<Bytes> write_png_frames(const SCRATCH_DIR& dir, int count, Bytes (*make)(int),
                                    std::string* names = nullptr) {
  std::vector<Bytes> source6;
  std::string list;
  for (int f = 0; f < count; f++) {
    const Bytes rgb = make(f);
    const std::string name = "p" + std::to_string(f) + ".png";
    EXPECT_TRUE(write_bytes(dir / name, rgb_png(rgb, 320, 200))) << name;
    list += name + "\n";
    if (names) *names += " " + name;
    Bytes six = rgb;
    for (auto& v : six) v >>= 2;
    source6.push_back(std::move(six));
  }
  write_text(dir / "FRAMES.LST", list);
  return source6;
}

TEST(PicturePalette, AReducedPaletteIsAtLeastAsCloseAsImageMagicks) {
  if (!have_tool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  SCRATCH_DIR dir("picture");
  std::string names;
  const std::vector<Bytes> source6 = write_png_frames(dir, 6, photo_like, &names);
  CONVERTED r = convert(dir.path, {"FRAMES.LST", "OUT"}, "OUT.fli");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.decode_error, "");
  ASSERT_EQ(r.frames.size(), source6.size());
  EXPECT_NE(r.err.find("Reducing the palette from "), std::string::npos) << r.err;

  ASSERT_TRUE(shell(dir.path, "convert" + names + " -append +dither -colors 256 -depth 8 rgb:im.rgb"));
  const Bytes im = read_bytes(dir / "im.rgb");
  ASSERT_EQ(im.size(), source6.size() * 192000);
  std::vector<Bytes> theirs = raw_frames(im, 320, 200);
  const double ours = psnr6(source6, r.frames), magick = psnr6(source6, theirs);
  std::printf("PSNR over the frames at 6 bits: ours %.2f dB, ImageMagick %.2f dB\n", ours, magick);
  EXPECT_GE(ours, magick);
}

// Pictures of more than 256 colours: every pixel must come out as a
// nearest colour of the palette made (no colour shown is closer to its
// source colour). The palette is known from the frames: every entry the
// mapping may choose shows somewhere.
Bytes flat_blocks(int f) {
  // 640 colours in blocks of 10 x 10 pixels, a few levels apart.
  Bytes rgb(64000 * 3);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      const int k = (y / 10) * 32 + x / 10 + f;
      const uint8_t v[3] = {uint8_t(k % 8 * 36), uint8_t(k / 8 % 8 * 36), uint8_t(k / 64 % 10 * 28)};
      for (int c = 0; c < 3; c++) rgb[(size_t(y) * 320 + x) * 3 + c] = v[c];
    }
  return rgb;
}

TEST(PicturePalette, EveryPixelShowsANearestColourOfTheReducedPalette) {
  for (Bytes (*make)(int) : {photo_like, flat_blocks}) {
    SCRATCH_DIR dir("picture");
    const std::vector<Bytes> source6 = write_png_frames(dir, 2, make);
    CONVERTED r = convert(dir.path, {"FRAMES.LST", "OUT"}, "OUT.fli");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.frames.size(), source6.size());
    ASSERT_NE(r.err.find("Reducing the palette from "), std::string::npos) << r.err;
    std::set<uint32_t> shown_set;
    for (const Bytes& fr : r.frames)
      for (size_t i = 0; i < fr.size(); i += 3) shown_set.insert(uint32_t(fr[i]) << 16 | fr[i + 1] << 8 | fr[i + 2]);
    const std::vector<uint32_t> shown(shown_set.begin(), shown_set.end());
    auto distance = [](uint32_t a, uint32_t b) {
      int d = 0;
      for (int s = 0; s < 24; s += 8) d += (int(a >> s & 255) - int(b >> s & 255)) * (int(a >> s & 255) - int(b >> s & 255));
      return d;
    };
    std::map<uint32_t, uint32_t> mapped;  // source colour -> shown colour
    for (size_t f = 0; f < source6.size(); f++)
      for (size_t i = 0; i < source6[f].size(); i += 3) {
        const uint32_t src = uint32_t(source6[f][i]) << 16 | source6[f][i + 1] << 8 | source6[f][i + 2];
        const uint32_t out = uint32_t(r.frames[f][i]) << 16 | r.frames[f][i + 1] << 8 | r.frames[f][i + 2];
        auto [at, added] = mapped.emplace(src, out);
        ASSERT_EQ(at->second, out) << "one source colour shown two ways";
        if (!added) continue;
        const int d = distance(src, out);
        for (uint32_t c : shown) ASSERT_LE(d, distance(src, c)) << std::hex << src << " shown as " << out << " not " << c;
      }
  }
}

// A replay file of three colours (black, 63 10 20 and 5 40 60): a rectangle
// in colour 1 (screen rows 49 to 179, columns 20 to 200), a triangle in
// colour 2.
bool write_shapes(const fs::path& path) {
  Bytes rnd = rnd_header(false);
  rnd_put_cmap(rnd, {0, 0, 0, 63, 10, 20, 5, 40, 60});
  rnd_put_poly(rnd, 1, {{20, 20}, {200, 20}, {200, 150}, {20, 150}});
  rnd_put_poly(rnd, 2, {{150, 100}, {300, 100}, {300, 190}});
  return rnd_write_file(path.string(), rnd);
}

// A list of slides, replay files and pictures: the slides keep their
// built-in map, and the replay frames' colours and the pictures' (fewer
// than 256 together) all come out exactly.
TEST(PictureLists, MixWithSlidesAndReplayFiles) {
  SCRATCH_DIR dir("picture");
  SLIDE_OUT s;
  slide_begin(&s, 2, false, 320, 200, SLIDE_FRAME_ASPECT);
  slide_color(&s, 2);
  slide_vector(&s, 10, 10, 300, 180);
  slide_end(&s);
  ASSERT_TRUE(slide_write_file((dir / "LINE.SLD").string(), s.bytes));
  ASSERT_TRUE(write_shapes(dir / "SHAPES.RND"));
  Bytes shown_a;
  ASSERT_TRUE(write_bytes(dir / "a.png", png_file(make_png(120, 80, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, &shown_a))));
  ASSERT_TRUE(write_bytes(dir / "b.gif", gif_animation(90, 60, {GIF_PART{0, 0, 90, 60}})));
  write_text(dir / "MIX.LST", "LINE.SLD\na.png\nSHAPES.RND\nb.gif\nmissing.png\nLINE\n");

  CONVERTED r = convert(dir.path, {"MIX.LST", "MIX"}, "MIX.fli");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.decode_error, "");
  ASSERT_EQ(r.frames.size(), 5u);
  EXPECT_NE(r.out.find(">>[MISSING] File not found, skipping..."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Processing file A.PNG...\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Processing file B.GIF...\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n5 frames compiled."), std::string::npos) << r.out;
  EXPECT_EQ(difference(placed(shown_a, 120, 80), r.frames[1]), "");
  // The slide's line in colour 2 of the built-in map (yellow), twice.
  const uint8_t yellow[3] = {63, 63, 0};
  for (size_t f : {size_t(0), size_t(4)}) {
    bool found = false;
    for (size_t i = 0; i < 64000 && !found; i++) found = std::memcmp(&r.frames[f][i * 3], yellow, 3) == 0;
    EXPECT_TRUE(found) << "frame " << f;
  }
  // The replay frame's rectangle in its own colour, exactly.
  const uint8_t* inside = &r.frames[2][(size_t(200 - 1 - 100) * 320 + 100) * 3];
  EXPECT_EQ(inside[0], 63);
  EXPECT_EQ(inside[1], 10);
  EXPECT_EQ(inside[2], 20);
  // The GIF's first pixel (colour 0 of its table: 0, 255, 0) at the corner
  // of its place.
  PLACEMENT p = place_picture(90, 60);
  const uint8_t* corner = &r.frames[3][(size_t(p.y) * 320 + size_t(p.x)) * 3];
  EXPECT_EQ(corner[0], 0);
  EXPECT_EQ(corner[1], 63);
  EXPECT_EQ(corner[2], 0);
}

// Pictures of other sizes one after another, a large one after a small one
// and back: each frame shows its own picture with black all around it,
// nothing of the frame before.
TEST(PictureLists, EachPictureShowsBlackAroundItWhateverCameBefore) {
  SCRATCH_DIR dir("picture");
  Bytes big, small;
  ASSERT_TRUE(write_bytes(dir / "big.png", png_file(make_png(400, 300, PNG_COLOR_TYPE_RGB, 8, false, &big))));
  ASSERT_TRUE(write_bytes(dir / "small.png", png_file(make_png(20, 10, PNG_COLOR_TYPE_PALETTE, 8, false, &small))));
  ASSERT_TRUE(write_bytes(dir / "anim.gif", gif_animation(60, 40, every_disposal(60, 40))));
  CONVERTED alone = convert(dir.path, {"anim.gif", "ANIM"}, "ANIM.fli");
  ASSERT_EQ(alone.status, 0) << alone.err;
  ASSERT_EQ(alone.frames.size(), 6u);
  write_text(dir / "SIZES.LST", "big.png\nsmall.png\nanim.gif\nsmall.png\nbig.png\nanim.gif\n");

  CONVERTED r = convert(dir.path, {"SIZES.LST", "SIZES"}, "SIZES.fli");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.decode_error, "");
  ASSERT_EQ(r.frames.size(), 16u);
  const Bytes big_shown = placed(big, 400, 300), small_shown = placed(small, 20, 10);
  const struct {
    size_t frame;
    const Bytes* want;
  } kFrames[] = {{0, &big_shown}, {1, &small_shown}, {8, &small_shown}, {9, &big_shown}};
  for (const auto& f : kFrames) EXPECT_EQ(difference(*f.want, r.frames[f.frame]), "") << "frame " << f.frame;
  for (size_t i = 0; i < 6; i++) {
    EXPECT_EQ(difference(alone.frames[i], r.frames[2 + i]), "") << "first animation, frame " << i;
    EXPECT_EQ(difference(alone.frames[i], r.frames[10 + i]), "") << "second animation, frame " << i;
  }
}

// More than 256 colours in a mixed list: the reduction holds the replay
// frames' colours too, so the replay frame keeps its own colours (within a
// level), and the pictures are reduced.
TEST(PictureLists, AReducedPaletteKeepsTheReplayColours) {
  SCRATCH_DIR dir("picture");
  ASSERT_TRUE(write_shapes(dir / "SHAPES.RND"));
  ASSERT_TRUE(write_bytes(dir / "p.png", rgb_png(photo_like(0), 320, 200)));
  write_text(dir / "MIX.LST", "p.png\nSHAPES.RND\n");
  CONVERTED r = convert(dir.path, {"MIX.LST", "MIX"}, "MIX.fli");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.decode_error, "");
  ASSERT_EQ(r.frames.size(), 2u);
  EXPECT_NE(r.err.find("Reducing the palette from "), std::string::npos) << r.err;
  auto near = [](const uint8_t* got, int r6, int g6, int b6) {
    return std::abs(got[0] - r6) <= 1 && std::abs(got[1] - g6) <= 1 && std::abs(got[2] - b6) <= 1;
  };
  EXPECT_TRUE(near(&r.frames[1][(size_t(99) * 320 + 100) * 3], 63, 10, 20));
  EXPECT_TRUE(near(&r.frames[1][(size_t(199 - 120) * 320 + 280) * 3], 5, 40, 60));
}

// ---------------------------------------------------------------- bad input

Bytes with_byte(Bytes b, size_t at, uint8_t v) {
  b[at] = v;
  return b;
}

Bytes be32(uint32_t v) { return Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// The signature and an IHDR claiming w x h, and nothing else.
Bytes png_header_only(uint32_t w, uint32_t h) {
  Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint8_t v : be32(w)) b.push_back(v);
  for (uint8_t v : be32(h)) b.push_back(v);
  for (uint8_t v : {8, 2, 0, 0, 0, 0, 0, 0, 0}) b.push_back(v);  // depth, type, methods, CRC
  return b;
}

Bytes gif_screen(int w, int h) {
  Bytes b{'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0};
  return b;
}

struct BadCase {
  const char* label;
  const char* name;
  Bytes bytes;
  const char* reason;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.label; }

std::vector<BadCase> bad_cases() {
  Bytes shown;
  const Bytes png = png_file(make_png(40, 30, PNG_COLOR_TYPE_RGB, 8, false, &shown));
  const Bytes gif = gif_animation(60, 40, every_disposal(60, 40));
  const Bytes gif_one = gif_animation(60, 40, {GIF_PART{0, 0, 60, 40}});
  // A byte in the middle of the image data chunk.
  size_t idat_middle = 0;
  for (size_t i = 8; i + 8 < png.size(); i++)
    if (std::memcmp(&png[i + 4], "IDAT", 4) == 0) {
      idat_middle = i + 8 + (size_t(png[i + 2]) << 8 | png[i + 3]) / 2;
      break;
    }
  Bytes gif_no_table = gif_screen(10, 10);
  for (int v : {0x2C, 0, 0, 0, 0, 10, 0, 10, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B}) gif_no_table.push_back(uint8_t(v));
  Bytes wide_image = gif_screen(10, 10);
  wide_image[10] = 0x80;  // a global table of 2 colours
  for (int v : {0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0, 0x00, 0x50, 10, 0, 0}) wide_image.push_back(uint8_t(v));
  return {
      {"png_cut_in_its_data", "CUT.PNG", truncated(png, png.size() / 2), "file truncated"},
      {"png_cut_in_its_header", "HEAD.PNG", truncated(png, 20), "file truncated"},
      {"png_damaged_data", "CRC.PNG", with_byte(png, idat_middle, uint8_t(png[idat_middle] ^ 0x55)),
       "damaged PNG data"},
      {"png_huge", "HUGE.PNG", png_header_only(20000, 10), "picture of 20000 x 10 pixels is larger than 16384 x 16384"},
      {"png_no_size", "ZERO.PNG", png_header_only(0, 10), "damaged PNG file (its size is not valid)"},
      {"gif_cut_in_its_only_image", "CUT.GIF", truncated(gif_one, gif_one.size() * 2 / 3), "file truncated"},
      {"gif_cut_in_its_header", "HEAD.GIF", truncated(gif, 8), "file truncated"},
      {"gif_huge_screen", "HUGE.GIF", gif_screen(65535, 65535),
       "logical screen of 65535 x 65535 pixels is larger than 16384 x 16384"},
      {"gif_huge_image", "WIDE.GIF", wide_image, "image of 20480 x 10 pixels is larger than 16384 x 16384"},
      {"gif_no_colour_table", "NOMAP.GIF", gif_no_table, "an image has no colour table"},
      {"gif_no_image", "EMPTY.GIF", [] {
         Bytes b = gif_screen(10, 10);
         b.push_back(';');
         return b;
       }(), "the file holds no image"},
      {"not_a_picture", "TEXT.PNG", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "neither a PNG nor a GIF picture"},
      {"empty", "NOTHING.GIF", Bytes{}, "the file is empty"},
  };
}

class BadPictures : public ::testing::TestWithParam<BadCase> {
 protected:
  SCRATCH_DIR dir_{"picture"};
};

TEST_P(BadPictures, AreReportedAndSkippedAndTheRunGoesOn) {
  const BadCase& c = GetParam();
  Bytes shown;
  ASSERT_TRUE(write_bytes(dir_ / "GOOD.PNG", png_file(make_png(40, 30, PNG_COLOR_TYPE_RGB, 8, false, &shown))));
  ASSERT_TRUE(write_bytes(dir_ / c.name, c.bytes));
  write_text(dir_ / "LIST.LST", std::string("GOOD.PNG\n") + c.name + "\nGOOD.PNG\n");
  CONVERTED r = convert(dir_.path, {"LIST.LST", "OUT"}, "OUT.fli");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.decode_error, "");
  EXPECT_EQ(r.frames.size(), 2u);
  const std::string want = std::string("Error reading picture ") + c.name + ": " + c.reason;
  EXPECT_NE(r.err.find(want), std::string::npos) << r.err;
  // Once, in its place in the second pass.
  EXPECT_EQ(r.err.find(want), r.err.rfind(want));
  EXPECT_NE(r.out.find("\n2 frames compiled."), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Files, BadPictures, ::testing::ValuesIn(bad_cases()),
                         [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.label); });

// When pictures were found but none could be read, the run says so, with
// the last reason, and makes no output (nor says it does); a run whose
// drawings are all missing keeps its own message.
TEST(BadPictures, WhenNoPictureCanBeReadTheRunSaysWhy) {
  SCRATCH_DIR dir("picture");
  ASSERT_TRUE(write_bytes(dir / "HUGE.PNG", png_header_only(16385, 16385)));
  const Bytes gif = gif_animation(60, 40, {GIF_PART{0, 0, 60, 40}});
  ASSERT_TRUE(write_bytes(dir / "CUT.GIF", truncated(gif, gif.size() / 2)));
  write_text(dir / "BAD.LST", "HUGE.PNG\nmissing.png\nCUT.GIF\n");
  write_text(dir / "GONE.LST", "missing.png\ngone.gif\n");
  const std::string huge = "picture of 16385 x 16385 pixels is larger than 16384 x 16384";
  const struct {
    const char* input;
    std::string out, err;
  } cases[] = {
      {"HUGE.PNG", "",
       "Error reading picture HUGE.PNG: " + huge + ". Skipping it.\nNo picture could be read (the last one: " + huge +
           "), nothing to process.\n"},
      {"BAD.LST", ">>[MISSING] File not found, skipping...\n",
       "Error reading picture HUGE.PNG: " + huge +
           ". Skipping it.\nError reading picture CUT.GIF: file truncated. Skipping it.\n"
           "No picture could be read (the last one: file truncated), nothing to process.\n"},
      {"GONE.LST",
       "\nCreating Quillmar Zelvanor file: OUT.FLI\n>>[MISSING] File not found, skipping...\n"
       ">>[GONE] File not found, skipping...\n",
       "Files not found, nothing to process.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    CONVERTED r = convert(dir.path, {c.input, "OUT"}, "OUT.fli");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(dir / "OUT.fli"));
    EXPECT_FALSE(fs::exists(dir / "temp.$$$"));
  }
}

// An animation found damaged after whole frames gives none of them, and
// their colours take no places: the good picture's colours stay exact.
TEST(BadPictures, TheColoursOfARefusedAnimationTakeNoPlaces) {
  SCRATCH_DIR dir("picture");
  Bytes shown;
  ASSERT_TRUE(write_bytes(dir / "GOOD.PNG", png_file(make_png(40, 30, PNG_COLOR_TYPE_RGB, 8, false, &shown))));
  // Two frames of 256 colours (distinct at 6 bits), none of them the good
  // picture's (a green level of 1 at 6 bits), the second's data damaged.
  Bytes gif;
  int err = 0;
  GifFileType* g = EGifOpen(&gif, gif_append, &err);
  GifColorType colours[256];
  for (int i = 0; i < 256; i++) colours[i] = GifColorType{uint8_t((i & 15) * 16 + 8), 4, uint8_t((i >> 4) * 16 + 8)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  bool ok = EGifPutScreenDesc(g, 16, 16, 8, 0, map) == GIF_OK;
  for (int f = 0; f < 2 && ok; f++) {
    ok = EGifPutImageDesc(g, 0, 0, 16, 16, false, nullptr) == GIF_OK;
    for (int y = 0; y < 16 && ok; y++) {
      GifPixelType line[16];
      for (int x = 0; x < 16; x++) line[x] = GifPixelType((y * 16 + x + f * 7) & 0xFF);
      ok = EGifPutLine(g, line, 16) == GIF_OK;
    }
  }
  EGifCloseFile(g, &err);
  GifFreeMapObject(map);
  ASSERT_TRUE(ok);
  const std::vector<GIF_SPAN> spans = gif_spans(gif);
  ASSERT_EQ(spans.size(), 2u);
  gif[spans[1].start + 10] = 12;  // an initial code size no decoder takes
  ASSERT_TRUE(write_bytes(dir / "BAD.GIF", gif));
  write_text(dir / "LIST.LST", "BAD.GIF\nGOOD.PNG\n");
  CONVERTED r = convert(dir.path, {"LIST.LST", "OUT"}, "OUT.fli");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_NE(r.err.find("Error reading picture BAD.GIF: damaged GIF image data"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Reducing the palette"), std::string::npos) << r.err;
  EXPECT_EQ(difference(placed(shown, 40, 30), r.frames[0]), "");
}

// A single picture is a one-line list; a dotted name is a picture by its
// last suffix.
TEST(PictureLists, ASinglePictureOnTheCommandLine) {
  SCRATCH_DIR dir("picture");
  ASSERT_TRUE(write_bytes(dir / "clip.0001.gif", gif_animation(100, 50, every_disposal(100, 50))));
  CONVERTED r = convert(dir.path, {"clip.0001.gif", "LOOP.FLI"}, "LOOP.FLI");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.decode_error, "");
  EXPECT_EQ(r.frames.size(), 6u);
  EXPECT_NE(r.out.find("Processing file CLIP.0001.GIF...\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir / "temp.$$$"));
}

}  // namespace
