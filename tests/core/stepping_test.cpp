// Stepping through an animation: every seek forward and backward compared
// with the pictures the animation was made from, the wrap at both ends,
// the speed kept across a seek backwards, and a damaged frame met on the
// way.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lib/fli.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "tests/support/fli_bytes.h"
#include "tests/support/run.h"
#include "tests/ui/player_machine.h"

namespace {

// Builds a six-frame animation from computed pictures, writes it to a temporary file and moves
// through it with the player's own calls. The fixture starts the simulated machine, lends the
// player a back buffer and replaces the alert hooks with counters. After each move a test compares
// the whole screen with the source picture of the frame it should show. Frame numbers count from
// 1, while seek_frame and the slider count from 0.
constexpr int FRAMES = 6;

// Values stay within 40 to 219. Each frame shifts the pattern by 11, at most 55 between frames 1
// and 6 and so less than the 180 of the cycle, which makes any two frames differ at every pixel:
// pixel 0 is 51 in frame 1 and 106 in frame 6.
std::vector<uint8_t> picture(int k) {
  std::vector<uint8_t> p(64000);
  for (int i = 0; i < 64000; i++) p[size_t(i)] = uint8_t(40 + (i / 320 + i % 320 / 5 + 11 * k) % 180);
  return p;
}

int alerts = 0;
void count_alert() { alerts++; }
void count_named_alert(const char*) { alerts++; }

struct Stepping : testing::Test {
  std::filesystem::path dir;
  std::string path;
  std::vector<uint8_t> back_pixels = std::vector<uint8_t>(64000);
  // Copied when the fixture is constructed, before SetUp installs the counters.
  LIB_ALERTS saved_alerts = lib_alerts;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("reelvu_stepping_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    path = (dir / "steps.fli").string();
    write(pictures_fli(pictures(), 7, startup_palette));
    HL_SCRIPT s;
    player_reset_state();
    start_player_machine(s);
    menu_root = nullptr;
    back_form.p = back_pixels.data();
    alerts = 0;
    lib_alerts = {count_alert, count_named_alert, count_named_alert,
                  count_named_alert, count_alert, count_named_alert};
  }
  void TearDown() override {
    // Closes the file before its directory is removed.
    if (anim_open) close_animation();
    lib_alerts = saved_alerts;
    std::filesystem::remove_all(dir);
  }
  static std::vector<Bytes> pictures() {
    std::vector<Bytes> p;
    for (int k = 1; k <= FRAMES; k++) p.push_back(picture(k));
    return p;
  }
  void write(const Bytes& b) { ASSERT_TRUE(write_bytes(path, b)); }
  bool shows(int k) { return std::memcmp(display_form.p, picture(k).data(), 64000) == 0; }
};

TEST_F(Stepping, EverySeekForwardAndBackShowsTheFrameAsItWasMade) {
  for (int from = 1; from <= FRAMES; from++) {
    for (int to = 1; to <= FRAMES; to++) {
      // Loading anew for each of the 36 pairs keeps one seek's outcome from affecting the next.
      ASSERT_TRUE(load_animation(path.c_str()));
      seek_frame(0, from - 1);
      ASSERT_EQ(frame_number, from);
      // 33 differs from the 7 stored in the file, so a seek that took the speed from the header
      // again would be noticed.
      fli_header.speed = 33;  // the speed as the user set it
      seek_frame(from - 1, to - 1);
      EXPECT_EQ(frame_number, to) << from << " to " << to;
      EXPECT_EQ(frame_slider_value, to - 1);
      EXPECT_TRUE(shows(to)) << from << " to " << to;
      EXPECT_EQ(fli_header.speed, 33) << from << " to " << to;
      EXPECT_TRUE(anim_open);
    }
  }
  EXPECT_EQ(alerts, 0);
}

TEST_F(Stepping, BackFromTheFirstFrameWrapsToTheLastAndNextFromTheLastToTheFirst) {
  ASSERT_TRUE(load_animation(path.c_str()));
  prev_frame();
  EXPECT_EQ(frame_number, FRAMES);
  EXPECT_TRUE(shows(FRAMES));
  next_frame(&display_form, 1);  // the ring frame
  EXPECT_EQ(frame_number, 1);
  EXPECT_TRUE(shows(1));
  next_frame(&display_form, 1);
  EXPECT_EQ(frame_number, 2);
  EXPECT_TRUE(shows(2));
  last_frame();
  EXPECT_TRUE(shows(FRAMES));
  first_frame();
  EXPECT_EQ(frame_number, 1);
  EXPECT_TRUE(shows(1));
  EXPECT_EQ(fli_header.speed, 7);
  EXPECT_EQ(interface_depth, 0);
}

TEST_F(Stepping, NothingHappensWithoutAnAnimationOrWithAPicture) {
  fill_screen_pattern();
  const std::vector<uint8_t> before = screen_now();
  prev_frame();
  first_frame();
  last_frame();
  seek_frame(0, 3);
  play_continuous();
  EXPECT_EQ(screen_now(), before);
  ASSERT_TRUE(load_animation(path.c_str()));
  // An animation is open now, but the picture flag alone must keep these calls from moving it.
  picture_loaded = 1;
  first_frame();
  last_frame();
  play_continuous();
  EXPECT_EQ(frame_number, 1);
}

// Frame 4's record has lost its magic: a seek past it stops on frame 3
// with one alert, and shows frame 3.
TEST_F(Stepping, DamagedFrameEndsTheSeekOnTheLastGoodOneWithOneAlert) {
  Bytes b = pictures_fli(pictures(), 7, startup_palette);
  size_t at = FLI_HEAD_SIZE;
  // Each frame record begins with its size, low byte first. Adding the sizes of frames 1 to 3
  // leads to the start of frame 4, whose magic follows the four size bytes.
  for (int k = 1; k < 4; k++) at += b[at] | b[at + 1] << 8 | b[at + 2] << 16;
  b[at + 4] = 0;  // the frame magic F1FAh
  write(b);
  ASSERT_TRUE(load_animation(path.c_str()));
  seek_frame(0, FRAMES - 1);
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(frame_number, 3);
  EXPECT_EQ(frame_slider_value, 2);
  EXPECT_TRUE(shows(3));
}

// The name is refused as a whole, with one alert, rather than cut to fit.
TEST_F(Stepping, ANameTooLongToKeepIsNotOpened) {
  std::string name(CURRENT_NAME_SIZE + 10, 'a');
  EXPECT_FALSE(load_animation(name.c_str()));
  EXPECT_FALSE(anim_open);
  EXPECT_EQ(alerts, 1);
}

}  // namespace
