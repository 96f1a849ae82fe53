// The line editor: each key applied to a field's state, the cursor and the
// first visible character kept as the field shows them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/ui/field.h"
#include "tests/support/case_name.h"

namespace {

// Feeds key codes, clicks and new texts to a field and checks the text, cursor and first visible
// character that result. A Field owns the memory, its constructor ends in field_reset, and the
// tests then call the field functions on its TEXT_FIELD. Most key behaviour sits in the EditCase
// table, which one parameterised test plays key by key; return values, reset, set, swap and click
// have tests of their own.
enum : uint16_t {
  UP = 0x4800,
  DOWN = 0x5000,
  LEFT = 0x4B00,
  RIGHT = 0x4D00,
  HOME = 0x4700,
  BACKSPACE = 0x0E08,
  CTRL_BACKSPACE = 0x0E7F,
  TAB = 0x0F09,
  ENTER = 0x1C0D,
  ESC = 0x011B,
};

// A field over its own buffers.
struct Field {
  // Both buffers have one byte more than the capacity and start as zeros. strncpy writes no
  // terminator when the text fills the capacity, so that last zero is what ends the string.
  // field_reset comes last because it works from the text already copied in.
  Field(int visible, int capacity, const char* text)
      : buffer(size_t(capacity) + 1, 0), prev(size_t(capacity) + 1, 0) {
    f = TEXT_FIELD{2, 2, int16_t(visible), capacity, 0, buffer.data(), prev.data(), 0, 0};
    std::strncpy(buffer.data(), text, size_t(capacity));
    field_reset(&f);
  }
  std::string text() const { return f.buffer; }
  std::vector<char> buffer, prev;
  // Points into the two vectors above, so a copied Field would still edit the buffers of the first
  // one.
  TEXT_FIELD f;
};

// Puts the character in the low byte under one fixed high byte: 'w' (0x77) becomes 0x1E77. The
// cast matters where char is signed, since \xE9 would otherwise extend to 0xFFE9 and lose the
// 0x1E.
std::vector<uint16_t> typed(const char* s) {
  std::vector<uint16_t> keys;
  for (; *s; s++) keys.push_back(uint16_t(0x1E00 | (unsigned char)*s));
  return keys;
}

struct EditCase {
  const char* what;
  int visible, capacity;
  const char* start;
  std::vector<uint16_t> keys;
  const char* text;
  int cursor, first;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.what; }

class Edit : public testing::TestWithParam<EditCase> {};

TEST_P(Edit, LeavesTextCursorAndFirstVisible) {
  const EditCase& e = GetParam();
  Field fl(e.visible, e.capacity, e.start);
  for (uint16_t k : e.keys) field_key(&fl.f, k);
  EXPECT_EQ(fl.text(), e.text);
  EXPECT_EQ(fl.f.length, int(std::strlen(e.text)));
  EXPECT_EQ(fl.f.cursor, e.cursor);
  EXPECT_EQ(fl.f.first, e.first);
  // What the field shows always holds the cursor.
  EXPECT_GE(fl.f.cursor, fl.f.first);
  // Strictly less, because the cursor needs a place of its own even after the last character: 15
  // characters in a field showing 15 give cursor 15 and first 1, an offset of 14.
  EXPECT_LT(fl.f.cursor - fl.f.first, fl.f.visible);
  EXPECT_LE(fl.f.cursor, fl.f.length);
}

// Lets a table row join typed text and single keys in one expression.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Scrolling moves first only as far as the cursor demands. With 5 visible, typing 7 characters
// gives cursor 7 and first 3; six backspaces bring the cursor to 1, and first follows it down to
// 1. Letters are stored in upper case, while \xE9 stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Keys, Edit,
    testing::Values(
        EditCase{"typing into an empty field", 15, 80, "", typed("walk"), "WALK", 4, 0},
        EditCase{"typing up to visible minus one scrolls nothing", 15, 80, "", typed("ABCDEFGHIJKLMN"),
                 "ABCDEFGHIJKLMN", 14, 0},
        EditCase{"the visible-th character scrolls by one", 15, 80, "", typed("ABCDEFGHIJKLMNO"),
                 "ABCDEFGHIJKLMNO", 15, 1},
        EditCase{"each character past visible scrolls by one more", 15, 80, "",
                 typed("ABCDEFGHIJKLMNOPQ"), "ABCDEFGHIJKLMNOPQ", 17, 3},
        EditCase{"typing past capacity is refused", 11, 11, "", typed("*.FLIABCDEFGH"), "*.FLIABCDEF",
                 11, 1},
        EditCase{"inserting in the middle", 15, 80, "WLK", std::vector<uint16_t>{UP, RIGHT} + typed("a"),
                 "WALK", 2, 0},
        EditCase{"up goes to the start", 15, 80, "", typed("ABCDEFGHIJKLMNOPQ") + std::vector<uint16_t>{UP},
                 "ABCDEFGHIJKLMNOPQ", 0, 0},
        EditCase{"down goes to the end", 15, 80, "ABCDEFGHIJKLMNOPQ", {DOWN}, "ABCDEFGHIJKLMNOPQ", 17, 3},
        EditCase{"down in a short text", 15, 80, "ABC", {UP, DOWN}, "ABC", 3, 0},
        EditCase{"left stops at the start", 15, 80, "AB", {LEFT, LEFT, LEFT, LEFT}, "AB", 0, 0},
        EditCase{"left scrolls back", 15, 80, "ABCDEFGHIJKLMNOPQ", std::vector<uint16_t>(15, LEFT) + std::vector<uint16_t>{DOWN} + std::vector<uint16_t>(15, LEFT),
                 "ABCDEFGHIJKLMNOPQ", 2, 2},
        EditCase{"right stops at the end", 15, 80, "AB", {RIGHT, RIGHT, RIGHT}, "AB", 2, 0},
        EditCase{"right scrolls on", 5, 80, "ABCDEFGH", {UP, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT}, "ABCDEFGH",
                 6, 2},
        EditCase{"other extended keys do nothing", 15, 80, "AB", {HOME, 0x5300, 0x3B00}, "AB", 2, 0},
        EditCase{"backspace removes the character before the cursor", 15, 80, "WALK", {LEFT, BACKSPACE},
                 "WAK", 2, 0},
        EditCase{"backspace at the start does nothing", 15, 80, "WALK", {UP, BACKSPACE}, "WALK", 0, 0},
        EditCase{"backspace in an empty field does nothing", 15, 80, "", {BACKSPACE}, "", 0, 0},
        EditCase{"backspace scrolls back past the first visible", 5, 80, "", typed("ABCDEFG") + std::vector<uint16_t>(6, BACKSPACE),
                 "A", 1, 1},
        EditCase{"delete removes the character at the cursor", 15, 80, "WALK", {UP, CTRL_BACKSPACE}, "ALK", 0,
                 0},
        EditCase{"delete at the end removes the last and keeps the cursor at the end", 15, 80, "WALK",
                 {CTRL_BACKSPACE}, "WAL", 3, 0},
        EditCase{"delete at the end then typing appends", 15, 80, "WALK", std::vector<uint16_t>{CTRL_BACKSPACE} + typed("X"),
                 "WALX", 4, 0},
        EditCase{"delete in an empty field does nothing", 15, 80, "", {CTRL_BACKSPACE}, "", 0, 0},
        EditCase{"esc empties the field and typing goes on", 15, 80, "WALK", std::vector<uint16_t>{ESC} + typed("run"),
                 "RUN", 3, 0},
        EditCase{"spaces and other bytes go in as they are", 15, 80, "", typed("my film\xE9"), "MY FILM\xE9", 8,
                 0}),
    CaseNameFromWhat());

