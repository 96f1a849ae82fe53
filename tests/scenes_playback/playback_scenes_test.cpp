// The player's timed play driven through the headless machine: scripted
// keys, shift states and buttons at given ticks; each shown frame read back
// from the captures with the clock tick at which it was on the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/vga.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/ui/alerts.h"
#include "tests/support/fli_bytes.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace {

enum : uint16_t {
  ESC = 0x011B,
  BACKSPACE = 0x0E08,
  F4 = 0x3E00,
  F10 = 0x4400,
  KEY_X = 0x2D78,
  CTRL_A = 0x1E01,
  CTRL_B = 0x3002,
  CTRL_FLAG = 4,
};

// The pixel that tells the frames apart (away from the pointer at 0, 0).
const int PROBE = 190 * 320 + 300;

// An animation whose frame k fills the screen with colour values[k], all
// frames with one palette, and the ring frame back to the first.
void write_fli(const std::string& path, int speed, const std::vector<uint8_t>& values,
               const uint8_t* palette) {
  ASSERT_TRUE(write_bytes(path, solid_fli(values, speed, palette)));
}

const uint8_t* test_palette() {
  static uint8_t p[768];
  for (int i = 0; i < 768; i++) p[i] = uint8_t((i * 13 + i / 3) % 64);
  return p;
}

// Start-up as the player does it, then one timed item:
// argv = program, name, speed, pause, loops, transition in, transition out.
int timed_item(int argc, char** argv) {
  if (argc < 7) return 2;
  display_form.p = mach_video_memory();
  display_form.cmap = startup_palette;
  if (!init_system()) return 3;
  lib_alerts = {alert_out_of_memory, alert_cant_find, alert_truncated,
                alert_not_fli,       alert_bad_frame, alert_mangled};
  back_form.p = static_cast<uint8_t*>(askmem(64000));
  play_file(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
            std::atoi(argv[5]), std::atoi(argv[6]), 0);
  restore_system();
  return 0;
}

struct Shown {
  uint8_t value;
  uint32_t ticks;
  Bytes dac;
};

// The frames as they came onto the screen: a capture whose probe pixel
// differs from the one before.
std::vector<Shown> frames_shown(const HL_RESULT& r) {
  std::vector<Shown> out;
  for (const HL_CAPTURE& c : r.captures) {
    uint8_t v = c.pixels[PROBE];
    if (v == 0) continue;  // the empty screen before the first frame
    if (out.empty() || out.back().value != v) out.push_back({v, c.ticks, {}});
  }
  // What was on the screen when the program ended (the last frame of a
  // show that ends at once is never waited on).
  if (r.have_final) {
    uint8_t v = r.final_frame.pixels[PROBE];
    if (v != 0 && (out.empty() || out.back().value != v)) out.push_back({v, r.final_frame.ticks, {}});
  }
  return out;
}

std::vector<int> values_of(const std::vector<Shown>& s) {
  std::vector<int> v;
  for (auto& x : s) v.push_back(x.value);
  return v;
}

class PlaybackScenes : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = scratch_.path; }

  // Runs one timed item of MOVIE.FLI (three frames, file speed 5 unless
  // written otherwise) with the script of events.
  HL_RESULT run_item(const HL_SCRIPT& script, int speed, int loops, int tin = TRANS_CUT,
                     int tout = TRANS_CUT, int pause = 0) {
    HL_RESULT r;
    std::vector<std::string> argv = {"reelvu",          "MOVIE.FLI",         std::to_string(speed),
                                     std::to_string(pause), std::to_string(loops),
                                     std::to_string(tin),   std::to_string(tout)};
    EXPECT_TRUE(hl_run(timed_item, argv, script, dir_.c_str(), &r));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.timed_out);
    return r;
  }
  void movie(int speed, std::vector<uint8_t> values = {1, 2, 3}) {
    write_fli((dir_ / "MOVIE.FLI").string(), speed, values, test_palette());
  }
  SCRATCH_DIR scratch_{"scenes_playback"};
  std::filesystem::path dir_;
};

