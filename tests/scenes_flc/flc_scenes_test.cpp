// reelvu playing FLC files on the headless machine: each way a picture of
// another size is placed on the screen, the speed in milliseconds played
// as ticks, the loop back to frame 1, and stepping, the speed keys and the
// control panel on an FLC loaded as the FILE menu loads one.
//
// What the screen must show is worked out here from the pictures the
// fixture was written from: from the command line and scripts, a picture
// larger than 320 x 200 at its own size, centred in an extended mode of
// max(w, 320) x max(h, 200) with the file's 8-bit colours; otherwise (and
// from the FILE menu) the placement rule as stated: centred when the
// picture fits, else reduced to fit by nearest pixels, keeping its
// proportions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/ui/menu.h"
#include "tests/scenes_player/scene_child.h"
#include "tests/scenes_player/scene_script.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tools/writers/flcwriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum : uint16_t {
  KEY_ESC = 0x011B,
  KEY_ENTER = 0x1C0D,
  KEY_q = 0x1071,
  KEY_y = 0x1579,
  KEY_PLUS = 0x0D2B,
  KEY_PAD_MINUS = 0x4A2D,
  KEY_F1 = 0x3B00,
  KEY_F10 = 0x4400,
  KEY_UP = 0x4800,
  KEY_DOWN = 0x5000,
  KEY_LEFT = 0x4B00,
  KEY_RIGHT = 0x4D00,
};

// Picture k (from 0) of a w x h fixture: a pattern of colours 1 to 200
// with a band of its own that moves down a little each frame, and a frame
// of colour 250 round the edge, so that a picture drawn one pixel off or
// cut short shows.
void fixture_picture(int k, int w, int h, uint8_t* p) {
  const int band = (h / 7 + 1) * k % (h > 2 ? h - 1 : 1);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t v = uint8_t(1 + (x * 3 + y * 5) % 200);
      if (y >= band && y < band + h / 6 + 1) v = uint8_t(201 + (x + k) % 40);
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) v = 250;
      p[size_t(y) * w + x] = v;
    }
}

struct Palette {
  uint8_t v8[768];
  Palette() {
    for (int i = 0; i < 768; i++) v8[i] = uint8_t((i * 37 + i / 3 * 11) & 0xFF);
  }
};
const Palette palette;

// The 320 x 200 screen for a w x h picture, by the rule as stated.
Bytes placed(const Bytes& pic, int w, int h) {
  int sw, sh;
  if (w <= 320 && h <= 200) {
    sw = w, sh = h;
  } else if (320L * h <= 200L * w) {
    sw = 320, sh = std::max(1, int(long(h) * 320 / w));
  } else {
    sw = std::max(1, int(long(w) * 200 / h)), sh = 200;
  }
  const int left = (320 - sw) / 2, top = (200 - sh) / 2;
  Bytes s(64000, 0);
  for (int y = 0; y < sh; y++)
    for (int x = 0; x < sw; x++)
      s[size_t(top + y) * 320 + size_t(left + x)] = pic[size_t(long(y) * h / sh) * w + size_t(long(x) * w / sw)];
  return s;
}

// The extended mode's video memory for a picture larger than 320 x 200:
// the picture at its own size, centred on colour 0.
Bytes own_size(const Bytes& pic, int w, int h) {
  const int mw = std::max(w, 320), mh = std::max(h, 200);
  Bytes s(size_t(mw) * mh, 0);
  const int left = (mw - w) / 2, top = (mh - h) / 2;
  for (int y = 0; y < h; y++) std::memcpy(&s[size_t(top + y) * mw + size_t(left)], &pic[size_t(y) * w], size_t(w));
  return s;
}

// The screens of the command line and scripts (own_size true) or of the
// FILE menu.
std::vector<Bytes> expected_screens(int w, int h, int frames, bool own = true) {
  std::vector<Bytes> out;
  Bytes pic(size_t(w) * h);
  for (int k = 0; k < frames; k++) {
    fixture_picture(k, w, h, pic.data());
    out.push_back(own && (w > 320 || h > 200) ? own_size(pic, w, h) : placed(pic, w, h));
  }
  return out;
}

// The capture's pixels are these (of the same size).
bool same_pixels(const HL_CAPTURE& c, const Bytes& screen) {
  const size_t n = size_t(c.width) * size_t(c.height);
  return n == screen.size() && std::memcmp(c.screen(), screen.data(), n) == 0;
}

// Every DAC register white, at the DAC's width.
bool all_white(const HL_CAPTURE& c) {
  const uint8_t top = c.dac_bits == 8 ? 255 : 63;
  return std::all_of(c.dac, c.dac + 768, [top](uint8_t v) { return v == top; });
}

