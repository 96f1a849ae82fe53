// A script that goes FLI, FLC larger than the screen, GIF larger than the
// screen, FLI on the headless machine: each FLI in mode 13h exactly as it
// plays alone, the FLC and the GIF each in an extended mode of its own
// size, fading in from white and out to white there, in the file's 8-bit
// colours.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/player.h"
#include "tests/support/fli_bytes.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tools/writers/flcwriter.h"

namespace {

// Picture k of the FLI: stripes that move.
Bytes fli_picture(int k) {
  Bytes p(64000);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) p[size_t(y) * 320 + x] = uint8_t(1 + ((x + 7 * k) / 10 + y / 20) % 30);
  return p;
}

void flc_picture(int k, int w, int h, uint8_t* p) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t v = uint8_t(40 + ((x / 16) + (y / 12)) % 50);
      if (y >= k * 40 && y < k * 40 + 30) v = uint8_t(100 + k);
      p[size_t(y) * w + x] = v;
    }
}

struct GIF_PICTURE {
  int w = 800, h = 600;
  Bytes pixels;
  uint8_t rgb[48];  // 16 colours of 8 bits, none a multiple of 4
};

// Written by giflib.
GIF_PICTURE write_gif(const std::string& path) {
  GIF_PICTURE g;
  GifColorType colours[16];
  for (int i = 0; i < 16; i++) {
    colours[i].Red = uint8_t(i * 16 + 1);
    colours[i].Green = uint8_t(255 - i * 16 - 2);
    colours[i].Blue = uint8_t(i * 9 + 3);
    g.rgb[i * 3] = colours[i].Red;
    g.rgb[i * 3 + 1] = colours[i].Green;
    g.rgb[i * 3 + 2] = colours[i].Blue;
  }
  g.pixels.resize(size_t(g.w) * g.h);
  for (int y = 0; y < g.h; y++)
    for (int x = 0; x < g.w; x++) g.pixels[size_t(y) * g.w + x] = uint8_t(((x / 50) + (y / 40) * 3) % 16);
  int err = 0;
  GifFileType* f = EGifOpenFileName(path.c_str(), false, &err);
  EXPECT_NE(f, nullptr);
  if (!f) return g;
  ColorMapObject* map = GifMakeMapObject(16, colours);
  EGifPutScreenDesc(f, g.w, g.h, 4, 0, map);
  EGifPutImageDesc(f, 0, 0, g.w, g.h, false, nullptr);
  for (int y = 0; y < g.h; y++) EGifPutLine(f, g.pixels.data() + size_t(y) * g.w, g.w);
  EGifCloseFile(f, &err);
  GifFreeMapObject(map);
  return g;
}

class BigScript : public ::testing::Test {
 protected:
  SCRATCH_DIR scratch_{"bigscript"};
  uint8_t fli_cmap[768];
  uint8_t flc_cmap[768];

  void SetUp() override {
    for (int i = 0; i < 768; i++) fli_cmap[i] = uint8_t((i * 7 + i / 3) & 63);
    for (int i = 0; i < 768; i++) flc_cmap[i] = uint8_t(i * 53 + 1);
    std::vector<Bytes> pics;
    for (int k = 0; k < 3; k++) pics.push_back(fli_picture(k));
    ASSERT_TRUE(write_bytes(scratch_.path / "A.FLI", pictures_fli(pics, 4, fli_cmap)));
    FlcLayout l;
    l.w = 640;
    l.h = 480;
    l.speed_ms = 50;
    ASSERT_TRUE(write_bytes(scratch_.path / "BIG.FLC",
                            flc_animation(l, 4, {FLCW_BYTE_RUN, FLCW_DELTA_FLC}, flc_picture, flc_cmap)));
  }