// Frames start at a retrace (70.086 Hz) while the clock ticks at 70.34 Hz,
// so a frame due at a tick comes within the tick after it.
const int SLACK = 2;

void expect_gap(const Shown& a, const Shown& b, int lo, int hi) {
  int gap = int(b.ticks - a.ticks);
  EXPECT_GE(gap, lo) << "between frames at ticks " << a.ticks << " and " << b.ticks;
  EXPECT_LE(gap, hi) << "between frames at ticks " << a.ticks << " and " << b.ticks;
}

struct LoopCase {
  const char* name;
  int speed;  // -1: the file's own, 5
  int loops;
  std::vector<int> shown;
  int gap;  // ticks between frames after the second
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class LoopScenes : public PlaybackScenes, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopScenes, ShowFramesOnSchedule) {
  const LoopCase& c = GetParam();
  movie(5);
  HL_RESULT r = run_item(HL_SCRIPT{}, c.speed, c.loops);
  std::vector<Shown> s = frames_shown(r);
  EXPECT_EQ(values_of(s), c.shown);
  ASSERT_TRUE(r.have_final);
  EXPECT_EQ(r.final_frame.pixels[PROBE], c.shown.back());
  // Frame 2 follows frame 1 at once; the first wait comes after it.
  if (s.size() >= 2) expect_gap(s[0], s[1], 0, SLACK);
  // The schedule starts before frame 1, whose retrace waits it includes.
  if (s.size() >= 3) expect_gap(s[1], s[2], c.gap - 3, c.gap + SLACK);
  for (size_t i = 3; i < s.size(); i++) expect_gap(s[i - 1], s[i], c.gap - SLACK, c.gap + SLACK);
}

INSTANTIATE_TEST_SUITE_P(
    Timed, LoopScenes,
    ::testing::Values(LoopCase{"TwoLoopsPassThroughTheRingFrame", -1, 2, {1, 2, 3, 1, 2, 3}, 5},
                      LoopCase{"NoLoopsShowFrameOneOnly", -1, 0, {1}, 5},
                      LoopCase{"OneLoopEndsOnTheLastFrame", -1, 1, {1, 2, 3}, 5},
                      LoopCase{"SpeedZeroWaitsOnlyForTheRetrace", 0, 2, {1, 2, 3, 1, 2, 3}, 0},
                      LoopCase{"ScriptSpeedOverridesTheFile", 12, 1, {1, 2, 3}, 12}),
    [](const ::testing::TestParamInfo<LoopCase>& i) { return std::string(i.param.name); });

TEST_F(PlaybackScenes, F10RestoresTheFileSpeedAfterAnOverride) {
  movie(5);
  HL_SCRIPT s;
  hl_key(&s, hl_tick(200), F10);
  hl_key(&s, hl_tick(300), ESC);
  std::vector<Shown> f = frames_shown(run_item(s, 20, 999));
  size_t i = 3;
  for (; i < f.size() && f[i].ticks <= 200; i++) expect_gap(f[i - 1], f[i], 20 - SLACK, 20 + SLACK);
  EXPECT_GE(i, 8u);
  // The key cut the wait short; from the next frame on the file's speed.
  for (i += 1; i < f.size(); i++) expect_gap(f[i - 1], f[i], 5 - SLACK, 5 + SLACK);
  EXPECT_LE(f.back().ticks, 306u);
  EXPECT_GE(f.back().ticks, 294u);
}