Bytes fixture_file(int w, int h, int frames, uint32_t ms, bool ring) {
  FlcLayout l;
  l.w = w;
  l.h = h;
  l.speed_ms = ms;
  l.ring = ring;
  return flc_animation(l, frames, {FLCW_BYTE_RUN, FLCW_DELTA_FLC, FLCW_DELTA_FLI, FLCW_COPY}, fixture_picture,
                       palette.v8);
}

// The capture shows the screen in the file's colours: on a 6-bit DAC their
// upper six bits; on an 8-bit one the 8-bit levels of frame 1 exactly, and
// registers 16 to 47, which frame 2 sets again in 6-bit levels, either so
// or as those levels widened, (v << 2) | (v >> 4).
bool shows(const HL_CAPTURE& c, const Bytes& screen) {
  if (!same_pixels(c, screen)) return false;
  for (int i = 0; i < 768; i++) {
    const uint8_t v8 = palette.v8[i], v6 = uint8_t(v8 >> 2);
    if (c.dac_bits != 8) {
      if (c.dac[i] != v6) return false;
    } else if (c.dac[i] != v8 && !(i >= 16 * 3 && i < 48 * 3 && c.dac[i] == uint8_t((v6 << 2) | (v6 >> 4)))) {
      return false;
    }
  }
  return true;
}

// ---- From the command line: placement, speed, loop ----

struct PlayCase {
  const char* name;
  int w, h;
  uint32_t ms;
  int ticks;  // the speed the file plays at
  bool ring;
};
void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class FlcPlays : public ::testing::TestWithParam<PlayCase> {
 protected:
  SCRATCH_DIR scratch_{"flcplay"};
};

