// The window's keyboard, fed synthetic SDL key events.
#include <gtest/gtest.h>

#include "platform/common/core.h"
#include "platform/sdl/keys.h"

namespace {

// Feeds made-up SDL key events to the keyboard translation of keys.h and checks the BIOS key
// words, shift flags and repeats that come out. No window is opened, since sdl_keyboard_event
// takes the event structure directly. What is remembered between events lives in an SDL_KEYBOARD,
// so each case starts with a new one and the order of presses and releases matters. The last
// argument of sdl_keyboard_event is the time of the event, which is 0 where repeats are not being
// timed.
SDL_KeyboardEvent key(SDL_Scancode sc, bool down, uint16_t mod = KMOD_NONE, bool repeat = false) {
  SDL_KeyboardEvent e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.repeat = repeat ? 1 : 0;
  e.keysym.scancode = sc;
  e.keysym.mod = mod;
  return e;
}

// Presses the modifiers, then the key; returns the word of the key.
uint16_t press(SDL_KEYBOARD* kb, std::initializer_list<SDL_Scancode> mods, SDL_Scancode sc,
               uint16_t locks = KMOD_NONE) {
  // The events carry only the lock states in their mod field, so Shift, Ctrl and Alt have to be
  // learnt from their own presses. That is why the modifiers go down before the key and come up
  // after it.
  for (auto m : mods) sdl_keyboard_event(kb, key(m, true, locks), 0);
  uint16_t w = sdl_keyboard_event(kb, key(sc, true, locks), 0);
  sdl_keyboard_event(kb, key(sc, false, locks), 0);
  for (auto m : mods) sdl_keyboard_event(kb, key(m, false, locks), 0);
  return w;
}

// One key press and the word it must give: scan code in the high byte, character in the low byte.
// For a, 0x1E61 is scan code 0x1E and character 0x61. A word of 0 means that the press types
// nothing.
struct CASE {
  const char* what;
  // The list does not own its elements. They live as long as the cases array because that array is
  // initialised directly with braces; a list assigned later from a temporary would dangle.
  std::initializer_list<SDL_Scancode> mods;
  SDL_Scancode sc;
  uint16_t locks;
  uint16_t word;
};

TEST(SdlKeys, ScanCodesAndShiftStateGiveBiosWords) {
  // Ctrl with a letter keeps the low five bits of the character, so q, 0x71, becomes 0x11, while
  // Alt leaves the low byte 0. Num Lock changes the keypad but not the grey arrows, and Shift
  // undoes it: keypad 1 then gives End, 0x4F00.
  const CASE cases[] = {
      {"a", {}, SDL_SCANCODE_A, 0, 0x1E61},
      {"Shift a", {SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_A, 0, 0x1E41},
      {"right Shift z", {SDL_SCANCODE_RSHIFT}, SDL_SCANCODE_Z, 0, 0x2C5A},
      {"Caps a", {}, SDL_SCANCODE_A, KMOD_CAPS, 0x1E41},
      {"Ctrl q", {SDL_SCANCODE_LCTRL}, SDL_SCANCODE_Q, 0, 0x1011},
      {"right Ctrl a", {SDL_SCANCODE_RCTRL}, SDL_SCANCODE_A, 0, 0x1E01},
      {"Alt x", {SDL_SCANCODE_LALT}, SDL_SCANCODE_X, 0, 0x2D00},
      {"1", {}, SDL_SCANCODE_1, 0, 0x0231},
      {"0", {}, SDL_SCANCODE_0, 0, 0x0B30},
      {"Shift 8", {SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_8, 0, 0x092A},
      {"Esc", {}, SDL_SCANCODE_ESCAPE, 0, 0x011B},
      {"Enter", {}, SDL_SCANCODE_RETURN, 0, 0x1C0D},
      {"keypad Enter", {}, SDL_SCANCODE_KP_ENTER, 0, 0x1C0D},
      {"Backspace", {}, SDL_SCANCODE_BACKSPACE, 0, 0x0E08},
      {"Tab", {}, SDL_SCANCODE_TAB, 0, 0x0F09},
      {"Space", {}, SDL_SCANCODE_SPACE, 0, 0x3920},
      {"F1", {}, SDL_SCANCODE_F1, 0, 0x3B00},
      {"F10", {}, SDL_SCANCODE_F10, 0, 0x4400},
      {"Up", {}, SDL_SCANCODE_UP, 0, 0x4800},
      {"Up with Num Lock", {}, SDL_SCANCODE_UP, KMOD_NUM, 0x4800},
      {"Down", {}, SDL_SCANCODE_DOWN, 0, 0x5000},
      {"Left", {}, SDL_SCANCODE_LEFT, 0, 0x4B00},
      {"Right", {}, SDL_SCANCODE_RIGHT, 0, 0x4D00},
      {"Home", {}, SDL_SCANCODE_HOME, 0, 0x4700},
      {"End", {}, SDL_SCANCODE_END, 0, 0x4F00},
      {"PgUp", {}, SDL_SCANCODE_PAGEUP, 0, 0x4900},
      {"PgDn", {}, SDL_SCANCODE_PAGEDOWN, 0, 0x5100},
      {"Ins", {}, SDL_SCANCODE_INSERT, 0, 0x5200},
      {"Del", {}, SDL_SCANCODE_DELETE, 0, 0x5300},
      {"keypad +", {}, SDL_SCANCODE_KP_PLUS, 0, 0x4E2B},
      {"keypad -", {}, SDL_SCANCODE_KP_MINUS, 0, 0x4A2D},
      {"main -", {}, SDL_SCANCODE_MINUS, 0, 0x0C2D},
      {"main + is Shift =", {SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_EQUALS, 0, 0x0D2B},
      {"keypad 8 without Num Lock", {}, SDL_SCANCODE_KP_8, 0, 0x4800},
      {"keypad 8 with Num Lock", {}, SDL_SCANCODE_KP_8, KMOD_NUM, 0x4838},
      {"?", {SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_SLASH, 0, 0x353F},
      {"Alt grey Up", {SDL_SCANCODE_LALT}, SDL_SCANCODE_UP, 0, 0x9800},
      {"Ctrl keypad /", {SDL_SCANCODE_RCTRL}, SDL_SCANCODE_KP_DIVIDE, 0, 0x9500},
      {"keypad 5 with Num Lock", {}, SDL_SCANCODE_KP_5, KMOD_NUM, 0x4C35},
      {"Shift keypad 1 with Num Lock", {SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_KP_1, KMOD_NUM, 0x4F00},
      {"F11", {}, SDL_SCANCODE_F11, 0, 0x8500},
      {"Ctrl F12", {SDL_SCANCODE_LCTRL}, SDL_SCANCODE_F12, 0, 0x8A00},
      {"Shift alone", {}, SDL_SCANCODE_LSHIFT, 0, 0},
      {"a key the PC did not have", {}, SDL_SCANCODE_APPLICATION, 0, 0},
  };
  for (const auto& c : cases) {
    SDL_KEYBOARD kb;
    EXPECT_EQ(press(&kb, c.mods, c.sc, c.locks), c.word) << c.what;
    // Only the held modifiers are compared. The Ins case leaves the insert state switched on, so
    // testing the whole of shift against 0 would fail.
    EXPECT_EQ(kb.shift & (fbm::SHIFT_LEFT | fbm::SHIFT_RIGHT | fbm::SHIFT_CTRL | fbm::SHIFT_ALT), 0)
        << c.what << ": released again";
  }
}

TEST(SdlKeys, ShiftFlagsFollowTheModifiersHeld) {
  SDL_KEYBOARD kb;
  sdl_keyboard_event(&kb, key(SDL_SCANCODE_LCTRL, true), 0);
  EXPECT_EQ(kb.shift, fbm::SHIFT_CTRL);
  sdl_keyboard_event(&kb, key(SDL_SCANCODE_RSHIFT, true), 0);
  EXPECT_EQ(kb.shift, fbm::SHIFT_CTRL | fbm::SHIFT_RIGHT);
  sdl_keyboard_event(&kb, key(SDL_SCANCODE_RCTRL, true), 0);
  // Both Ctrl keys share one flag, so each has to be followed separately; clearing the flag on
  // either release would lose the one still down.
  sdl_keyboard_event(&kb, key(SDL_SCANCODE_LCTRL, false), 0);
  EXPECT_EQ(kb.shift, fbm::SHIFT_CTRL | fbm::SHIFT_RIGHT);  // the other Ctrl still held
  sdl_keyboard_release_all(&kb);  // focus lost
  EXPECT_EQ(kb.shift, 0);
}

// Keypad digits typed with Alt held make one character when Alt is let go.
TEST(SdlKeys, AltWithKeypadDigitsTypesACharacter) {
  // The digits build a decimal number and its low byte becomes the character, with a scan code of
  // 0. For 300, which is 0x12C, 0x2C is left. In the case with X, the 6 is thrown away and
  // counting starts again, so only the 5 remains.
  struct {
    const char* what;
    std::initializer_list<SDL_Scancode> keys;  // pressed and released with Alt held
    uint16_t word;                             // given when Alt is let go
  } cases[] = {
      {"130", {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0}, 0x0082},
      {"65", {SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_5}, 0x0041},
      {"300 keeps its low byte", {SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_0}, 0x002C},
      {"0 gives nothing", {SDL_SCANCODE_KP_0}, 0},
      {"another key ends the number", {SDL_SCANCODE_KP_6, SDL_SCANCODE_X, SDL_SCANCODE_KP_5}, 0x0005},
      {"grey keys are no digits", {SDL_SCANCODE_UP}, 0},
      {"no digits", {}, 0},
  };
  for (const auto& c : cases) {
    SDL_KEYBOARD kb;
    sdl_keyboard_event(&kb, key(SDL_SCANCODE_LALT, true), 0);
    for (auto k : c.keys) {
      // A digit gives nothing yet; other keys give their Alt words.
      uint16_t expected = k == SDL_SCANCODE_X ? 0x2D00 : k == SDL_SCANCODE_UP ? 0x9800 : 0;
      EXPECT_EQ(sdl_keyboard_event(&kb, key(k, true), 0), expected) << c.what;
      sdl_keyboard_event(&kb, key(k, false), 0);
    }
    EXPECT_EQ(sdl_keyboard_event(&kb, key(SDL_SCANCODE_LALT, false), 0), c.word) << c.what;
    // UINT64_MAX stands for no repeat being due.
    EXPECT_EQ(sdl_keyboard_next_repeat(&kb), UINT64_MAX) << c.what << ": nothing repeats";
  }
}

TEST(SdlKeys, InsFlipsTheInsertState) {
  SDL_KEYBOARD kb;
  press(&kb, {}, SDL_SCANCODE_INSERT);
  EXPECT_TRUE(kb.shift & fbm::SHIFT_INSERT);
  press(&kb, {}, SDL_SCANCODE_KP_0);  // Ins on the keypad
  EXPECT_FALSE(kb.shift & fbm::SHIFT_INSERT);
  // The flag is already off here, so a keypad 0 wrongly taken as Ins would switch it on and be
  // noticed.
  press(&kb, {}, SDL_SCANCODE_KP_0, KMOD_NUM);  // a 0 with Num Lock
  EXPECT_FALSE(kb.shift & fbm::SHIFT_INSERT);
}

TEST(SdlKeys, TheMachineRepeatsAndHostRepeatsAreDropped) {
  SDL_KEYBOARD kb;
  EXPECT_EQ(sdl_keyboard_event(&kb, key(SDL_SCANCODE_RIGHT, true), 1000000), 0x4D00);
  // The host's own repeat is dropped and must not restart the delay either: counted from 1030000,
  // the first repeat would not be due until 1530000, but it is expected at 1500000.
  EXPECT_EQ(sdl_keyboard_event(&kb, key(SDL_SCANCODE_RIGHT, true, 0, true), 1030000), 0);
  EXPECT_EQ(sdl_keyboard_repeat(&kb, 1499999), 0);
  // The first repeat comes 500000 after the press at 1000000, and the next 33000 after that, at
  // 1533000. The looks one unit earlier pin down both limits.
  EXPECT_EQ(sdl_keyboard_repeat(&kb, 1500000), 0x4D00);
  EXPECT_EQ(sdl_keyboard_repeat(&kb, 1532999), 0);
  EXPECT_EQ(sdl_keyboard_repeat(&kb, 1533000), 0x4D00);
  // A late look gets one repeat, not a burst.
  EXPECT_EQ(sdl_keyboard_repeat(&kb, 3000000), 0x4D00);
  // The late look has to move the next due time past 3000000. Stepping on by 33000 from the missed
  // time of 1566000 would leave dozens of repeats still due.
  EXPECT_EQ(sdl_keyboard_repeat(&kb, 3000000), 0);
  sdl_keyboard_event(&kb, key(SDL_SCANCODE_RIGHT, false), 3010000);
  EXPECT_EQ(sdl_keyboard_repeat(&kb, 4000000), 0);
  // Losing focus stops a repeat as well.
  sdl_keyboard_event(&kb, key(SDL_SCANCODE_A, true), 5000000);
  // No release event ever comes for the A key here, so this call alone has to end its repeat.
  sdl_keyboard_release_all(&kb);
  EXPECT_EQ(sdl_keyboard_repeat(&kb, 6000000), 0);
  EXPECT_EQ(sdl_keyboard_next_repeat(&kb), UINT64_MAX);
}

}  // namespace