// At speed 0 the schedule never moves; when the speed is raised, the frames
// that are behind it come without waiting until the show has caught up.
TEST_F(PlaybackScenes, LateFramesAreShownWithoutWaiting) {
  movie(5);
  HL_SCRIPT s;
  hl_key(&s, hl_tick(150), F4);  // speed 9
  hl_key(&s, hl_tick(600), ESC);
  std::vector<Shown> f = frames_shown(run_item(s, 0, 999));
  ASSERT_GE(f.size(), 20u);
  uint32_t start = f[0].ticks;
  size_t after = 0, quick = 0;
  for (size_t i = 1; i < f.size(); i++) {
    if (f[i].ticks <= 151) {
      expect_gap(f[i - 1], f[i], 0, SLACK);
      continue;
    }
    after++;
    if (f[i].ticks - f[i - 1].ticks <= uint32_t(SLACK)) quick++;
  }
  // The schedule runs on from the start: about (600 - start) / 9 frames
  // after the key, the first of them at once.
  int want = int(600 - start) / 9;
  EXPECT_NEAR(double(after), double(want), 2.0);
  EXPECT_GE(quick, size_t(int(150 - start) / 9 - 2));
}

TEST_F(PlaybackScenes, CtrlLetterLocksUntilTheSameLetter) {
  movie(5);
  HL_SCRIPT s;
  auto ctrl_key = [&](uint32_t tick, uint16_t key) {
    hl_shift(&s, hl_tick(tick), CTRL_FLAG);
    hl_key(&s, hl_tick(tick), key);
    hl_shift(&s, hl_tick(tick + 2), 0);
  };
  ctrl_key(50, CTRL_A);
  hl_key(&s, hl_tick(100), ESC);     // locked: no stop
  hl_buttons(&s, hl_tick(120), 2);   // nor the right button
  hl_buttons(&s, hl_tick(125), 0);
  hl_key(&s, hl_tick(130), KEY_X);
  ctrl_key(150, CTRL_B);             // another letter does not unlock
  hl_key(&s, hl_tick(200), ESC);
  ctrl_key(250, CTRL_A);             // the same one does
  hl_key(&s, hl_tick(300), ESC);
  std::vector<Shown> f = frames_shown(run_item(s, -1, 999));
  ASSERT_FALSE(f.empty());
  EXPECT_GE(f.back().ticks, 295u);
  EXPECT_LE(f.back().ticks, 306u);
  for (size_t i = 2; i < f.size(); i++) expect_gap(f[i - 1], f[i], 0, 6);
}

TEST_F(PlaybackScenes, BackspacePausesUntilAKeyThenPlaysOnWithoutCatchingUp) {
  movie(5);
  HL_SCRIPT s;
  hl_key(&s, hl_tick(100), BACKSPACE);
  hl_key(&s, hl_tick(200), KEY_X);  // ends the pause, and only that
  hl_key(&s, hl_tick(300), ESC);
  std::vector<Shown> f = frames_shown(run_item(s, -1, 999));
  size_t resumed = 0;
  for (size_t i = 1; i < f.size(); i++) {
    EXPECT_FALSE(f[i].ticks > 101 && f[i].ticks < 200) << "a frame during the pause";
    if (f[i - 1].ticks <= 101 && f[i].ticks >= 200) resumed = i;
  }
  ASSERT_GT(resumed, 0u);
  // The frame that was due comes at once; the ones after it at the speed.
  expect_gap(Shown{0, 200, {}}, f[resumed], 0, SLACK);
  for (size_t i = resumed + 1; i < f.size(); i++) expect_gap(f[i - 1], f[i], 5 - SLACK, 5 + SLACK);
  EXPECT_GE(f.back().ticks, 295u);
}

