// `reelvu SCRIPT` run whole on the headless machine: what the screen shows,
// in which order, and when the program ends.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/fli.h"
#include "platform/headless/headless.h"
#include "player/core/player.h"
#include "tests/support/fli_bytes.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tools/mksamples/mksamples.h"
#include "tools/writers/gifwriter.h"

namespace fs = std::filesystem;

namespace {

// One colour of the pictures and frames: index i shows level 5 + i / 4 in
// every channel, far from the white the fades go through.
uint8_t level_of(int i) { return uint8_t(5 + i / 4); }

// An animation whose frame k is all colour fills[k - 1], and its ring frame.
void write_fli(const std::string& path, std::vector<uint8_t> fills, int speed) {
  uint8_t cmap[768];
  for (int i = 0; i < 768; i++) cmap[i] = level_of(i / 3);
  ASSERT_TRUE(write_bytes(path, solid_fli(fills, speed, cmap)));
}

void write_gif(const std::string& path, uint8_t fill) {
  std::vector<uint8_t> pixels(64000, fill);
  uint8_t cmap[768];
  for (int i = 0; i < 768; i++) cmap[i] = level_of(i / 3);
  ASSERT_TRUE(gif_write(path.c_str(), pixels.data(), cmap));
}

// What a capture shows: "W" for a white screen, the colour at the centre
// when its level is the one it is shown in (a settled picture), "~" while
// a fade is between the two.
std::string label(const HL_CAPTURE& c) {
  bool white = true;
  for (int i = 0; i < 768 && white; i++) white = c.dac[i] == 63;
  if (white) return "W";
  uint8_t p = c.pixels[100 * 320 + 160];
  if (c.dac[3 * p] == level_of(p)) return std::to_string(p);
  return "~";
}

// The labels of all captures and of the screen at the end, runs of one
// label kept once. The first is the black start-up screen ("~").
std::vector<std::string> shown(const HL_RESULT& r) {
  std::vector<std::string> out;
  auto note = [&](const HL_CAPTURE& c) {
    std::string l = label(c);
    if (out.empty() || out.back() != l) out.push_back(l);
  };
  for (const HL_CAPTURE& c : r.captures) note(c);
  if (r.have_final) note(r.final_frame);
  return out;
}

std::vector<std::string> seq(std::initializer_list<const char*> l) {
  return std::vector<std::string>(l.begin(), l.end());
}

class ScriptScene : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path;
    write_fli(path("A.FLI"), {1, 2, 3}, 2);
    write_fli(path("B.FLI"), {4, 5}, 2);
    write_gif(path("P.GIF"), 200);
    hl.time_limit_us = 30ull * 1000000;
    hl.max_captures = 4000;
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  HL_RESULT run(const std::string& script_text) {
    std::ofstream(path("SHOW.SCR"), std::ios::binary) << script_text;
    HL_RESULT r;
    EXPECT_TRUE(hl_run(reelvu_main, {"reelvu", "show.scr"}, hl, dir_.c_str(), &r));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    std::string all;
    for (const std::string& l : shown(r)) all += l + " ";
    RecordProperty("shown", all);
    return r;
  }
  // When the program ended.
  static uint64_t last_us(const HL_RESULT& r) {
    EXPECT_TRUE(r.have_final);
    return r.final_frame.us;
  }

  SCRATCH_DIR scratch_{"script_scene"};
  fs::path dir_;
  HL_SCRIPT hl;
};

TEST_F(ScriptScene, ItemsPlayInOrderWithLoopsAndFades) {
  HL_RESULT r = run("p.gif -p 1 -t fadeout\nA.FLI -S 1 -L 2 -T FADEIN FADEOUT\nB.FLI\n");
  // The picture fades out to white; the animation comes out of white, plays
  // 1 2 3, the ring frame 1, 2 3, and fades out; B plays once, no fades.
  EXPECT_EQ(shown(r), seq({"~", "200", "~", "W", "~", "1", "2", "3", "1", "2", "3", "~", "W", "4", "5"}));
}