  HL_RESULT run(const std::string& script) {
    write_text(scratch_.path / "SHOW.TXT", script);
    HL_SCRIPT s;
    s.max_captures = 400;
    HL_RESULT r;
    EXPECT_TRUE(hl_run(reelvu_main, {"reelvu", "show.txt"}, s, scratch_.path.c_str(), &r));
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
};

// The 13h captures that show one of the FLI's pictures, each new one once,
// in order: its screens, byte for byte, with their DAC.
std::vector<const HL_CAPTURE*> fli_screens(const std::vector<const HL_CAPTURE*>& caps) {
  std::vector<const HL_CAPTURE*> out;
  for (const HL_CAPTURE* c : caps) {
    bool fli = false;
    for (int k = 0; k < 3 && !fli; k++) fli = std::memcmp(c->pixels, fli_picture(k).data(), 64000) == 0;
    if (!fli || c->mode != 0x13) continue;
    if (!out.empty() && std::memcmp(out.back()->pixels, c->pixels, 64000) == 0 &&
        std::memcmp(out.back()->dac, c->dac, 768) == 0)
      continue;
    out.push_back(c);
  }
  return out;
}

// The FLC's colours on the 8-bit DAC: frame 1's exactly, registers 16 to
// 47 (set again by frame 2 in 6-bit levels) either so or widened.
bool flc_colours(const HL_CAPTURE& c, const uint8_t* cmap8) {
  if (c.dac_bits != 8) return false;
  for (int i = 0; i < 768; i++) {
    const uint8_t v6 = uint8_t(cmap8[i] >> 2);
    if (c.dac[i] != cmap8[i] && !(i >= 48 && i < 144 && c.dac[i] == uint8_t((v6 << 2) | (v6 >> 4)))) return false;
  }
  return true;
}

bool white(const HL_CAPTURE& c) {
  const uint8_t top = c.dac_bits == 8 ? 255 : 63;
  return std::all_of(c.dac, c.dac + 768, [top](uint8_t v) { return v == top; });
}

TEST_F(BigScript, EachItemInItsOwnModeAndTheFlisAsTheyPlayAlone) {
  const GIF_PICTURE gif = write_gif((scratch_.path / "BIG.GIF").string());
  const HL_RESULT alone = run("a.fli -l 1\n");
  const HL_RESULT show = run("a.fli -l 1\nbig.flc -l 1 -t fadein fadeout\nbig.gif -p 2 -t fadeout\na.fli -l 1\n");
  std::vector<const HL_CAPTURE*> reference, all;
  for (const HL_CAPTURE& c : alone.captures) reference.push_back(&c);
  for (const HL_CAPTURE& c : show.captures) all.push_back(&c);
  const std::vector<const HL_CAPTURE*> want = fli_screens(reference);
  ASSERT_GE(want.size(), 3u) << alone.captures.size() << " captures; " << alone.out << alone.err;

  // The captures by item: FLI (13h), FLC (640 x 480), GIF (800 x 600), FLI (13h).
  std::vector<std::vector<const HL_CAPTURE*>> parts(1);
  auto kind = [](const HL_CAPTURE* c) { return c->mode == 0x13 ? 0 : c->width; };
  for (size_t i = 0; i < all.size(); i++) {
    if (i > 0 && kind(all[i]) != kind(all[i - 1])) parts.emplace_back();
    parts.back().push_back(all[i]);
  }
  ASSERT_EQ(parts.size(), 4u);
  ASSERT_EQ(kind(parts[1][0]), 640);
  ASSERT_EQ(parts[1][0]->height, 480);
  ASSERT_EQ(kind(parts[2][0]), 800);
  ASSERT_EQ(parts[2][0]->height, 600);
  ASSERT_EQ(kind(parts[3][0]), 0);

  // Both FLIs: the same screens as alone, byte for byte.
  for (int part : {0, 3}) {
    const std::vector<const HL_CAPTURE*> got = fli_screens(parts[size_t(part)]);
    ASSERT_EQ(got.size(), want.size()) << "item " << part + 1;
    for (size_t k = 0; k < got.size(); k++) {
      EXPECT_EQ(std::memcmp(got[k]->pixels, want[k]->pixels, 64000), 0) << "item " << part + 1 << " screen " << k;
      EXPECT_EQ(std::memcmp(got[k]->dac, want[k]->dac, 768), 0) << "item " << part + 1 << " screen " << k;
    }
  }

  // The FLC: in from white, its four frames once in its own colours, out to white.
  {
    std::vector<uint8_t> frame(640 * 480);
    bool in_white = false, out_white = false;
    std::vector<int> seq;
    for (const HL_CAPTURE* c : parts[1]) {
      flc_picture(0, 640, 480, frame.data());
      if (white(*c) && std::memcmp(c->screen(), frame.data(), frame.size()) == 0 && seq.empty()) in_white = true;
      flc_picture(3, 640, 480, frame.data());
      if (white(*c) && std::memcmp(c->screen(), frame.data(), frame.size()) == 0) out_white = true;
      if (!flc_colours(*c, flc_cmap)) continue;
      for (int k = 0; k < 4; k++) {
        flc_picture(k, 640, 480, frame.data());
        if (std::memcmp(c->screen(), frame.data(), frame.size()) == 0 && (seq.empty() || seq.back() != k))
          seq.push_back(k);
      }
    }
    EXPECT_TRUE(in_white);
    EXPECT_TRUE(out_white);
    EXPECT_EQ(seq, (std::vector<int>{0, 1, 2, 3}));
  }

  // The GIF: every pixel at its own size in its 8-bit colours, then out to white.
  {
    bool seen = false, out_white = false;
    for (const HL_CAPTURE* c : parts[2]) {
      const bool pixels = std::memcmp(c->screen(), gif.pixels.data(), gif.pixels.size()) == 0;
      if (pixels && c->dac_bits == 8 && std::memcmp(c->dac, gif.rgb, sizeof gif.rgb) == 0) seen = true;
      if (pixels && white(*c)) out_white = true;
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(out_white);
  }
  EXPECT_NE(show.final_mode, MACH_MODE_EXTENDED);
}

}  // namespace