TEST_P(FlcPlays, PlacedByTheRuleAtTheirSpeedRoundAndRound) {
  const PlayCase& c = GetParam();
  const int frames = 4;
  ASSERT_TRUE(write_bytes(scratch_.path / "ANIM.FLC", fixture_file(c.w, c.h, frames, c.ms, c.ring)));
  const std::vector<Bytes> want = expected_screens(c.w, c.h, frames);
  HL_SCRIPT s;
  // Three rounds and a bit, then a key ends the show.
  const uint32_t stop = uint32_t(std::max(c.ticks, 1) * frames * 3 + c.ticks / 2 + 3);
  hl_key(&s, hl_tick(stop), KEY_ESC);
  HL_RESULT r;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu", "anim.flc"}, s, scratch_.path.c_str(), &r));
  EXPECT_EQ(r.status, 0);
  // Each new picture on the screen, by frame, with the tick it came at.
  std::vector<int> seq;
  std::vector<uint32_t> at;
  int last = -2;
  for (const HL_CAPTURE& cap : r.captures) {
    int which = -1;
    for (int k = 0; k < frames && which < 0; k++)
      if (shows(cap, want[size_t(k)])) which = k;
    if (which != last && which >= 0) {
      seq.push_back(which);
      at.push_back(cap.ticks);
    }
    last = which;
  }
  ASSERT_GE(seq.size(), size_t(2 * frames + 1)) << "captures " << r.captures.size();
  for (size_t i = 0; i < seq.size(); i++) EXPECT_EQ(seq[i], int(i % frames)) << "picture " << i;
  if (c.ticks > 0) {
    // Frame 1 of the second round and of the third: one round apart.
    EXPECT_EQ(at[size_t(2 * frames)] - at[size_t(frames)], uint32_t(frames * c.ticks));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FlcPlays,
    ::testing::Values(PlayCase{"screen_100ms_is_7_ticks", 320, 200, 100, 7, true},
                      PlayCase{"fits_centred_50ms_is_4_ticks", 128, 96, 50, 4, true},
                      PlayCase{"odd_sides_centred_no_ring", 17, 9, 71, 5, false},
                      PlayCase{"vga_at_its_own_size", 640, 480, 30, 2, false},
                      PlayCase{"wider_at_its_own_size", 700, 300, 1000, 70, true},
                      PlayCase{"speed_0_a_frame_each_retrace", 640, 400, 0, 0, true},
                      PlayCase{"taller_than_200_narrower_than_320", 200, 240, 50, 4, true}));

TEST(FlcSpeeds, ASpeedBeyondTheTickRangeIsCapped) {
  // Nine hours a frame: 32767 ticks, the longest wait a header can ask.
  SCRATCH_DIR scratch("flcslow");
  ASSERT_TRUE(write_bytes(scratch.path / "SLOW.FLC", fixture_file(32, 20, 2, 9u * 3600 * 1000, true)));
  const std::vector<Bytes> want = expected_screens(32, 20, 2);
  HL_SCRIPT s;
  hl_key(&s, hl_tick(32767 + 100), KEY_ESC);
  HL_RESULT r;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu", "slow.flc"}, s, scratch.path.c_str(), &r));
  // Frame 2 follows frame 1 at once (a show waits after each frame it
  // puts up); the ring frame, frame 1's picture again, comes a frame's
  // time after the show began.
  uint32_t second = 0, ring = 0;
  for (const HL_CAPTURE& cap : r.captures) {
    if (!second && shows(cap, want[1])) second = cap.ticks;
    if (second && !ring && shows(cap, want[0])) ring = cap.ticks;
  }
  ASSERT_NE(second, 0u);
  EXPECT_GE(ring, 32767u);
  EXPECT_LE(ring, 32767u + 2);
}

TEST(FlcScripts, AScriptPlaysAnFlcOnceWithItsFades) {
  SCRATCH_DIR scratch("flcscript");
  ASSERT_TRUE(write_bytes(scratch.path / "ANIM.FLC", fixture_file(700, 300, 4, 50, true)));
  write_text(scratch.path / "SHOW.TXT", "anim.flc -t fadein fadeout -l 1\n");
  const std::vector<Bytes> want = expected_screens(700, 300, 4);
  HL_RESULT r;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu", "SHOW.TXT"}, HL_SCRIPT{}, scratch.path.c_str(), &r));
  EXPECT_EQ(r.status, 0);
  // Frame 1 comes up in white, then its colours; the frames once, without
  // the ring frame; and out to white on the last.
  bool first_in_white = false, last_in_white = false;
  std::vector<int> seq;
  int last = -2;
  for (const HL_CAPTURE& cap : r.captures) {
    const bool is_white = all_white(cap);
    if (is_white && same_pixels(cap, want[0]) && seq.empty()) first_in_white = true;
    if (is_white && same_pixels(cap, want[3])) last_in_white = true;
    int which = -1;
    for (int k = 0; k < 4 && which < 0; k++)
      if (shows(cap, want[size_t(k)])) which = k;
    if (which != last && which >= 0) seq.push_back(which);
    last = which;
  }
  ASSERT_TRUE(r.have_final);
  if (all_white(r.final_frame) && same_pixels(r.final_frame, want[3])) last_in_white = true;
  EXPECT_TRUE(first_in_white);
  EXPECT_TRUE(last_in_white);
  EXPECT_EQ(seq, (std::vector<int>{0, 1, 2, 3}));
}

// ---- Loaded as the FILE menu loads one: stepping, speed keys, panel ----

struct Child {
  std::string name;
  std::vector<Bytes> want;
  int waits = 0;
};
Child& child() {
  static Child c;
  return c;
}

// At each wait of the main loop: the frame and speed on a line, and the
// screen under the interface checked against the frame's picture.
void child_look() {
  Child& c = child();
  if (c.waits == 0) {
    interface_off();
    load_animation(c.name.c_str());
    interface_on();
  }
  c.waits++;
  std::printf("wait %d frame %d speed %d\n", c.waits, frame_number, fli_header.speed);
  interface_off();
  if (frame_number >= 1 && size_t(frame_number) <= c.want.size() &&
      std::memcmp(display_form.p, c.want[size_t(frame_number - 1)].data(), 64000) != 0)
    std::printf("BAD picture at wait %d\n", c.waits);
  for (int i = 0; i < 768; i++)
    if (mach_dac()[i] != palette.v8[i] >> 2) {
      std::printf("BAD colour %d at wait %d\n", i / 3, c.waits);
      break;
    }
  interface_on();
}

// argv: program name width height frames
int child_entry(int argc, char** argv) {
  if (argc < 5) return 2;
  Child& c = child();
  c.name = argv[1];
  c.want = expected_screens(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), false);
  player_loop_wait_hook = child_look;
  char* args[] = {argv[0], nullptr};
  return reelvu_main(1, args);
}