TEST_F(ScriptScene, LoopForeverEndsWithEsc) {
  hl_key(&hl, hl_ms(1500), 0x011B);
  HL_RESULT r = run("A.FLI -S 3\nLOOP 999\nB.FLI\n");
  std::vector<std::string> s = shown(r);
  int firsts = 0;
  for (const std::string& l : s) firsts += l == "1";
  EXPECT_GE(firsts, 4);
  for (size_t i = 1; i < s.size(); i++) EXPECT_TRUE(s[i] == "1" || s[i] == "2" || s[i] == "3") << s[i];
  // Esc ends the whole show, and the program with it.
  EXPECT_LT(last_us(r), 1600000u);
}

TEST_F(ScriptScene, TwoScriptsLinkedInACirclePlayOnUntilEsc) {
  std::ofstream(path("OTHER.SCR"), std::ios::binary) << "B.FLI -S 3\nLINK show.scr\n";
  hl_key(&hl, hl_ms(3000), 0x011B);
  HL_RESULT r = run("A.FLI -S 3\nLINK OTHER.SCR\n");
  std::vector<std::string> s = shown(r);
  int a = 0, b = 0;
  for (const std::string& l : s) {
    a += l == "1";
    b += l == "4";
  }
  EXPECT_GE(a, 3) << "the first script came round again";
  EXPECT_GE(b, 3) << "the second script came round again";
  EXPECT_GE(last_us(r), 3000000u);
  EXPECT_LT(last_us(r), 3200000u) << "Esc ends the show at once";
}

TEST_F(ScriptScene, EscEndsALoopOfItemsThatNeverWait) {
  // No loops and no pause: the animation shows its first frame and returns
  // without reading a key, so the Esc is seen between items, also when a
  // key that nobody takes was typed before it.
  const std::vector<uint16_t> cases[] = {{0x011B}, {0x2D78, 0x011B}, {0x2D78, 0x2D78, 0x011B}};
  for (const std::vector<uint16_t>& keys : cases) {
    hl = HL_SCRIPT{};
    hl.time_limit_us = 30ull * 1000000;
    uint64_t ms = 300;
    for (uint16_t k : keys) hl_key(&hl, hl_ms(ms += 100), k);
    HL_RESULT r = run("A.FLI -L 0\nLOOP 999\n");
    EXPECT_LT(last_us(r), ms * 1000 + 200000) << keys.size() << " keys";
  }
}

// Files that make the reader stop with its alert on every pass of an
// endless show: an Esc that answers the alert ends the show, as an Esc
// during an item would. Any other answer lets the show go on.
Bytes damaged_item_bytes(int kind) {
  Bytes good = solid_fli({1, 2}, 2, nullptr);
  switch (kind) {
    case 0: {  // some other file under an animation's name
      std::string text = "This is a letter, not an animation.\n";
      return Bytes(text.begin(), text.end());
    }
    case 1:  // the header alone, its frames missing
      return Bytes(good.begin(), good.begin() + FLI_HEAD_SIZE);
    default: {  // the first frame's magic spoilt
      Bytes b = good;
      b[FLI_HEAD_SIZE + 4] ^= 0xFF;
      return b;
    }
  }
}

class DamagedLoop : public ::testing::TestWithParam<int> {};

TEST_P(DamagedLoop, EscAnsweringTheReadersAlertEndsTheShow) {
  SCRATCH_DIR scratch("script_scene");
  const fs::path& dir = scratch.path;
  ASSERT_TRUE(write_bytes(dir / "BAD.FLI", damaged_item_bytes(GetParam())));
  write_text(dir / "SHOW.SCR", "BAD.FLI\nLOOP 999\n");

  auto run = [&](uint16_t answer) {
    HL_SCRIPT hl;
    hl.time_limit_us = 20ull * 1000000;
    hl.max_captures = 50;
    hl_key(&hl, hl_ms(1000), answer);
    HL_RESULT r;
    EXPECT_TRUE(hl_run(reelvu_main, {"reelvu", "SHOW.SCR"}, hl, dir.c_str(), &r));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    return r.have_final ? r.final_frame.us : UINT64_MAX;
  };
  // Esc: the program ends right after the answer.
  EXPECT_LT(run(0x011B), 1500000u);
  // Enter answers the alert only: the next pass shows it again, and the
  // show runs until the window is closed at the time limit.
  EXPECT_GE(run(0x1C0D), 20ull * 1000000);
}

