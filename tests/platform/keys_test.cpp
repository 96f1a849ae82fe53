// Key words from make codes and the shift state: the PC keyboard's tables.
#include <gtest/gtest.h>

#include "platform/common/core.h"

namespace {

using namespace fbm;

// Checks how pc_key_word turns a make code, the shift flags and the extended mark into one 16-bit
// key word. A table covers single combinations, and a loop then runs over the three rows of
// letters, working out the expected words by arithmetic. A word holds the character in its low
// byte and, for a plain key, the make code in its high byte. A low byte of 0 means a key without a
// character, and a whole word of 0 means that the combination gives nothing. The function gets its
// full input with each call, so the order of the cases does not matter.
struct KEY_CASE {
  // Just a label for the failure message; the expected word does not depend on it.
  const char* what;
  uint8_t scan;
  // SHIFT_ flags joined with OR, 0 for none. They cover keys held down, such as Ctrl, as well as
  // the Caps and Num locks.
  uint16_t shift;
  // Tells a grey key from the keypad key with the same make code: with Num on, 0x48 is the digit 8
  // (0x4838) on the keypad but still Up (0x4800) as a grey key.
  bool extended;
  // The high byte is not the make code in every case: Alt 1 has make code 0x02 but gives 0x7800.
  uint16_t word;
};

// Where flags meet, the rows fix which one wins. For the A key, Alt beats Ctrl (0x1E00), Ctrl
// beats Caps (0x1E01), and Caps with Shift cancel out (0x1E61); Caps leaves the digit 1 as it is
// (0x0231). Function keys move to another block of high bytes under each flag: F1 is 0x3B plain,
// 0x54 with Shift, 0x5E with Ctrl and 0x68 with Alt, and F10 lies 9 above it in each block, as in
// 0x5D for Shift. F11 and F12 have a separate run from 0x85 to 0x8C.
const KEY_CASE key_cases[] = {
    {"Esc", 0x01, 0, false, 0x011B},
    {"Enter", 0x1C, 0, false, 0x1C0D},
    {"Backspace", 0x0E, 0, false, 0x0E08},
    {"Tab", 0x0F, 0, false, 0x0F09},
    {"Shift Tab", 0x0F, SHIFT_LEFT, false, 0x0F00},
    {"Space", 0x39, 0, false, 0x3920},
    {"a", 0x1E, 0, false, 0x1E61},
    {"A", 0x1E, SHIFT_RIGHT, false, 0x1E41},
    {"Caps a", 0x1E, SHIFT_CAPS, false, 0x1E41},
    {"Caps Shift a", 0x1E, SHIFT_CAPS | SHIFT_LEFT, false, 0x1E61},
    {"Ctrl A", 0x1E, SHIFT_CTRL, false, 0x1E01},
    {"Ctrl Z", 0x2C, SHIFT_CTRL, false, 0x2C1A},
    {"Ctrl Shift Q", 0x10, SHIFT_CTRL | SHIFT_LEFT, false, 0x1011},
    {"Alt X", 0x2D, SHIFT_ALT, false, 0x2D00},
    {"q", 0x10, 0, false, 0x1071},
    {"m", 0x32, 0, false, 0x326D},
    {"1", 0x02, 0, false, 0x0231},
    {"0", 0x0B, 0, false, 0x0B30},
    {"!", 0x02, SHIFT_LEFT, false, 0x0221},
    {"@", 0x03, SHIFT_LEFT, false, 0x0340},
    {"Caps 1 stays 1", 0x02, SHIFT_CAPS, false, 0x0231},
    {"main -", 0x0C, 0, false, 0x0C2D},
    {"main + (shift =)", 0x0D, SHIFT_LEFT, false, 0x0D2B},
    {"=", 0x0D, 0, false, 0x0D3D},
    {"?", 0x35, SHIFT_LEFT, false, 0x353F},
    {",", 0x33, 0, false, 0x332C},
    {".", 0x34, 0, false, 0x342E},
    {";", 0x27, 0, false, 0x273B},
    {"'", 0x28, 0, false, 0x2827},
    {"\\", 0x2B, 0, false, 0x2B5C},
    {"[", 0x1A, 0, false, 0x1A5B},
    {"`", 0x29, 0, false, 0x2960},
    {"F1", 0x3B, 0, false, 0x3B00},
    {"F10", 0x44, 0, false, 0x4400},
    {"Shift F1", 0x3B, SHIFT_LEFT, false, 0x5400},
    {"Ctrl F10", 0x44, SHIFT_CTRL, false, 0x6700},
    {"Alt F1", 0x3B, SHIFT_ALT, false, 0x6800},
    {"keypad +", 0x4E, 0, false, 0x4E2B},
    {"keypad -", 0x4A, 0, false, 0x4A2D},
    {"keypad *", 0x37, 0, false, 0x372A},
    {"keypad 8 as Up", 0x48, 0, false, 0x4800},
    {"keypad 8 with Num", 0x48, SHIFT_NUM, false, 0x4838},
    {"keypad 8 with Shift", 0x48, SHIFT_LEFT, false, 0x4838},
    {"keypad . with Num", 0x53, SHIFT_NUM, false, 0x532E},
    {"grey Up", 0x48, 0, true, 0x4800},
    {"grey Up ignores Num", 0x48, SHIFT_NUM, true, 0x4800},
    {"grey Down", 0x50, 0, true, 0x5000},
    {"grey Left", 0x4B, 0, true, 0x4B00},
    {"grey Right", 0x4D, 0, true, 0x4D00},
    {"Home", 0x47, 0, true, 0x4700},
    {"End", 0x4F, 0, true, 0x4F00},
    {"PgUp", 0x49, 0, true, 0x4900},
    {"PgDn", 0x51, 0, true, 0x5100},
    {"Ins", 0x52, 0, true, 0x5200},
    {"Del", 0x53, 0, true, 0x5300},
    {"Ctrl Left", 0x4B, SHIFT_CTRL, true, 0x7300},
    {"keypad Enter", 0x1C, 0, true, 0x1C0D},
    {"keypad /", 0x35, 0, true, 0x352F},
    // Alt and Ctrl on the grey keys have words of their own.
    {"Alt grey Home", 0x47, SHIFT_ALT, true, 0x9700},
    {"Alt grey Up", 0x48, SHIFT_ALT, true, 0x9800},
    {"Alt grey PgUp", 0x49, SHIFT_ALT, true, 0x9900},
    {"Alt grey Left", 0x4B, SHIFT_ALT, true, 0x9B00},
    {"Alt grey Right", 0x4D, SHIFT_ALT, true, 0x9D00},
    {"Alt grey End", 0x4F, SHIFT_ALT, true, 0x9F00},
    {"Alt grey Down", 0x50, SHIFT_ALT, true, 0xA000},
    {"Alt grey PgDn", 0x51, SHIFT_ALT, true, 0xA100},
    {"Alt grey Ins", 0x52, SHIFT_ALT, true, 0xA200},
    {"Alt grey Del", 0x53, SHIFT_ALT, true, 0xA300},
    {"Ctrl grey Home", 0x47, SHIFT_CTRL | SHIFT_NUM, true, 0x7700},
    {"Shift grey Del ignores Shift", 0x53, SHIFT_LEFT, true, 0x5300},
    {"Ctrl keypad /", 0x35, SHIFT_CTRL, true, 0x9500},
    {"Alt keypad /", 0x35, SHIFT_ALT, true, 0xA400},
    {"Shift keypad /", 0x35, SHIFT_LEFT, true, 0x352F},
    {"Ctrl keypad Enter", 0x1C, SHIFT_CTRL, true, 0x1C0A},
    {"Alt keypad Enter", 0x1C, SHIFT_ALT, true, 0xA600},
    {"Alt main Enter", 0x1C, SHIFT_ALT, false, 0x1C00},
    {"Ctrl main Enter", 0x1C, SHIFT_CTRL, false, 0x1C0A},
    // The numeric keypad: Num Lock and Shift undo each other; Ctrl and
    // Alt ignore both.
    {"keypad 5", 0x4C, 0, false, 0x4C00},
    {"keypad 5 with Num", 0x4C, SHIFT_NUM, false, 0x4C35},
    {"keypad 7 with Num and Shift", 0x47, SHIFT_NUM | SHIFT_RIGHT, false, 0x4700},
    {"keypad 0 with Num", 0x52, SHIFT_NUM, false, 0x5230},
    {"Ctrl keypad 9 with Num", 0x49, SHIFT_CTRL | SHIFT_NUM, false, 0x8400},
    {"Ctrl keypad 5", 0x4C, SHIFT_CTRL, false, 0x8F00},
    {"Ctrl keypad 3", 0x51, SHIFT_CTRL, false, 0x7600},
    {"Alt keypad digit alone gives nothing", 0x47, SHIFT_ALT, false, 0},
    {"Ctrl keypad *", 0x37, SHIFT_CTRL, false, 0x9600},
    {"Alt keypad *", 0x37, SHIFT_ALT, false, 0x3700},
    {"Ctrl keypad -", 0x4A, SHIFT_CTRL, false, 0x8E00},
    {"Alt keypad +", 0x4E, SHIFT_ALT, false, 0x4E00},
    {"Shift keypad + stays +", 0x4E, SHIFT_LEFT | SHIFT_NUM, false, 0x4E2B},
    // Main keys under Ctrl and Alt.
    {"Alt Esc", 0x01, SHIFT_ALT, false, 0x0100},
    {"Ctrl Backspace", 0x0E, SHIFT_CTRL, false, 0x0E7F},
    {"Alt Backspace", 0x0E, SHIFT_ALT, false, 0x0E00},
    {"Ctrl Tab", 0x0F, SHIFT_CTRL, false, 0x9400},
    {"Alt Tab", 0x0F, SHIFT_ALT, false, 0xA500},
    {"Alt 1", 0x02, SHIFT_ALT, false, 0x7800},
    {"Alt 0", 0x0B, SHIFT_ALT, false, 0x8100},
    {"Alt -", 0x0C, SHIFT_ALT, false, 0x8200},
    {"Alt =", 0x0D, SHIFT_ALT, false, 0x8300},
    {"Ctrl -", 0x0C, SHIFT_CTRL, false, 0x0C1F},
    {"Ctrl 6", 0x07, SHIFT_CTRL, false, 0x071E},
    {"Ctrl ]", 0x1B, SHIFT_CTRL, false, 0x1B1D},
    {"Ctrl \\", 0x2B, SHIFT_CTRL, false, 0x2B1C},
    {"Ctrl ; gives nothing", 0x27, SHIFT_CTRL, false, 0},
    {"Alt ;", 0x27, SHIFT_ALT, false, 0x2700},
    {"Alt /", 0x35, SHIFT_ALT, false, 0x3500},
    {"Alt Space", 0x39, SHIFT_ALT, false, 0x3920},
    {"Ctrl Alt a is Alt a", 0x1E, SHIFT_CTRL | SHIFT_ALT, false, 0x1E00},
    {"Caps Ctrl a", 0x1E, SHIFT_CAPS | SHIFT_CTRL, false, 0x1E01},
    {"~", 0x29, SHIFT_LEFT, false, 0x297E},
    {"\"", 0x28, SHIFT_LEFT, false, 0x2822},
    {"|", 0x2B, SHIFT_LEFT, false, 0x2B7C},
    {"}", 0x1B, SHIFT_LEFT, false, 0x1B7D},
    {"_", 0x0C, SHIFT_LEFT, false, 0x0C5F},
    {"Shift Backspace", 0x0E, SHIFT_LEFT, false, 0x0E08},
    // Function keys, F11 and F12 included.
    {"Shift F10", 0x44, SHIFT_LEFT, false, 0x5D00},
    {"Ctrl F1", 0x3B, SHIFT_CTRL, false, 0x5E00},
    {"Alt F10", 0x44, SHIFT_ALT, false, 0x7100},
    {"F11", 0x57, 0, false, 0x8500},
    {"F12", 0x58, 0, false, 0x8600},
    {"Shift F11", 0x57, SHIFT_LEFT, false, 0x8700},
    {"Shift F12", 0x58, SHIFT_RIGHT, false, 0x8800},
    {"Ctrl F11", 0x57, SHIFT_CTRL, false, 0x8900},
    {"Ctrl F12", 0x58, SHIFT_CTRL, false, 0x8A00},
    {"Alt F11", 0x57, SHIFT_ALT, false, 0x8B00},
    {"Alt F12", 0x58, SHIFT_ALT, false, 0x8C00},
    {"Ctrl 2 is NUL", 0x03, SHIFT_CTRL, false, 0x0300},
    {"Ctrl 1 gives nothing", 0x02, SHIFT_CTRL, false, 0},
    {"Left Shift alone", 0x2A, 0, false, 0},
    {"Ctrl alone", 0x1D, 0, false, 0},
    {"beyond the table", 0x7F, 0, false, 0},
};

TEST(PcKeyWord, MatchesTheBiosTables) {
  // EXPECT and not ASSERT, so one run goes through the whole table and reports each row that
  // differs by its label.
  for (const auto& c : key_cases)
    EXPECT_EQ(pc_key_word(c.scan, c.shift, c.extended), c.word) << c.what;
}

TEST(PcKeyWord, EveryLetterGivesItsCharacterAndCtrlCode) {
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // Make codes of the first key in each row. They go up by one from left to right, so S, the
  // second key of the middle row, is 0x1E + 1 = 0x1F and its word is 0x1F73.
  const uint8_t first[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r) {
    // Stops at the string's NUL, so the rows may differ in length: 10, 9 and 7 letters.
    for (int i = 0; rows[r][i]; ++i) {
      uint8_t scan = uint8_t(first[r] + i);
      char ch = rows[r][i];
      // The shift is done in int, so the make code is not cut off at 8 bits. The letters are ASCII
      // and thus positive, so the OR leaves the high byte alone.
      EXPECT_EQ(pc_key_word(scan, 0, false), (scan << 8) | ch) << ch;
      // ASCII capitals lie 32 below the small letters: q, 0x71, becomes Q, 0x51, and the word is
      // 0x1051.
      EXPECT_EQ(pc_key_word(scan, SHIFT_LEFT, false), (scan << 8) | (ch - 32)) << ch;
      // Ctrl numbers the letters from 1 for a: q is the 17th, which makes 0x1011, the word the
      // table has for Ctrl Shift Q too.
      EXPECT_EQ(pc_key_word(scan, SHIFT_CTRL, false), (scan << 8) | (ch - 'a' + 1)) << ch;
    }
  }
}

}  // namespace
