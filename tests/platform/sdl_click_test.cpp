// Clicks in a window (SDL's offscreen video driver, events pushed into
// SDL's queue as the window system would give them): a press and a release
// that both come between two readings of the buttons are not lost.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/machine.h"

namespace {

void push_button(Uint32 type, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.button.type = type;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = 100;
  e.button.y = 100;
  e.button.windowID = 0;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

class WindowClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!mach_set_video_mode(0x13)) GTEST_SKIP() << "no offscreen window: " << mach_video_error();
    mach_mouse_reset();
    mach_idle();  // the window's first events are taken
    while (mach_mouse_buttons() != 0) mach_idle();
  }
};

TEST_F(WindowClicks, AQuickClickReadsDownOnceThenUp) {
  push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
  push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
  mach_idle();  // both events are taken before the buttons are read
  EXPECT_EQ(mach_mouse_buttons(), 1);
  EXPECT_EQ(mach_mouse_buttons(), 0);
}

TEST_F(WindowClicks, AQuickRightClickDuringAHeldLeftButton) {
  push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
  push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
  push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
  mach_idle();
  EXPECT_EQ(mach_mouse_buttons(), 3);
  EXPECT_EQ(mach_mouse_buttons(), 1);
  push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
  mach_idle();
  EXPECT_EQ(mach_mouse_buttons(), 0);
}

void push_motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void push_window_event(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.type = SDL_WINDOWEVENT;
  e.window.event = event;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// The pointer is over the picture until it leaves the window or goes over
// the bars beside the picture, and again once it moves back onto it.
TEST_F(WindowClicks, ThePointerIsOverThePictureOnlyWhileItIsOnIt) {
  SDL_Window* window = nullptr;
  for (Uint32 id = 0; id < 8 && !window; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  int w, h;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_TRUE(mach_pointer_over_picture());
  push_motion(w / 2, h / 2);
  mach_idle();
  EXPECT_TRUE(mach_pointer_over_picture());
  push_window_event(SDL_WINDOWEVENT_LEAVE);
  mach_idle();
  EXPECT_FALSE(mach_pointer_over_picture());
  push_window_event(SDL_WINDOWEVENT_ENTER);
  push_motion(w / 2, h / 2);
  mach_idle();
  EXPECT_TRUE(mach_pointer_over_picture());
  // Twice as wide as 4:3: bars of a quarter of the width on each side.
  SDL_SetWindowSize(window, h * 8 / 3, h);
  push_window_event(SDL_WINDOWEVENT_SIZE_CHANGED);
  mach_idle();
  SDL_GetWindowSize(window, &w, &h);
  push_motion(w / 8, h / 2);
  mach_idle();
  EXPECT_FALSE(mach_pointer_over_picture()) << "over the left bar of " << w << " x " << h;
  push_motion(w / 2, h / 2);
  mach_idle();
  EXPECT_TRUE(mach_pointer_over_picture());
}

}  // namespace