std::string damaged_item_name(const ::testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"ForeignFile", "HeaderOnly", "BadFrameMagic"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedLoop, ::testing::Values(0, 1, 2), damaged_item_name);

// A show locked with Ctrl+letter keeps going when Esc answers an alert.
TEST_F(ScriptScene, EscAnsweringAnAlertLeavesALockedShowRunning) {
  ASSERT_TRUE(write_bytes(dir_ / "BAD.FLI", damaged_item_bytes(0)));
  hl.time_limit_us = 8ull * 1000000;
  hl_shift(&hl, hl_ms(200), 4);
  hl_key(&hl, hl_ms(200), 0x1E01);  // Ctrl+A
  hl_shift(&hl, hl_ms(250), 0);
  hl_key(&hl, hl_ms(3000), 0x011B);  // answers the alert after A.FLI
  HL_RESULT r = run("A.FLI -S 1 -L 20\nBAD.FLI\nLOOP 999\n");
  EXPECT_GE(last_us(r), 8ull * 1000000) << "the show ran on until the window was closed";
}

// A locked show whose items give alerts back to back reads no key between
// items: answering an alert with the key that locked the show unlocks it,
// and the next Esc ends it. No answer ever locks a show.
TEST_F(ScriptScene, ALockedShowOfAlertsIsUnlockedByItsKeyAndEndsWithEsc) {
  ASSERT_TRUE(write_bytes(dir_ / "BAD.FLI", damaged_item_bytes(0)));
  const struct {
    const char* what;
    bool lock;  // Ctrl+A while A.FLI plays
  } cases[] = {{"locked, then unlocked by an answer", true}, {"an answer does not lock", false}};
  for (const auto& c : cases) {
    hl = HL_SCRIPT{};
    hl.time_limit_us = 10ull * 1000000;
    hl.max_captures = 4000;
    if (c.lock) {
      hl_shift(&hl, hl_ms(200), 4);
      hl_key(&hl, hl_ms(200), 0x1E01);  // Ctrl+A
      hl_shift(&hl, hl_ms(250), 0);
    }
    // Alerts only from here on: Ctrl+A answers one, Esc the next.
    hl_shift(&hl, hl_ms(3000), 4);
    hl_key(&hl, hl_ms(3000), 0x1E01);
    hl_shift(&hl, hl_ms(3050), 0);
    hl_key(&hl, hl_ms(3500), 0x011B);
    HL_RESULT r = run("A.FLI -S 1 -L 20\nBAD.FLI\nBAD.FLI\nLOOP 999\n");
    EXPECT_LT(last_us(r), 4ull * 1000000) << c.what;
  }
}

TEST_F(ScriptScene, RightButtonEndsOnlyTheCurrentItem) {
  hl_buttons(&hl, hl_ms(700), 2);
  hl_buttons(&hl, hl_ms(800), 0);
  HL_RESULT r = run("A.FLI -S 3 -L 999\nB.FLI -S 1\n");
  std::vector<std::string> s = shown(r);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[s.size() - 2], "4");
  EXPECT_EQ(s.back(), "5");
}

TEST_F(ScriptScene, AnErrorShowsAnAlertAndPlaysNothing) {
  hl_key(&hl, hl_ms(2000), 0x1C0D);  // Enter answers the alert
  HL_RESULT r = run("A.FLI\nB.FLI\nMISSING.FLI -S5\nB.FLI\n");
  bool alert_drawn = false;
  for (const HL_CAPTURE& c : r.captures) {
    std::string l = label(c);
    EXPECT_TRUE(l != "1" && l != "4") << "an item was shown";
    for (int x = 100; x < 220 && !alert_drawn; x++) alert_drawn = c.pixels[100 * 320 + x] != 0;
  }
  EXPECT_TRUE(alert_drawn);
  // The program waited for the answer and then ended.
  EXPECT_GE(last_us(r), 1900000u);
  EXPECT_LT(last_us(r), 4000000u);
}