// A key that play takes (here F10, which keeps the file's speed of 35)
// ends the wait for the frame at once; the next frame is then due a whole
// frame time after the key, not at the old schedule, so play neither
// stalls nor catches up.
TEST_F(PlaybackScenes, AHandledKeyStartsTheScheduleAfresh) {
  movie(35, {1, 2, 3, 4, 5, 6});
  std::vector<Shown> plain = frames_shown(run_item(HL_SCRIPT{}, -1, 1));
  ASSERT_EQ(values_of(plain), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  for (size_t i = 2; i < plain.size(); i++) expect_gap(plain[i - 1], plain[i], 35 - SLACK, 35 + SLACK);

  const uint32_t key = plain[1].ticks + 10;  // frame 2 is on the screen
  HL_SCRIPT s;
  hl_key(&s, hl_tick(key), F10);
  std::vector<Shown> f = frames_shown(run_item(s, -1, 1));
  ASSERT_EQ(values_of(f), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  expect_gap(Shown{0, key, {}}, f[2], 0, SLACK);  // frame 3 comes with the key
  for (size_t i = 3; i < f.size(); i++) expect_gap(f[i - 1], f[i], 35 - SLACK, 35 + SLACK);
}

TEST_F(PlaybackScenes, RightButtonStopsTheShow) {
  movie(5);
  HL_SCRIPT s;
  hl_buttons(&s, hl_tick(100), 2);
  std::vector<Shown> f = frames_shown(run_item(s, -1, 999));
  ASSERT_FALSE(f.empty());
  EXPECT_GE(f.back().ticks, 95u);
  EXPECT_LE(f.back().ticks, 101u);
}

TEST_F(PlaybackScenes, OtherKeyStopsTheItem) {
  movie(5);
  HL_SCRIPT s;
  hl_key(&s, hl_tick(100), KEY_X);
  std::vector<Shown> f = frames_shown(run_item(s, -1, 999));
  ASSERT_FALSE(f.empty());
  EXPECT_LE(f.back().ticks, 101u);
}

// Fade in from white and out to white, ten steps each, on the DAC as it
// was captured.
TEST_F(PlaybackScenes, FadesGoThroughWhiteStepByStep) {
  movie(5, {1});
  HL_RESULT r = run_item(HL_SCRIPT{}, -1, 0, TRANS_FADEIN, TRANS_FADEOUT);
  std::vector<Bytes> dacs;
  for (const HL_CAPTURE& c : r.captures) {
    Bytes d(c.dac, c.dac + 768);
    if (dacs.empty() || dacs.back() != d) dacs.push_back(d);
  }
  ASSERT_TRUE(r.have_final);
  Bytes last(r.final_frame.dac, r.final_frame.dac + 768);
  if (dacs.empty() || dacs.back() != last) dacs.push_back(last);
  const uint8_t* target = test_palette();
  std::vector<Bytes> want;
  Bytes cur(768, 63);
  want.push_back(cur);
  for (int k = 10; k >= 1; k--) {
    for (int i = 0; i < 768; i++) cur[i] = uint8_t(cur[i] - (cur[i] - target[i]) / k);
    want.push_back(cur);
  }
  EXPECT_TRUE(cur == Bytes(target, target + 768));
  for (int k = 10; k >= 1; k--) {
    for (int i = 0; i < 768; i++) cur[i] = uint8_t(cur[i] + (63 - cur[i]) / k);
    want.push_back(cur);
  }
  EXPECT_TRUE(cur == Bytes(768, 63));
  size_t white = 0;
  while (white < dacs.size() && dacs[white] != Bytes(768, 63)) white++;
  ASSERT_LT(white, dacs.size()) << "the screen never turned white";
  ASSERT_EQ(dacs.size() - white, want.size());
  for (size_t i = 0; i < want.size(); i++) EXPECT_TRUE(dacs[white + i] == want[i]) << "step " << i;
  // The picture was on the screen, still white, before the first step.
  bool picture_in_white = false;
  for (const HL_CAPTURE& c : r.captures)
    if (c.pixels[PROBE] == 1 && Bytes(c.dac, c.dac + 768) == Bytes(768, 63)) picture_in_white = true;
  EXPECT_TRUE(picture_in_white);
}

TEST_F(PlaybackScenes, AnimationWithoutFramesAfterTheFirstEnds) {
  // A header that counts no frames: the first record is shown and the
  // endless loop has nothing to cycle through.
  movie(5, {4});
  std::filesystem::path p = dir_ / "MOVIE.FLI";
  std::FILE* f = std::fopen(p.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 6, SEEK_SET);
  std::fputc(0, f);
  std::fputc(0, f);
  std::fclose(f);
  HL_RESULT r = run_item(HL_SCRIPT{}, -1, 999);
  EXPECT_EQ(values_of(frames_shown(r)), std::vector<int>{4});
}

// The program itself: a name on the command line, any letter case.
TEST_F(PlaybackScenes, CommandLineAnimationLoopsUntilAKey) {
  movie(5);
  HL_SCRIPT s;
  hl_key(&s, hl_tick(200), KEY_X);
  HL_RESULT r;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu", "movie.fli"}, s, dir_.c_str(), &r));
  EXPECT_EQ(r.status, 0);
  std::vector<Shown> f = frames_shown(r);
  ASSERT_GE(f.size(), 20u);
  for (size_t i = 0; i < f.size(); i++) EXPECT_EQ(f[i].value, 1 + i % 3);
  EXPECT_LE(f.back().ticks, 201u);
  EXPECT_NE(r.final_mode, 0x13);
}

TEST_F(PlaybackScenes, PauseAfterAnAnimationStartsWhenItEnds) {
  movie(5);
  HL_RESULT r = run_item(HL_SCRIPT{}, -1, 1, TRANS_CUT, TRANS_CUT, 3);
  std::vector<Shown> f = frames_shown(r);
  ASSERT_EQ(values_of(f), (std::vector<int>{1, 2, 3}));
  ASSERT_TRUE(r.have_final);
  // Two to three seconds of whole calendar seconds after the last frame.
  double after_s = double(r.final_frame.ticks - f.back().ticks) / 70.34;
  EXPECT_GE(after_s, 1.9);
  EXPECT_LE(after_s, 3.1);
}

// A key during an animation's pause: the speed keys change the speed and
// the pause goes on; any other key ends it.
struct PauseKeyCase {
  const char* name;
  uint16_t key;
  bool pause_goes_on;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const PauseKeyCase& c, std::ostream* os) { *os << c.name; }

class PauseKeys : public PlaybackScenes, public ::testing::WithParamInterface<PauseKeyCase> {};

TEST_P(PauseKeys, DuringTheAnimationsPause) {
  movie(5);
  const uint32_t key_tick = 80;  // well after the last frame
  HL_SCRIPT s;
  hl_key(&s, hl_tick(key_tick), GetParam().key);
  HL_RESULT r = run_item(s, -1, 1, TRANS_CUT, TRANS_CUT, 3);
  std::vector<Shown> f = frames_shown(r);
  ASSERT_EQ(values_of(f), (std::vector<int>{1, 2, 3}));
  ASSERT_LT(f.back().ticks, key_tick);
  ASSERT_TRUE(r.have_final);
  if (GetParam().pause_goes_on) {
    EXPECT_GE(double(r.final_frame.ticks - f.back().ticks) / 70.34, 1.9);
  } else {
    EXPECT_LE(r.final_frame.ticks, key_tick + SLACK);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, PauseKeys,
                         ::testing::Values(PauseKeyCase{"F1", 0x3B00, true},
                                           PauseKeyCase{"Plus", 0x0D2B, true},
                                           PauseKeyCase{"OtherKey", KEY_X, false},
                                           PauseKeyCase{"Esc", ESC, false}),
                         [](const ::testing::TestParamInfo<PauseKeyCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(PlaybackScenes, MissingAnimationIsReportedAndTheItemGoesOn) {
  HL_SCRIPT s;
  hl_key(&s, hl_ms(2000), KEY_X);  // answers the alert
  HL_RESULT r;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu", "NOWHERE.FLI"}, s, dir_.c_str(), &r));
  EXPECT_EQ(r.status, 0);
  ASSERT_TRUE(r.have_final);
  EXPECT_GE(r.final_frame.us, 2000000u);  // the program waited for the answer
}

}  // namespace
