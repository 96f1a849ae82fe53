// An animation of more frames than a signed 16-bit number holds, loaded
// from the FILE menu: the frame slider spans all of them, its knob stands
// where the slider's layout puts it, and stepping, seeking and looping
// reach every frame.
#include <cstring>

#include "lib/fli.h"
#include "lib/misc.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/ui/alerts.h"
#include "player/ui/slider.h"
#include "tests/scenes_requester/requester_scene.h"
#include "tests/support/fli_bytes.h"

namespace {

constexpr unsigned FRAMES = 40000;

// Frame k writes its number k into the first two pixels (low byte first);
// the ring frame puts 1 back. Only `held` frames are in the file, whatever
// the header says.
Bytes numbered_fli(unsigned frames, unsigned held) {
  auto numbered = [](unsigned k) {
    Bytes p;
    add16(p, 0);  // first line
    add16(p, 1);  // one line
    add(p, {1, 0, 2, int(k & 0xFF), int(k >> 8), 0});
    return frame({chunk(CK_LC, p)});
  };
  Bytes b = fli_file_header(frames, 1);
  Bytes colours(4 + 768, 0);
  colours[0] = 1;
  for (int i = 0; i < 768; i++) colours[size_t(4 + i)] = uint8_t(i % 64);
  Bytes first(64000, 0);
  first[0] = 1;
  add(b, frame({chunk(CK_CMAP, colours), chunk(CK_COPY, first)}));
  for (unsigned k = 2; k <= held; k++) add(b, numbered(k));
  if (held == frames) add(b, numbered(1));
  return b;
}

// The number the screen shows: the frame that was last applied.
unsigned shown() {
  const uint8_t* s = mach_video_memory();
  return unsigned(s[0]) | unsigned(s[1]) << 8;
}

int truncated_seen = 0;

class LongAnimation : public RequesterScene {
 protected:
  void SetUp() override {
    RequesterScene::SetUp();
    route_library_alerts();
    player_reset_state();
    // Seeks build their frames out of sight, as the program's start-up
    // gives them room to.
    back_pixels.assign(64000, 0);
    back_form.p = back_pixels.data();
    write_bytes(tree.root / "LONG.FLI", numbered_fli(FRAMES, FRAMES));
  }
  void TearDown() override {
    if (anim_open) close_animation();
    back_form.p = nullptr;
    RequesterScene::TearDown();
  }
  std::vector<uint8_t> back_pixels;
  // The knob's left edge as the panel's frame slider lays it out now.
  static int knob_x() { return slider_layout(&frame_slider_gadget).x; }
};

TEST_F(LongAnimation, TheFrameSliderSpansEveryFrameAndStepsSeeksAndLoops) {
  Scene sc;
  sc.type("long").key(K_ENTER);
  start(sc);
  cmd_load_animation();
  ASSERT_TRUE(anim_open);
  EXPECT_EQ(fli_header.frames, FRAMES);
  EXPECT_EQ(frame_slider_max, int32_t(FRAMES - 1));
  EXPECT_EQ(frame_number, 1);
  EXPECT_EQ(shown(), 1u);
  // The panel draws the slider with the animation's range: frame 1 at the
  // track's left end (x + 13), the last frame's knob ending at its right.
  frame_slider_gadget.draw(&frame_slider_gadget);
  EXPECT_EQ(frame_slider.max, int32_t(FRAMES - 1));
  EXPECT_EQ(knob_x(), 11 + 13);

  // Steps forwards past 32767.
  seek_frame(frame_slider_value, 32766);  // frame 32767
  EXPECT_EQ(frame_number, 32767);
  EXPECT_EQ(shown(), 32767u);
  next_frame(&display_form, 1);
  EXPECT_EQ(frame_number, 32768);
  EXPECT_EQ(frame_slider_value, 32767);
  EXPECT_EQ(shown(), 32768u);
  // Halfway, by the layout's rule: scale(89 - 30, 19999, 39999) = 29.
  seek_frame(frame_slider_value, 19999);
  EXPECT_EQ(frame_number, 20000);
  EXPECT_EQ(shown(), 20000u);
  EXPECT_EQ(knob_x(), 11 + 13 + 29);

  last_frame();
  EXPECT_EQ(frame_number, int32_t(FRAMES));
  EXPECT_EQ(frame_slider_value, int32_t(FRAMES - 1));
  EXPECT_EQ(shown(), FRAMES);
  EXPECT_EQ(knob_x(), 11 + 13 + 89 - 30) << "the knob of \"40000\" ends at the track's end";
  // Past the last frame: the ring frame leads back to the first.
  next_frame(&display_form, 1);
  EXPECT_EQ(frame_number, 1);
  EXPECT_EQ(shown(), 1u);
  // Before the first: the last again.
  prev_frame();
  EXPECT_EQ(frame_number, int32_t(FRAMES));
  EXPECT_EQ(shown(), FRAMES);
}

// A header that claims more frames than the file holds: what is there is
// shown, and the reader says so once.
TEST_F(LongAnimation, AHeaderClaimingMoreFramesThanThereAreSaysSoOnce) {
  write_bytes(tree.root / "SHORT.FLI", numbered_fli(FRAMES, 33000));
  Scene sc;
  sc.type("short").key(K_ENTER);
  start(sc);
  cmd_load_animation();
  ASSERT_TRUE(anim_open);
  EXPECT_EQ(frame_slider_max, int32_t(FRAMES - 1));
  truncated_seen = 0;
  lib_alerts.truncated = [](const char*) { truncated_seen++; };
  last_frame();
  route_library_alerts();
  EXPECT_EQ(truncated_seen, 1);
  EXPECT_EQ(shown(), 33000u);
  EXPECT_EQ(frame_number, 33000);
}

}  // namespace
