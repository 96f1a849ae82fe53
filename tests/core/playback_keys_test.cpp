// The keys of a running show: what stops it, what locks and unlocks it, and
// the speeds the function keys and "+" / "-" set.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "player/core/playback.h"
#include "player/core/player.h"

namespace {

enum : uint16_t {
  ESC = 0x011B,
  CTRL_A = 0x1E01,
  CTRL_B = 0x3002,
  KEY_A = 0x1E61,
  KEY_X = 0x2D78,
  PLUS = 0x0D2B,
  PAD_PLUS = 0x4E2B,
  MINUS = 0x0C2D,
  PAD_MINUS = 0x4A2D,
  F1 = 0x3B00,
};

const int16_t FILE_SPEED = 7;

struct KeyCase {
  const char* name;
  uint16_t key;
  int ctrl;      // Ctrl held when the key was read
  int locked;    // the show was locked by Ctrl+A
  int pausing;   // a picture's pause is running
  int16_t speed;
  int result;
  int16_t speed_after;
  int locked_after;
  int aborts;    // the running script is to stop
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

uint16_t fkey(int n) { return uint16_t(F1 + ((n - 1) << 8)); }

std::vector<KeyCase> key_cases() {
  std::vector<KeyCase> v = {
      {"EscStopsTheScript", ESC, 0, 0, 0, 5, 0, 5, 0, 1},
      {"EscWhileLockedIsIgnored", ESC, 0, 1, 0, 5, 1, 5, 1, 0},
      {"CtrlLetterLocks", CTRL_A, 1, 0, 0, 5, 1, 5, 1, 0},
      {"CtrlLetterLocksDuringAPicturePause", CTRL_A, 1, 0, 1, 5, 1, 5, 1, 0},
      {"SameCtrlLetterUnlocks", CTRL_A, 1, 1, 0, 5, 1, 5, 0, 0},
      {"OtherCtrlLetterKeepsTheLock", CTRL_B, 1, 1, 0, 5, 1, 5, 1, 0},
      {"LetterWithoutCtrlStopsTheItem", KEY_A, 0, 0, 0, 5, 0, 5, 0, 0},
      {"LockedShowIgnoresKeys", KEY_X, 0, 1, 0, 5, 1, 5, 1, 0},
      {"LockedShowIgnoresSpeedKeys", F1, 0, 1, 0, 5, 1, 5, 1, 0},
      {"OtherKeyStopsTheItem", KEY_X, 0, 0, 0, 5, 0, 5, 0, 0},
      {"FunctionKeyEndsAPicturePause", F1, 0, 0, 1, 5, 0, 5, 0, 0},
      {"PlusRaises", PLUS, 0, 0, 0, 5, 1, 6, 0, 0},
      {"KeypadPlusRaises", PAD_PLUS, 0, 0, 0, 5, 1, 6, 0, 0},
      {"PlusStopsAtTheSliderMaximum", PLUS, 0, 0, 0, 120, 1, 120, 0, 0},
      {"MinusLowers", MINUS, 0, 0, 0, 5, 1, 4, 0, 0},
      {"KeypadMinusLowers", PAD_MINUS, 0, 0, 0, 5, 1, 4, 0, 0},
      {"MinusStopsAtTheSliderMinimum", MINUS, 0, 0, 0, 0, 1, 0, 0, 0},
  };
  static const int16_t f_speeds[10] = {0, 3, 6, 9, 12, 18, 24, 36, 48, FILE_SPEED};
  static std::string names[10];
  for (int n = 1; n <= 10; n++) {
    names[n - 1] = "F" + std::to_string(n) + "SetsItsSpeed";
    v.push_back({names[n - 1].c_str(), fkey(n), 0, 0, 0, 100, 1, f_speeds[n - 1], 0, 0});
  }
  return v;
}

class PlaybackKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PlaybackKeys, ActAsTheShowExpects) {
  const KeyCase& c = GetParam();
  player_reset_state();
  file_speed = FILE_SPEED;
  fli_header.speed = c.speed;
  lock_key = CTRL_A;
  stop_enabled = !c.locked;
  picture_pausing = c.pausing;
  ctrl_down = c.ctrl;
  key_char = int8_t(c.key & 0xFF);
  EXPECT_EQ(playback_key(c.key), c.result);
  EXPECT_EQ(fli_header.speed, c.speed_after);
  EXPECT_EQ(stop_enabled, !c.locked_after);
  EXPECT_EQ(script_abort, c.aborts);
  if (c.locked_after && !c.locked) {
    EXPECT_EQ(lock_key, c.key) << "the key that locked is the one that unlocks";
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, PlaybackKeys, ::testing::ValuesIn(key_cases()),
                         [](const ::testing::TestParamInfo<KeyCase>& i) {
                           return std::string(i.param.name);
                         });

// Without an animation loaded from the menu the slider's maximum is 0: "+"
// cannot raise the speed above it.
TEST(SpeedKey, PlusWithSliderMaximumZero) {
  player_reset_state();
  speed_slider_max = 0;
  speed_key(PLUS);
  EXPECT_EQ(fli_header.speed, 0);
}

}  // namespace
