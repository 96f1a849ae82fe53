// Alert boxes: geometry on captured frames, answers, and the screen put
// back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/player_machine.h"
#include "tests/support/case_name.h"

namespace {

struct BOX {
  int x0, y0, w, h;
};

// The last capture taken while the alert was up: the one with the grey
// box at its known place.
const HL_CAPTURE* capture_with_box(const BOX& b) {
  const HL_CAPTURE* found = nullptr;
  for (const HL_CAPTURE& c : hl_captures()) {
    if (pixel_of(c, b.x0, b.y0) == ui_colours[UI_DARK] &&
        pixel_of(c, b.x0 + 1, b.y0 + 1) == ui_colours[UI_GREY])
      found = &c;
  }
  return found;
}

// Outline in dark, inside in grey, nothing outside touched.
void expect_box(const HL_CAPTURE& c, const BOX& b, const std::vector<uint8_t>& before) {
  const uint8_t dark = ui_colours[UI_DARK];
  for (int x = b.x0; x < b.x0 + b.w; x++) {
    EXPECT_EQ(pixel_of(c, x, b.y0), dark) << "top at " << x;
    EXPECT_EQ(pixel_of(c, x, b.y0 + b.h - 1), dark) << "bottom at " << x;
  }
  for (int y = b.y0; y < b.y0 + b.h; y++) {
    EXPECT_EQ(pixel_of(c, b.x0, y), dark) << "left at " << y;
    EXPECT_EQ(pixel_of(c, b.x0 + b.w - 1, y), dark) << "right at " << y;
  }
  EXPECT_EQ(pixel_of(c, b.x0 + 1, b.y0 + b.h - 2), ui_colours[UI_GREY]);
  EXPECT_EQ(pixel_of(c, b.x0 + b.w - 2, b.y0 + 1), ui_colours[UI_GREY]);
  // Outside the box the picture is as it was (the cursor aside, which is
  // kept away by the pointer's place in these scenes).
  int changed_outside = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      bool in = x >= b.x0 && x < b.x0 + b.w && y >= b.y0 && y < b.y0 + b.h;
      bool under_cursor = x < 16 && y < 16;  // the pointer rests at (2, 2)
      if (!in && !under_cursor && c.pixels[y * 320 + x] != before[y * 320 + x]) changed_outside++;
    }
  EXPECT_EQ(changed_outside, 0);
}

// A button: a W x H outline without its corners, rounded by inner dots.
void expect_button(const HL_CAPTURE& c, int bx, int by, int W, int H) {
  const uint8_t dark = ui_colours[UI_DARK], grey = ui_colours[UI_GREY];
  for (int x = bx + 2; x < bx + W - 2; x++) {
    EXPECT_EQ(pixel_of(c, x, by), dark) << "button top at " << x;
    EXPECT_EQ(pixel_of(c, x, by + H - 1), dark) << "button bottom at " << x;
  }
  for (int y = by + 2; y < by + H - 2; y++) {
    EXPECT_EQ(pixel_of(c, bx, y), dark) << "button left at " << y;
    EXPECT_EQ(pixel_of(c, bx + W - 1, y), dark) << "button right at " << y;
  }
  EXPECT_EQ(pixel_of(c, bx, by), grey);
  EXPECT_EQ(pixel_of(c, bx + 1, by), grey);
  EXPECT_EQ(pixel_of(c, bx + 1, by + 1), dark);
  EXPECT_EQ(pixel_of(c, bx + W - 2, by + H - 2), dark);
  EXPECT_EQ(pixel_of(c, bx + W, by + 5), grey);
}

// The first column with ink of the text colour in rows y .. y + 5.
int first_ink(const HL_CAPTURE& c, int x_from, int x_to, int y) {
  for (int x = x_from; x < x_to; x++)
    for (int r = 0; r < 6; r++)
      if (pixel_of(c, x, y + r) == ui_colours[UI_BLACK]) return x;
  return -1;
}

HL_SCRIPT keys_script(std::initializer_list<uint16_t> keys) {
  HL_SCRIPT s;
  hl_pointer(&s, hl_ms(1), 2, 2);  // the cursor out of the way
  uint64_t t = 100;
  for (uint16_t k : keys) {
    hl_key(&s, hl_ms(t), k);
    t += 100;
  }
  return s;
}

struct CONTINUE_CASE {
  const char* what;
  std::vector<std::string> lines;
  BOX box;
  int bx, by;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const CONTINUE_CASE& c, std::ostream* os) { *os << c.what; }