// The text is compared before ESC is sent, as ESC empties it.
TEST(EditOutcome, EnterTabAndEscAreReported) {
  Field fl(15, 80, "WALK");
  EXPECT_EQ(field_key(&fl.f, ENTER), FIELD_ENTER);
  EXPECT_EQ(field_key(&fl.f, TAB), FIELD_TAB);
  EXPECT_EQ(fl.text(), "WALK");
  EXPECT_EQ(field_key(&fl.f, ESC), FIELD_EMPTIED);
  EXPECT_EQ(field_key(&fl.f, 0x1E61), FIELD_GOES_ON);
}

// Reset never scrolls: 20 characters with 15 visible put the cursor at 14, the last visible place,
// not at 20 as DOWN would.
TEST(FieldReset, CursorAtTheEndButWithinTheVisibleCharacters) {
  Field shortf(15, 80, "WALK");
  EXPECT_EQ(shortf.f.cursor, 4);
  Field longf(15, 80, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(longf.f.length, 20);
  EXPECT_EQ(longf.f.cursor, 14);
  EXPECT_EQ(longf.f.first, 0);
}

// The checks read the prev vector itself, not the pointer in the TEXT_FIELD. They therefore hold
// only if field_swap exchanges the characters and leaves both pointers where they were.
TEST(FieldSet, KeepsTheOldTextAsThePreviousOneAndUndoSwapsThem) {
  Field fl(15, 80, "OLD.FLI");
  field_set(&fl.f, "NEW.FLI");
  EXPECT_EQ(fl.text(), "NEW.FLI");
  EXPECT_STREQ(fl.prev.data(), "OLD.FLI");
  EXPECT_EQ(fl.f.cursor, 7);
  field_swap(&fl.f);
  EXPECT_EQ(fl.text(), "OLD.FLI");
  EXPECT_STREQ(fl.prev.data(), "NEW.FLI");
  field_swap(&fl.f);
  EXPECT_EQ(fl.text(), "NEW.FLI");
}

TEST(FieldSet, CutsATextLongerThanTheCapacity) {
  Field fl(11, 11, "");
  field_set(&fl.f, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(fl.text(), "ABCDEFGHIJK");
  EXPECT_EQ(fl.f.length, 11);
}

// Two limits apply to the right: the last visible place (4 of 5 here, though the text has 8
// characters) and the end of the text (2 for "AB"). A negative position counts as the first
// character.
TEST(FieldClick, PutsTheCursorUnderThePointerWithinTheText) {
  Field fl(5, 80, "ABCDEFGH");
  field_click(&fl.f, 13);  // third character
  EXPECT_EQ(fl.f.cursor, 2);
  field_click(&fl.f, 200);  // beyond the visible characters
  EXPECT_EQ(fl.f.cursor, 4);
  field_click(&fl.f, -2);
  EXPECT_EQ(fl.f.cursor, 0);
  Field shortf(15, 80, "AB");
  field_click(&shortf.f, 60);  // beyond the text
  EXPECT_EQ(shortf.f.cursor, 2);
}

}  // namespace