TEST_F(ScriptScene, ExitToPlayerGoesOnToTheMenusAfterTheShow) {
  hl_close(&hl, hl_ms(5000));
  HL_RESULT to_player = run("A.FLI -S 1 EXITTOPLAYER");
  HL_RESULT to_dos = run("A.FLI -S 1");
  EXPECT_GE(last_us(to_player), 4000000u);
  EXPECT_LT(last_us(to_dos), 1000000u);
}

TEST_F(ScriptScene, BackFromTheShowTheScreenIsClearedAndTheFixedColoursLoaded) {
  hl_close(&hl, hl_ms(3000));
  HL_RESULT r = run("A.FLI -S 1 EXITTOPLAYER");
  // The colours the player keeps at both ends of the palette, as documented.
  const uint8_t low[15][3] = {{0, 0, 0},   {0, 0, 32},   {0, 0, 63},   {32, 0, 32}, {63, 0, 32},
                              {63, 0, 0},  {63, 32, 0},  {32, 32, 0},  {32, 63, 0}, {0, 63, 0},
                              {0, 32, 32}, {0, 32, 63},  {63, 63, 63}, {42, 42, 42}, {21, 21, 21}};
  const uint8_t high[8][3] = {{0, 0, 32},   {32, 0, 0}, {0, 32, 0},   {32, 0, 63},
                              {32, 32, 32}, {0, 0, 0},  {63, 63, 63}, {63, 0, 0}};
  // The first capture with the fixed colours after the animation's own.
  const HL_CAPTURE* back = nullptr;
  bool played = false;
  for (const HL_CAPTURE& c : r.captures) {
    played = played || c.dac[3 * 1 + 2] == level_of(1);
    if (played && !back && c.dac[3 * 1 + 2] == 32 && c.dac[3 * 2 + 2] == 63) back = &c;
  }
  ASSERT_TRUE(played);
  if (!back && r.have_final) back = &r.final_frame;
  ASSERT_NE(back, nullptr) << "the fixed colours never reached the DAC";
  for (int i = 0; i < 15; i++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(int(back->dac[3 * i + k]), int(low[i][k])) << "entry " << i;
  // 251-255 may meanwhile hold the interface's own colours.
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(int(back->dac[3 * (248 + i) + k]), int(high[i][k])) << "entry " << 248 + i;
  // The animation's colours stay in between.
  for (int i = 15; i < 248; i++) EXPECT_EQ(int(back->dac[3 * i]), level_of(i) & 63) << "entry " << i;
  // The last frame (colour 3) is gone: the screen is cleared to colour 0
  // (menu bar, panel and pointer aside).
  for (int y = 20; y < 180; y++)
    for (int x = 0; x < 320; x++) ASSERT_EQ(int(back->pixels[y * 320 + x]), 0) << x << "," << y;
  EXPECT_GE(last_us(r), 2900000u) << "the player went on after the show";
}

TEST_F(ScriptScene, TheDemoScriptPlaysTheSampleAnimations) {
  // The demo's picture and script as mksamples writes them, beside the
  // animations that the converter makes from the sample lists.
  ASSERT_TRUE(write_picture_samples(dir_.string()));
  write_fli(path("slides.fli"), {1, 2}, 4);
  write_fli(path("render.fli"), {3, 4}, 3);
  write_fli(path("mixed.fli"), {5, 6}, 6);
  HL_RESULT r;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu", "DEMO.SCR"}, hl, dir_.c_str(), &r));
  EXPECT_EQ(r.status, 0);
  // Every animation is played, in the script's order, and the show ends by
  // itself (an alert would wait for an answer until the time limit).
  std::vector<std::string> s = shown(r);
  std::string order;
  for (const std::string& l : s)
    if (l.size() == 1 && l[0] >= '1' && l[0] <= '6' && (order.empty() || order.back() != l[0]))
      order += l;
  // Two passes: slides twice, render twice, mixed three times (each loop
  // but the last goes through the ring frame back to frame 1).
  EXPECT_EQ(order, "1212343456565612123434565656");
  EXPECT_LT(last_us(r), 25ull * 1000000);
}

}  // namespace