class FlcInteractive : public ::testing::Test {
 protected:
  // The waits' frame numbers and speeds, for a 640 x 480 file of 5 frames
  // at 100 ms (7 ticks).
  void run(const Script& k, bool ring, std::vector<int>* frames, std::vector<int>* speeds) {
    ASSERT_TRUE(write_bytes(scratch_.path / "BIG.FLC", fixture_file(640, 480, 5, 100, ring)));
    HL_RESULT r;
    ASSERT_TRUE(hl_run(child_entry, {"reelvu", "big.flc", "640", "480", "5"}, k.s, scratch_.path.c_str(), &r));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(lines_with(r.out, "BAD").empty()) << r.out;
    for (const std::string& l : lines_with(r.out, "wait ")) {
      int n, f, s;
      if (std::sscanf(l.c_str(), "wait %d frame %d speed %d", &n, &f, &s) == 3) {
        frames->push_back(f);
        speeds->push_back(s);
      }
    }
  }
  SCRATCH_DIR scratch_{"flcpanel"};
};

TEST_F(FlcInteractive, CursorKeysStepAndWrapAtBothEnds) {
  for (bool ring : {true, false}) {
    Script k;
    for (int i = 0; i < 5; i++) k.key(KEY_RIGHT);
    k.key(KEY_LEFT).key(KEY_LEFT).key(KEY_UP).key(KEY_DOWN).key(KEY_LEFT).quit();
    std::vector<int> frames, speeds;
    run(k, ring, &frames, &speeds);
    // 1 to 5, round to 1, back to 5 and 4, first, last, back.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 1, 5, 4, 1, 5, 4})) << (ring ? "ring" : "no ring");
  }
}

TEST_F(FlcInteractive, ControlPanelArrowsStepAndWrapPastTheEnds) {
  Script k;
  k.key(KEY_DOWN);
  k.move(120, 190).click();  // right arrow on the last frame: the first
  k.move(15, 190).click();   // left arrow on the first: the last
  k.click();                 // and one back
  k.quit();
  std::vector<int> frames, speeds;
  run(k, false, &frames, &speeds);
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  EXPECT_EQ(frames, (std::vector<int>{1, 5, 1, 5, 4}));
}

TEST_F(FlcInteractive, SpeedKeysWorkOnTheTicksAndF10GivesThemBack) {
  Script k;
  k.key(KEY_PLUS).key(KEY_PLUS).key(KEY_F1).key(KEY_PAD_MINUS).key(KEY_F10).quit();
  std::vector<int> frames, speeds;
  run(k, true, &frames, &speeds);
  EXPECT_EQ(speeds, (std::vector<int>{7, 8, 9, 0, 0, 7}));
}

TEST_F(FlcInteractive, PlayingFromThePanelGoesRoundUntilEsc) {
  Script k;
  k.key(KEY_ENTER);
  k.key(KEY_ESC, 2000);
  k.quit();
  std::vector<int> frames, speeds;
  run(k, false, &frames, &speeds);
  // Two seconds at 7 ticks a frame is about 20 frames: round the five
  // several times, back at the loop with a frame of the file.
  ASSERT_GE(frames.size(), 2u);
  EXPECT_GE(frames[1], 1);
  EXPECT_LE(frames[1], 5);
}

}  // namespace

namespace {

// V on the interactive screen plays the loaded file at its own size until
// Esc; the screen then comes back as it was, the frame stepped to still
// there, and stepping goes on from it.
TEST_F(FlcInteractive, VPlaysTheFileAtItsOwnSizeAndTheScreenComesBackAsItWas) {
  ASSERT_TRUE(write_bytes(scratch_.path / "BIG.FLC", fixture_file(640, 480, 5, 100, true)));
  Script k;
  k.key(KEY_RIGHT).key(0x2F76);  // v
  k.key(KEY_ESC, 2000).key(KEY_RIGHT).quit();
  HL_RESULT r;
  ASSERT_TRUE(hl_run(child_entry, {"reelvu", "big.flc", "640", "480", "5"}, k.s, scratch_.path.c_str(), &r));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(lines_with(r.out, "BAD").empty()) << r.out;
  std::vector<int> frames;
  for (const std::string& l : lines_with(r.out, "wait ")) {
    int n, f, s;
    if (std::sscanf(l.c_str(), "wait %d frame %d speed %d", &n, &f, &s) == 3) frames.push_back(f);
  }
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3}));
  // Meanwhile the frames at their own size, round and round.
  const std::vector<Bytes> own = expected_screens(640, 480, 5);
  std::vector<int> seq;
  for (const HL_CAPTURE& cap : r.captures)
    for (int f = 0; f < 5; f++)
      if (shows(cap, own[size_t(f)]) && (seq.empty() || seq.back() != f)) seq.push_back(f);
  ASSERT_GE(seq.size(), 6u);
  for (size_t i = 0; i < seq.size(); i++) EXPECT_EQ(seq[i], int(i % 5)) << "picture " << i;
}

}  // namespace
