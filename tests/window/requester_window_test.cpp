// The file requester in a real window: F then F opens it, the name of a
// sample animation typed and Enter load it, Enter plays it, a key stops it
// and the cursor keys step it, each frame on the screen checked against
// the animation's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "player/core/player.h"
#include "tests/scenes_player/scene_child.h"
#include "tests/window/x_window.h"

namespace {

class RequesterWindow : public Window {
 protected:
  // Sends keys (xdotool names) to the window and lets the player take them.
  void keys(const std::string& wid, const std::string& names, int settle_ms = 400) {
    ASSERT_EQ(sh(env() + "xdotool windowfocus --sync " + wid + " key --delay 80 " + names), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  }
  // A shot of the window once two in a row are alike.
  bool steady_shot(const std::string& wid, XWD_IMAGE* img) {
    XWD_IMAGE last;
    for (int i = 0; i < 30; i++) {
      if (!shoot(wid, img)) return false;
      if (i > 0 && img->rgb == last.rgb) return true;
      last = *img;
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    return false;
  }
  // The frame (from 1) the window shows between the menu bar and the
  // control panel, or 0 when it shows none of them.
  int frame_shown(const XWD_IMAGE& shot) {
    for (size_t k = 0; k < frames.size(); k++) {
      int compared = 0;
      if (window_mismatches(shot, frames[k].data(), dac, 8, 183, &compared) == 0 && compared > 10000)
        return int(k) + 1;
    }
    return 0;
  }
  std::vector<std::vector<uint8_t>> frames;
  const uint8_t* dac = nullptr;
};

TEST_F(RequesterWindow, LoadsASampleByNamePlaysItAndStepsIt) {
  ASSERT_EQ(sh("cd '" + dir.string() + "' && '" MKSAMPLES_PATH "' . >/dev/null && '" CELBUILD_PATH
               "' SLIDES.LST slides 4 >/dev/null"),
            0);
  frames = decode_pictures((dir / "slides.fli").c_str());
  ASSERT_GT(frames.size(), 3u);
  const int last = int(frames.size());

  // The headless twin: the same keys, and its last frame is what the
  // window must show once the animation is loaded.
  HL_SCRIPT twin;
  twin.time_limit_us = 8 * 1000000ull;
  hl_pointer(&twin, hl_ms(100), 316, 197);
  uint64_t t = 500;
  for (uint16_t k : {0x2166, 0x2166}) hl_key(&twin, hl_ms(t += 300), k);  // f, f
  for (uint16_t k : {0x1F73, 0x266C, 0x1769, 0x2064, 0x1265, 0x1F73}) hl_key(&twin, hl_ms(t += 100), k);
  hl_key(&twin, hl_ms(t += 100), 0x1C0D);
  HL_RESULT loaded;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu"}, twin, dir.c_str(), &loaded));
  ASSERT_FALSE(loaded.captures.empty());
  const HL_CAPTURE& first = loaded.captures.back();
  dac = first.dac;
  ASSERT_EQ(0, std::memcmp(first.pixels + 8 * 320, frames[0].data() + 8 * 320, 175 * 320))
      << "the twin shows frame 1";

  start_reelvu();
  std::string wid = window_id();
  ASSERT_FALSE(wid.empty()) << "no window appeared";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // The pointer on the control panel, where the twin has it.
  ASSERT_EQ(sh(env() + "xdotool mousemove --window " + wid + " 949 711"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  keys(wid, "f f");
  XWD_IMAGE shot;
  ASSERT_TRUE(steady_shot(wid, &shot));
  // The requester's title bar in the dark interface colour.
  EXPECT_LT(channel_diff(shot.rgb[size_t(107 * shot.height / 200) * shot.width + 5], 0x545454), 20);

  keys(wid, "s l i d e s Return", 800);
  ASSERT_TRUE(steady_shot(wid, &shot));
  int compared = 0;
  EXPECT_EQ(window_mismatches(shot, first.pixels, first.dac, 0, 200, &compared), 0);
  EXPECT_GT(compared, 20000);
  EXPECT_EQ(frame_shown(shot), 1);

  // Enter plays; a key stops it on some frame.
  keys(wid, "Return", 1500);
  keys(wid, "x", 500);
  ASSERT_TRUE(steady_shot(wid, &shot));
  const int stopped = frame_shown(shot);
  ASSERT_GT(stopped, 0) << "the window shows a frame of the animation";

  struct STEP {
    const char* key;
    int frame;
  };
  const int next = stopped == last ? 1 : stopped + 1;
  for (const STEP& s : {STEP{"Right", next}, STEP{"Left", stopped}, STEP{"Up", 1}, STEP{"Down", last},
                        STEP{"Left", last - 1}, STEP{"Right", last}, STEP{"Right", 1}}) {
    keys(wid, s.key);
    ASSERT_TRUE(steady_shot(wid, &shot));
    EXPECT_EQ(frame_shown(shot), s.frame) << "after " << s.key;
  }

  keys(wid, "q y");
  ASSERT_TRUE(wait_for_file(dir / "status", 20)) << "reelvu did not end";
  EXPECT_EQ(std::atoi(slurp(dir / "status").c_str()), 0) << slurp(dir / "out.txt");
}

// The wheel of a real mouse (X buttons 4 and 5) over the list: each notch
// a line, as the headless twin shows it with scripted notches.
TEST_F(RequesterWindow, TheWheelOverTheListScrollsItAsTheTwinShows) {
  for (int i = 0; i < 28; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.FLI", i);
    std::ofstream(dir / name) << "x";
  }
  // The twin opens the requester, ends the editing with Tab and turns the
  // wheel over the list: `down` notches towards the user, then `up` away.
  auto twin_frame = [&](int down, int up, HL_CAPTURE* frame) {
    HL_SCRIPT twin;
    twin.time_limit_us = 8 * 1000000ull;
    hl_pointer(&twin, hl_ms(100), 50, 140);
    uint64_t t = 500;
    for (uint16_t k : {0x2166, 0x2166, 0x0F09}) hl_key(&twin, hl_ms(t += 300), k);  // f, f, Tab
    for (int i = 0; i < down; i++) hl_wheel(&twin, hl_ms(t += 50), 1);
    for (int i = 0; i < up; i++) hl_wheel(&twin, hl_ms(t += 50), -1);
    HL_RESULT r;
    if (!hl_run(reelvu_main, {"reelvu"}, twin, dir.c_str(), &r) || r.captures.empty()) return false;
    *frame = r.captures.back();
    return true;
  };
  HL_CAPTURE down, back;
  ASSERT_TRUE(twin_frame(10, 0, &down));
  ASSERT_TRUE(twin_frame(10, 3, &back));
  ASSERT_NE(0, std::memcmp(down.pixels, back.pixels, sizeof down.pixels));

  start_reelvu();
  std::string wid = window_id();
  ASSERT_FALSE(wid.empty()) << "no window appeared";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // Picture pixel 50, 140 in the 960 x 720 window: the list's fourth line.
  ASSERT_EQ(sh(env() + "xdotool mousemove --window " + wid + " 151 505"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  keys(wid, "f f Tab");
  XWD_IMAGE shot;
  int compared = 0;
  for (const auto& [button, frame] : {std::pair<int, const HL_CAPTURE*>{5, &down}, {4, &back}}) {
    const int notches = button == 5 ? 10 : 3;
    ASSERT_EQ(sh(env() + "xdotool click --repeat " + std::to_string(notches) + " --delay 60 " +
                 std::to_string(button)),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(steady_shot(wid, &shot));
    EXPECT_EQ(window_mismatches(shot, frame->pixels, frame->dac, 0, 200, &compared), 0)
        << notches << " notches of button " << button;
    EXPECT_GT(compared, 20000);
  }

  keys(wid, "space q y");
  ASSERT_TRUE(wait_for_file(dir / "status", 20)) << "reelvu did not end";
  EXPECT_EQ(std::atoi(slurp(dir / "status").c_str()), 0) << slurp(dir / "out.txt");
}

}  // namespace