class ContinueGeometry : public ::testing::TestWithParam<CONTINUE_CASE> {};

TEST_P(ContinueGeometry, BoxButtonAndText) {
  const CONTINUE_CASE& k = GetParam();
  start_player_machine(keys_script({KEY_ENTER}));
  std::vector<uint8_t> before = fill_screen_pattern();
  std::vector<const char*> lines;
  for (const std::string& l : k.lines) lines.push_back(l.c_str());
  lines.push_back(nullptr);

  EXPECT_EQ(continue_alert(lines.data()), 1);
  EXPECT_EQ(0, std::memcmp(display_form.p, before.data(), 64000)) << "screen put back";

  const HL_CAPTURE* c = capture_with_box(k.box);
  ASSERT_NE(c, nullptr) << k.what;
  expect_box(*c, k.box, before);
  expect_button(*c, k.bx, k.by, 60, 16);
  // "CONTINUE" starts 6 pixels into the button, on its fifth row.
  EXPECT_EQ(first_ink(*c, k.bx + 1, k.bx + 59, k.by + 5), k.bx + 6);
  // The first line starts at x0 + 8, on row y0 + 9.
  EXPECT_EQ(first_ink(*c, k.box.x0 + 1, k.box.x0 + 40, k.box.y0 + 9), k.box.x0 + 8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContinueGeometry,
    ::testing::Values(
        CONTINUE_CASE{"short line", {"Out of memory!"}, {110, 75, 100, 50}, 130, 102},
        CONTINUE_CASE{"twelve characters", {"Twelve chars"}, {116, 75, 88, 50}, 130, 102},
        CONTINUE_CASE{"three lines", {"A", std::string(30, 'W'), "C"}, {62, 66, 196, 68}, 130, 111},
        // Lines too long for the screen are cut at 50 characters and only 17
        // lines are shown, so the box stays on the screen.
        CONTINUE_CASE{"too wide", {std::string(80, 'M')}, {2, 75, 316, 50}, 130, 102},
        CONTINUE_CASE{"too tall",
                      std::vector<std::string>(25, "line"),
                      {116, 3, 88, 194},
                      130,
                      3 + 8 + 9 * 17 + 10}),
    CaseNameFromWhat());

struct YES_NO_CASE {
  const char* what;
  std::vector<HL_EVENT> events;
  int answer;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const YES_NO_CASE& c, std::ostream* os) { *os << c.what; }

HL_EVENT key_at(uint64_t ms, uint16_t key) {
  HL_SCRIPT s;
  hl_key(&s, hl_ms(ms), key);
  return s.events[0];
}
HL_EVENT pointer_at(uint64_t ms, int x, int y) {
  HL_SCRIPT s;
  hl_pointer(&s, hl_ms(ms), x, y);
  return s.events[0];
}
HL_EVENT buttons_at(uint64_t ms, uint16_t b) {
  HL_SCRIPT s;
  hl_buttons(&s, hl_ms(ms), b);
  return s.events[0];
}
std::vector<HL_EVENT> click(uint64_t ms, int x, int y, uint16_t button = 1) {
  return {pointer_at(ms, x, y), buttons_at(ms + 50, button), buttons_at(ms + 100, 0)};
}
std::vector<HL_EVENT> join(std::vector<std::vector<HL_EVENT>> parts) {
  std::vector<HL_EVENT> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class YesNoAnswers : public ::testing::TestWithParam<YES_NO_CASE> {};

// "Exit player program?": the 136 x 50 box at (92, 75), Yes at 112 and No at
// 168, both 36 x 16 on row 102.
TEST_P(YesNoAnswers, Answer) {
  const YES_NO_CASE& k = GetParam();
  HL_SCRIPT s;
  hl_pointer(&s, hl_ms(1), 2, 2);
  for (const HL_EVENT& e : k.events) s.events.push_back(e);
  start_player_machine(s);
  std::vector<uint8_t> before = fill_screen_pattern();
  EXPECT_EQ(yes_no_line("Exit player program?"), k.answer) << k.what;
  EXPECT_EQ(0, std::memcmp(display_form.p, before.data(), 64000));
  EXPECT_FALSE(mouse_buttons & 1) << "returns with the left button up";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YesNoAnswers,
    ::testing::Values(
        YES_NO_CASE{"y", {key_at(100, KEY_y)}, 1}, YES_NO_CASE{"Y", {key_at(100, KEY_Y)}, 1},
        YES_NO_CASE{"n", {key_at(100, KEY_n)}, 0}, YES_NO_CASE{"N", {key_at(100, KEY_N)}, 0},
        YES_NO_CASE{"other keys are ignored", {key_at(100, KEY_x), key_at(200, KEY_ENTER),
                                               key_at(300, KEY_y)}, 1},
        YES_NO_CASE{"left click on Yes", click(100, 120, 110), 1},
        YES_NO_CASE{"Yes corner, inclusive", click(100, 148, 118), 1},
        YES_NO_CASE{"left click on No", click(100, 168, 102), 0},
        YES_NO_CASE{"No far corner, inclusive", click(100, 204, 118), 0},
        YES_NO_CASE{"click beside Yes is ignored",
                    join({click(100, 149, 110), {key_at(400, KEY_y)}}), 1},
        YES_NO_CASE{"click outside the box is ignored",
                    join({click(100, 10, 10), {key_at(400, KEY_y)}}), 1},
        YES_NO_CASE{"right click anywhere is no", click(100, 120, 110, 2), 0}),
    CaseNameFromWhat());

TEST(YesNo, Geometry) {
  start_player_machine(keys_script({KEY_n}));
  std::vector<uint8_t> before = fill_screen_pattern();
  EXPECT_EQ(yes_no_line("Exit player program?"), 0);
  BOX box{92, 75, 136, 50};
  const HL_CAPTURE* c = capture_with_box(box);
  ASSERT_NE(c, nullptr);
  expect_box(*c, box, before);
  expect_button(*c, 112, 102, 36, 16);
  expect_button(*c, 168, 102, 36, 16);
  EXPECT_EQ(first_ink(*c, 113, 147, 107), 112 + 9) << "\"YES\" centred";
  EXPECT_EQ(first_ink(*c, 169, 203, 107), 168 + 12) << "\"NO\" centred";

  char path[] = FB_TEST_OUTPUT_DIR "/alert_yes_no.png";
  EXPECT_TRUE(hl_write_png(*c, path));
}

TEST(ContinueAlert, AnyClickAnswersEvenOutsideTheBox) {
  struct {
    int x, y;
    uint16_t button;
  } const cases[] = {{5, 190, 1}, {5, 190, 2}, {140, 108, 2}};
  for (const auto& c : cases) {
    HL_SCRIPT s;
    for (const HL_EVENT& e : click(100, c.x, c.y, c.button)) s.events.push_back(e);
    // Should the click not answer, this key does, long after it.
    hl_key(&s, hl_ms(5000), KEY_ENTER);
    start_player_machine(s);
    fill_screen_pattern();
    EXPECT_EQ(continue_line("Hello"), 1);
    EXPECT_LT(mach_micros(), 1000000u) << "button " << c.button << " at " << c.x << "," << c.y;
    EXPECT_FALSE(mouse_buttons & 1);
  }
}

// Over a picture whose colours would make the box unreadable (here every
// entry the same grey), the alert shows itself in entries 251 to 255 loaded
// with the interface's own colours: black, dark grey, grey, light grey, red.
TEST(ContinueAlert, OverAnUnreadablePictureUsesItsOwnColours) {
  start_player_machine(keys_script({KEY_ENTER}));
  uint8_t flat[768];
  std::memset(flat, 10, sizeof flat);
  display_form.cmap = flat;
  jset_colors(0, 256, flat);
  std::vector<uint8_t> before = fill_screen_pattern();
  EXPECT_EQ(continue_line("Out of memory!"), 1);
  display_form.cmap = startup_palette;

  const HL_CAPTURE* shown = nullptr;
  for (const HL_CAPTURE& c : hl_captures())
    if (pixel_of(c, 110, 75) != before[75 * 320 + 110]) shown = &c;
  ASSERT_NE(shown, nullptr);
  const uint8_t ideal[15] = {0, 0, 0, 24, 24, 24, 42, 42, 42, 58, 58, 58, 63, 0, 0};
  EXPECT_EQ(0, std::memcmp(shown->dac + 251 * 3, ideal, 15));
  EXPECT_EQ(int(pixel_of(*shown, 110, 75)), 252) << "outline in dark grey";
  EXPECT_EQ(int(pixel_of(*shown, 111, 76)), 253) << "inside in grey";
  EXPECT_EQ(screen_text(*shown, 118, 83, 15, 251), "OUT OF MEMORY!") << "text in black";
}

TEST(ContinueAlert, TheCallersTextIsLeftAlone) {
  start_player_machine(keys_script({KEY_ENTER}));
  char line[] = "lower case";
  const char* lines[] = {line, nullptr};
  continue_alert(lines);
  EXPECT_STREQ(line, "lower case");
}

TEST(ContinueAlert, NoMemoryMeansNotShown) {
  start_player_machine(keys_script({KEY_ENTER}));
  std::vector<uint8_t> before = fill_screen_pattern();
  alert_refuse_memory = 1;
  EXPECT_EQ(continue_line("Out of memory!"), -1);
  EXPECT_EQ(yes_no_line("Exit player program?"), -1);
  alert_refuse_memory = 0;
  EXPECT_EQ(0, std::memcmp(display_form.p, before.data(), 64000));
}

// The file alerts and the bad-frame alert: their lines, word for word and
// in order, as the screen shows them (in capitals), with the Continue
// button under them.
struct FILE_ALERT_CASE {
  const char* what;
  void (*show)();
  std::vector<std::string> lines;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const FILE_ALERT_CASE& c, std::ostream* os) { *os << c.what; }

class FileAlerts : public ::testing::TestWithParam<FILE_ALERT_CASE> {};

TEST_P(FileAlerts, Lines) {
  const FILE_ALERT_CASE& k = GetParam();
  start_player_machine(keys_script({KEY_ENTER}));
  std::vector<uint8_t> before = fill_screen_pattern();
  k.show();
  size_t longest = 0;
  for (const std::string& l : k.lines) longest = std::max(longest, l.size());
  const int n = int(k.lines.size());
  int width = (6 * int(longest) > 72 ? 6 * int(longest) : 72) + 16;
  int height = 9 * n + 9 + 16 + 16;
  BOX box{(320 - width) / 2, (200 - height) / 2, width, height};
  const HL_CAPTURE* c = capture_with_box(box);
  ASSERT_NE(c, nullptr) << k.what;
  expect_box(*c, box, before);
  for (int i = 0; i < n; i++)
    EXPECT_EQ(screen_text(*c, box.x0 + 8, box.y0 + 8 + 9 * i, 52, ui_colours[UI_BLACK]), k.lines[i])
        << k.what << ", line " << i + 1;
  const int bx = box.x0 + 8 + (width - 76) / 2, by = box.y0 + 8 + 9 * n + 10;
  expect_button(*c, bx, by, 60, 16);
  EXPECT_EQ(screen_text(*c, bx + 6, by + 4, 9, ui_colours[UI_BLACK]), "CONTINUE");
}

const std::string kLongName =
    "/home/someone/animations/of/the/summer/holidays/by/the/sea/WAVES.FLI";

INSTANTIATE_TEST_SUITE_P(
    Cases, FileAlerts,
    ::testing::Values(
        FILE_ALERT_CASE{"can't find", [] { alert_cant_find("a.fli"); },
                        {"SORRY REELVU CAN'T FIND:", "A.FLI"}},
        FILE_ALERT_CASE{"truncated", [] { alert_truncated("MOVIE.FLI"); },
                        {"MOVIE.FLI", "FILE TRUNCATED!"}},
        FILE_ALERT_CASE{"truncated without a name", [] { alert_truncated(nullptr); },
                        {"", "FILE TRUNCATED!"}},
        FILE_ALERT_CASE{"mangled", [] { alert_mangled("A_LONGER_NAME.FLI"); },
                        {"FILE MANGLED:", "A_LONGER_NAME.FLI"}},
        FILE_ALERT_CASE{"not a FLI", [] { alert_not_fli("X.FLI"); },
                        {"X.FLI", "ISN'T A FLI FILE, SORRY"}},
        FILE_ALERT_CASE{"bad frame", [] { alert_bad_frame(); }, {"BAD MAGIC! NOT A FLI FRAME."}},
        // A name too long for a line keeps its last characters, where the
        // file's own name is, behind "...".
        FILE_ALERT_CASE{"long name keeps its end", [] { alert_cant_find(kLongName.c_str()); },
                        {"SORRY REELVU CAN'T FIND:",
                         "...ONS/OF/THE/SUMMER/HOLIDAYS/BY/THE/SEA/WAVES.FLI"}},
        FILE_ALERT_CASE{"long name truncated", [] { alert_truncated(kLongName.c_str()); },
                        {"...ONS/OF/THE/SUMMER/HOLIDAYS/BY/THE/SEA/WAVES.FLI", "FILE TRUNCATED!"}}),
    CaseNameFromWhat());

}  // namespace
