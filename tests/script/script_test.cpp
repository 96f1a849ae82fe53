// The script interpreter run alone on script files in a scratch folder:
// what it reads, what it asks play_file to show, and what it reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "player/core/player.h"
#include "player/script/script.h"
#include "tests/script/player_fakes.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// One recorded call of the play hook: the arguments that a script decides, without the seventh.
// The defaulted comparison covers every field, so a test can compare a whole list of plays at
// once. in and out hold token numbers, such as 30 for FADEIN, 31 for FADEOUT and 32 for CUT.
struct PLAY {
  std::string name;
  int speed, pause, loops, in, out;
  bool operator==(const PLAY&) const = default;
};

// GoogleTest prints a PLAY through this when a comparison fails. item("A.FLI", 5, 0, 3, 30, 31)
// comes out as "A.FLI S5 P0 L3 T30/31".
std::ostream& operator<<(std::ostream& os, const PLAY& p) {
  return os << p.name << " S" << p.speed << " P" << p.pause << " L" << p.loops << " T" << p.in
            << "/" << p.out;
}

// plays, alerts, esc_after_plays and on_play are shared by the hooks below and the tests. SetUp
// resets them for each test; a test that runs several scripts has to clear what it compares
// between runs.
std::vector<PLAY> plays;
std::vector<std::vector<std::string>> alerts;
// A negative value means no Esc. The number is compared with the size of plays, so clearing plays
// also starts the count again.
long esc_after_plays = -1;  // Esc pressed during this play (1-based)
// Called after the item has been added to plays, so plays.size() is 1 while the first item is
// showing.
std::function<void(const std::string&)> on_play;

// Only s is turned to upper case, and only its ASCII letters, so suffix must be given in capitals.
bool ends_with_ignoring_case(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  // Without this test s.size() - n would wrap round for a name shorter than the suffix, and the
  // loop would read outside the string.
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; i++) {
    char c = s[s.size() - n + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != suffix[i]) return false;
  }
  return true;
}

int record_play(const char* name, int speed, int pause, int loops, int in, int out, int) {
  plays.push_back({name, speed, pause, loops, in, out});
  if (on_play) on_play(name);
  // Sets the flag that Esc would set during playback. From the chosen play on it is set at every
  // play, so an interpreter that missed it once is told again.
  if (esc_after_plays >= 0 && static_cast<long>(plays.size()) >= esc_after_plays) script_abort = 1;
  std::string s(name);
  return ends_with_ignoring_case(s, ".FLI") || ends_with_ignoring_case(s, ".GIF");
}

// Stands in for the alert box. The list of lines ends with a null pointer; the text is copied into
// strings so that it can be compared after the run.
int record_alert(const char* const* lines) {
  std::vector<std::string> v;
  for (; *lines; lines++) v.emplace_back(*lines);
  alerts.push_back(v);
  return 1;
}

// The play a test expects. The defaults are what an item without options is played with: speed -1,
// no pause, one loop and a cut at both ends.
PLAY item(const char* name, int speed = -1, int pause = 0, int loops = 1, int in = TOK_CUT,
          int out = TOK_CUT) {
  return {name, speed, pause, loops, in, out};
}

// Each test runs with a scratch folder as the current folder, because the scripts name their files
// without a path.
class Script : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be read before the change of folder below, or TearDown would have no way back.
    old_dir_ = fs::current_path();
    dir_ = scratch_.path;
    fs::current_path(dir_);
    plays.clear();
    alerts.clear();
    esc_after_plays = -1;
    on_play = nullptr;
    // Replaces the whole RUN_STATE, so a script_abort left set by an earlier test cannot end this
    // one's show. The names exit_to_dos, script_abort and stop_enabled are references into it and
    // see the new values.
    run_state_reset();
    script_reset_state();
    script_play_hook = record_play;
    script_alert_hook = record_alert;
    fake_keys.clear();
    // Files the scripts name.
    for (const char* f : {"A.FLI", "B.FLI", "C.FLI", "A.GIF", "B.GIF", "NOTES.TXT"}) write(f, "x");
  }
  // Runs before the fixture's members are destroyed, so the process has left the scratch folder by
  // the time scratch_ goes.
  void TearDown() override {
    fs::current_path(old_dir_);
  }
  static void write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps CR, LF and Ctrl-Z just as the test wrote them. The temporary stream is
    // closed at the end of the statement, so the file is complete before a script is opened.
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // Runs name as a script started from the command line; returns exit_to_dos.
  static int run(const char* name = "T.SCR") {
    // run_script needs a buffer it can write to, since it leaves the name of a linked script
    // there. A name over 85 characters would be cut here, which is why the test of long names
    // brings its own buffer.
    char buf[86];
    std::snprintf(buf, sizeof buf, "%s", name);
    // Starts from 1, so a script with EXITTOPLAYER shows up as a returned 0.
    exit_to_dos = 1;
    run_script(buf);
    return exit_to_dos;
  }
  static int run_text(const std::string& text) {
    // The name is fixed, which is why the expected alerts say "in T.SCR". Each call overwrites the
    // script of the one before.
    write("T.SCR", text);
    return run();
  }

  SCRATCH_DIR scratch_{"script"};
  fs::path dir_, old_dir_;
};

// ---------------------------------------------------------------- lexer

// "type text line" for every token of the file, up to the end.
std::vector<std::string> tokens_of(const std::string& bytes) {
  std::ofstream("LEX.SCR", std::ios::binary) << bytes;
  std::vector<std::string> out;
  open_script("LEX.SCR");
  // The limit makes a lexer that never reaches the end fail the comparison instead of hanging the
  // test.
  for (int guard = 0; guard < 200; guard++) {
    int t = get_token();
    // The end token itself is not listed. A token of type 0 with empty text is, and appears as "0
    // 0" with two spaces because nothing stands between type and line.
    if (t == TOK_END) break;
    // The line is the lexer's own count, which starts at 0; the alerts count from 1.
    out.push_back(std::to_string(t) + " " + script_token.text + " " +
                  std::to_string(script_token.line));
  }
  close_script();
  return out;
}

struct LEX_CASE {
  const char* what;
  std::string bytes;
  std::vector<std::string> tokens;
};

// The token types are written as plain numbers, so renumbering them fails here. In the rows, 3 is
// a word, 4 a number, 10 to 13 the options -S, -P, -L and -T, 20 to 23 the keywords, and 30 to 32
// the transitions.
TEST_F(Script, LexerReadsWordsOptionsAndLineNumbers) {
  // A word ends after 32 letters and the character after it is used up as its separator. Here the
  // first token ends in 5, the 6 is dropped, and the next token is 789WXYZ. When that 33rd
  // character is a line end, it still counts as one, as the row after shows.
  const std::string w40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ";  // 40 letters
  const LEX_CASE cases[] = {
      {"separators", "a.fli\tb.fli\vc.fli\fd.fli,e.fli", {"3 A.FLI 0", "3 B.FLI 0", "3 C.FLI 0",
                                                         "3 D.FLI 0", "3 E.FLI 0"}},
      {"letter case and keywords", "link Loop exittodos ExitToPlayer fadein FadeOut cut",
       {"21 LINK 0", "22 LOOP 0", "20 EXITTODOS 0", "23 EXITTOPLAYER 0", "30 FADEIN 0",
        "31 FADEOUT 0", "32 CUT 0"}},
      {"line ends count, lone CR too", "A\nB\rC\n\nD", {"3 A 0", "3 B 1", "3 C 2", "3 D 4"}},
      {"comment after a space", "X.FLI ;comment\nB", {"3 X.FLI 0", "3 B 1"}},
      {"comment right after the word", "X.FLI;comment -S 5\nB", {"3 X.FLI 0", "3 B 1"}},
      {"comment line keeps the count", ";only a comment\n;another\nB", {"3 B 2"}},
      {"-S10 splits after the option", "-S10", {"10 -S10 0", "4 10 0"}},
      {"-S 10", "-S 10", {"10 -S 0", "4 10 0"}},
      {"the remainder is never an option", "-S-P", {"10 -S-P 0", "3 -P 0"}},
      {"options in their order, anywhere", "-TS --L -P3", {"13 -TS 0", "3 S 0", "12 --L 0",
                                                          "3 L 0", "11 -P3 0", "4 3 0"}},
      {"numbers and signs", "+5 -7 - + 12x", {"4 +5 0", "4 -7 0", "4 - 0", "4 + 0", "3 12X 0"}},
      {"40-letter word", w40 + " NEXT",
       {"3 " + w40.substr(0, 32) + " 0", "3 " + w40.substr(33) + " 0", "3 NEXT 0"}},
      {"32 letters then a line end", w40.substr(0, 32) + "\nB",
       {"3 " + w40.substr(0, 32) + " 0", "3 B 1"}},
      {"Ctrl-Z ends the file", "A\n\x1a" "B\nC", {"3 A 0", "0  0"}},
      {"trailing separators give an empty word", "A  \n", {"3 A 0", "0  0"}},
  };
  for (const LEX_CASE& c : cases) EXPECT_EQ(tokens_of(c.bytes), c.tokens) << c.what;
}

TEST_F(Script, CrLfArrivesAsOneLineEnd) {
  EXPECT_EQ(tokens_of("A\r\nB\r\n\r\nC\r\n"),
            (std::vector<std::string>{"3 A 0", "3 B 1", "3 C 3", "0  3"}));
}

// Values keep their low 16 bits and are read as signed: 65541 - 65536 gives 5, and 32768 becomes
// -32768. A sign alone counts as the number 0, but a second sign or any letter makes the text no
// number.
TEST(ScriptNumber, SixteenBitArithmetic) {
  struct {
    const char* text;
    int is_number;
    int16_t value;
  } const cases[] = {
      {"0", 1, 0},          {"120", 1, 120},           {"+7", 1, 7},
      {"-5", 1, -5},        {"+", 1, 0},               {"-", 1, 0},
      {"32767", 1, 32767},  {"32768", 1, -32768},      {"65535", 1, -1},
      {"65536", 1, 0},      {"65541", 1, 5},           {"-32768", 1, -32768},
      {"1a", 0, 0},         {"--1", 0, 0},             {"+-1", 0, 0},
      {"1+", 0, 0},         {"A", 0, 0},
  };
  for (const auto& c : cases) {
    // No row expects 12345, so a parse_number that returns 1 without storing a value is caught.
    int16_t v = 12345;
    int r = parse_number(c.text, &v);
    EXPECT_EQ(r, c.is_number) << c.text;
    // The value is compared only for text that is a number; what v holds after a refusal is left
    // open.
    if (r) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // A long run of digits wraps without trouble: 10^29 mod 65536.
  int16_t v = 0;
  ASSERT_EQ(parse_number("100000000000000000000000000000", &v), 1);
  uint16_t expect = 1;
  // Cutting to 16 bits at each step gives the same remainder as cutting once at the end. From the
  // sixteenth step on it is 0, because 10^16 is a multiple of 2^16.
  for (int i = 0; i < 29; i++) expect = static_cast<uint16_t>(expect * 10u);
  EXPECT_EQ(static_cast<uint16_t>(v), expect);
}

// ---------------------------------------------------------------- playing

struct PLAY_CASE {
  const char* what;
  std::string script;
  std::vector<PLAY> plays;
};

// Ranges are 0 to 120 for speed, 0 to 14400 for pause and 0 to 999 for loops; a value outside
// falls back to the default without an alert. Each -T sets both transitions afresh, so in the row
// with two of them the earlier FADEIN is lost and the item gets 32/31. NOTES.TXT exists, so it
// passes the check and is offered to the hook, whose 0 raises no alert.
TEST_F(Script, PlaysItemsWithTheirOptions) {
  const PLAY_CASE cases[] = {
      {"all options", "A.FLI -S5 -L3 -T FADEIN FADEOUT\n", {item("A.FLI", 5, 0, 3, 30, 31)}},
      {"defaults", "A.FLI", {item("A.FLI")}},
      {"out-of-range values become defaults", "A.FLI -S200 -P20000 -L1000\nB.FLI -S-1 -P-1 -L-1",
       {item("A.FLI"), item("B.FLI")}},
      {"limits are in range", "A.FLI -S0 -P0 -L0\nB.FLI -S120 -P14400 -L999",
       {item("A.FLI", 0, 0, 0), item("B.FLI", 120, 14400, 999)}},
      {"16-bit values wrap before the range check", "A.FLI -S65541", {item("A.FLI", 5)}},
      {"picture with a pause, then an animation", "A.GIF -P 3 B.FLI",
       {item("A.GIF", -1, 3), item("B.FLI")}},
      {"-S10 and -S 10", "A.FLI -S10\nB.FLI -S 10", {item("A.FLI", 10), item("B.FLI", 10)}},
      {"options spread over lines", "A.FLI\n-S\n7\n-L\n2 B.FLI",
       {item("A.FLI", 7, 0, 2), item("B.FLI")}},
      {"later option wins", "A.FLI -S3 -S4", {item("A.FLI", 4)}},
      {"cut changes nothing", "A.FLI -T CUT FADEOUT CUT", {item("A.FLI", -1, 0, 1, 32, 31)}},
      {"two -T options", "A.FLI -T FADEIN -S2 -T FADEOUT", {item("A.FLI", 2, 0, 1, 32, 31)}},
      {"lower-case names", "a.fli -s2 -tfadein", {item("A.FLI", 2, 0, 1, 30, 32)}},
      {"comments after names", "A.FLI ; first\nB.FLI;second\n; C.FLI\n",
       {item("A.FLI"), item("B.FLI")}},
      {"other files are offered, not reported", "NOTES.TXT A.FLI",
       {item("NOTES.TXT"), item("A.FLI")}},
      {"CR LF lines", "A.FLI -S1\r\nB.FLI\r\n", {item("A.FLI", 1), item("B.FLI")}},
      {"Ctrl-Z ends the script", "A.FLI\r\nB.FLI\r\n\x1aMISSING.FLI\r\n",
       {item("A.FLI"), item("B.FLI")}},
      {"names no file at all", "; nothing here\n\n  \n", {}},
      {"empty file", "", {}},
  };
  for (const PLAY_CASE& c : cases) {
    // The rows share one fixture, so what the last row recorded must go before the next script
    // runs.
    plays.clear();
    alerts.clear();
    run_text(c.script);
    EXPECT_EQ(plays, c.plays) << c.what;
    EXPECT_TRUE(alerts.empty()) << c.what << ": " << (alerts.empty() ? "" : alerts[0][0]);
  }
}

// The count is the total number of showings, not of repeats: LOOP 3 after two items gives six
// plays. LOOP goes back to the start of the script, and once its count is used up the script goes
// on behind it.
TEST_F(Script, LoopCounts) {
  const PLAY_CASE cases[] = {
      {"LOOP 0 shows once", "A.FLI B.GIF\nLOOP 0\n", {item("A.FLI"), item("B.GIF")}},
      {"LOOP 1 shows once", "A.FLI B.GIF\nLOOP 1\n", {item("A.FLI"), item("B.GIF")}},
      {"LOOP 3 shows three times", "A.FLI B.GIF\nLOOP 3\n",
       {item("A.FLI"), item("B.GIF"), item("A.FLI"), item("B.GIF"), item("A.FLI"),
        item("B.GIF")}},
      {"out of range is 1", "A.FLI\nLOOP 1000\n", {item("A.FLI")}},
      {"statements after LOOP run once", "A.FLI\nLOOP 2\nB.FLI\n",
       {item("A.FLI"), item("A.FLI"), item("B.FLI")}},
      {"a second LOOP only skips its count", "A.FLI\nLOOP 2\nB.FLI\nLOOP 5\nC.FLI",
       {item("A.FLI"), item("A.FLI"), item("B.FLI"), item("C.FLI")}},
      {"LOOP before the items", "LOOP 3\nA.FLI\n", {item("A.FLI")}},
      {"a pass that shows nothing is not repeated", "NOTES.TXT\nLOOP 999\nA.FLI",
       {item("NOTES.TXT"), item("A.FLI")}},
      {"nothing but LOOP 999", "LOOP 999\n", {}},
  };
  for (const PLAY_CASE& c : cases) {
    plays.clear();
    alerts.clear();
    run_text(c.script);
    EXPECT_EQ(plays, c.plays) << c.what;
    EXPECT_TRUE(alerts.empty()) << c.what;
  }
}

TEST_F(Script, Loop999RunsUntilEsc) {
  // Items alternate from A.FLI at index 0, so the seventh play, index 6, is A.FLI again. C.FLI is
  // never reached, because a count of 999 has no end.
  esc_after_plays = 7;  // Esc during the seventh item
  run_text("A.FLI B.GIF\nLOOP 999\nC.FLI\n");
  ASSERT_EQ(plays.size(), 7u);
  for (size_t i = 0; i < plays.size(); i++) EXPECT_EQ(plays[i].name, i % 2 ? "B.GIF" : "A.FLI");
  EXPECT_TRUE(alerts.empty());
}

// Keys typed while an item plays that reads none of them (the stand-in
// playback reads no keys) are what the interpreter finds between items.
TEST_F(Script, KeysLeftBetweenItems) {
  // Key words as INT 16h gives them: scan code in the high byte, ASCII code in the low one, so
  // 0x1B is Esc and 0x78 a small x.
  constexpr uint16_t ESC = 0x011B, X = 0x2D78;
  struct {
    const char* what;
    std::string script;
    int stop_enabled;
    std::vector<uint16_t> typed;  // during the first item
    std::vector<std::string> played;
    std::vector<size_t> waiting;  // keys waiting as each item began
  } const cases[] = {
      {"Esc ends the show", "A.FLI B.FLI C.FLI", 1, {ESC}, {"A.FLI"}, {0}},
      {"a locked show goes on; nobody takes the Esc", "A.FLI B.FLI C.FLI", 0, {ESC},
       {"A.FLI", "B.FLI", "C.FLI"}, {0, 1, 0}},
      {"a key is left for the next item", "A.FLI B.FLI", 1, {X}, {"A.FLI", "B.FLI"}, {0, 1}},
      {"an Esc behind a key nobody takes", "A.FLI\nLOOP 999\n", 1, {X, ESC},
       {"A.FLI", "A.FLI"}, {0, 2}},
      {"Esc ends a chain of links", "A.FLI LINK N.SCR", 1, {ESC}, {"A.FLI"}, {0}},
  };
  write("N.SCR", "B.FLI");
  for (const auto& c : cases) {
    plays.clear();
    alerts.clear();
    fake_keys.clear();
    // With 0 the show is locked and Esc must not end it.
    stop_enabled = c.stop_enabled;
    esc_after_plays = 20;  // a show that misses its Esc fails rather than hangs
    std::vector<size_t> waiting;
    // The count is taken before the keys are typed, so the first entry is 0 in every row. A key
    // left waiting through a whole item is gone after it: with X and Esc typed, the second item
    // begins with both waiting, then X is dropped and the Esc behind it ends the show.
    on_play = [&](const std::string&) {
      waiting.push_back(fake_keys.size());
      if (plays.size() == 1) fake_keys.insert(fake_keys.end(), c.typed.begin(), c.typed.end());
    };
    run_text(c.script);
    std::vector<std::string> names;
    for (const PLAY& p : plays) names.push_back(p.name);
    EXPECT_EQ(names, c.played) << c.what;
    EXPECT_EQ(waiting, c.waiting) << c.what;
    // No key may remain once the show is over, whether it ended the show or was merely dropped.
    EXPECT_TRUE(fake_keys.empty()) << c.what;
    EXPECT_TRUE(alerts.empty()) << c.what;
  }
}

TEST_F(Script, EscEndsTheWholeChain) {
  write("NEXT.SCR", "C.FLI\n");
  // The flag is set during A.FLI, so neither the next item of this script nor the linked script
  // may follow.
  esc_after_plays = 1;
  run_text("A.FLI B.FLI\nLINK NEXT.SCR\n");
  EXPECT_EQ(plays, (std::vector<PLAY>{item("A.FLI")}));
}

TEST_F(Script, LinkInTheMiddleIgnoresTheRest) {
  // The small letters in the link work because the lexer turns words into capitals, which gives
  // the name of the file written below.
  write("NEXT.SCR", "C.FLI -S2\nlink last.scr\nB.FLI\n");
  write("LAST.SCR", "B.GIF\n");
  // MISSING.FLI stands behind the LINK and raises no alert, so the checking pass stops reading a
  // script at its LINK just as the playing pass does.
  run_text("A.FLI\nLINK NEXT.SCR\nB.FLI\nMISSING.FLI\n");
  EXPECT_EQ(plays, (std::vector<PLAY>{item("A.FLI"), item("C.FLI", 2), item("B.GIF")}));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(Script, PlayingPassLeavesTheLastLinkedNameInTheBuffer) {
  write("NEXT.SCR", "B.FLI\n");
  write("T.SCR", "A.FLI LINK next.scr\n");
  char buf[86] = "T.SCR";
  run_script(buf);
  // The name comes back as the lexer read it, in capitals. A caller therefore cannot count on its
  // buffer still holding the script it started.
  EXPECT_STREQ(buf, "NEXT.SCR");
}

TEST_F(Script, ExitFlagsTakeEffectOnlyWhenPlayed) {
  struct {
    const char* script;
    int start, exit_to_dos;
  } const cases[] = {
      {"A.FLI EXITTOPLAYER", 1, 0},
      {"EXITTOPLAYER A.FLI exittodos", 1, 1},
      {"A.FLI EXITTODOS", 0, 1},
      {"A.FLI", 0, 0},
      // An error: nothing plays and the flag stays as it was.
      {"EXITTOPLAYER MISSING.FLI", 1, 1},
      {"EXITTODOS MISSING.FLI", 0, 0},
  };
  for (const auto& c : cases) {
    write("T.SCR", c.script);
    char buf[86] = "T.SCR";
    // Set here rather than through run(), which would start every row from 1. In the rows with an
    // error the keyword comes before the missing file, so a checking pass that already acted on it
    // would change the flag.
    exit_to_dos = c.start;
    run_script(buf);
    EXPECT_EQ(exit_to_dos, c.exit_to_dos) << c.script;
  }
}

// ---------------------------------------------------------------- errors

struct ERROR_CASE {
  const char* what;
  std::string script;
  std::vector<std::string> alert;
};

std::vector<std::string> lines(std::initializer_list<const char*> l) {
  // The text is copied during the call, so a row may pass the c_str() of a temporary string.
  return std::vector<std::string>(l.begin(), l.end());
}

TEST_F(Script, ErrorsShowTheLinesAroundThemAndPlayNothing) {
  // 68 characters, of which the alert keeps the first 45.
  const std::string long_line = "A.FLI ; " + std::string(60, 'x');
  const ERROR_CASE cases[] = {
      {"missing item on line 3", "A.FLI\nB.FLI -S2\nMISSING.FLI -S5\nC.FLI\nB.FLI\n",
       lines({"Error near line 3 in T.SCR", "Trouble opening  MISSING.FLI", "  ",
              "[2] B.FLI -S2 ", "[3] MISSING.FLI -S5 ", "[4] C.FLI "})},
      {"name ending its line is reported on the next", "A.FLI\nMISSING.FLI\nB.FLI\n",
       lines({"Error near line 3 in T.SCR", "Trouble opening  MISSING.FLI", "  ",
              "[2] MISSING.FLI ", "[3] B.FLI "})},
      {"error on the first line quotes two", "A.FLI -S X\nB.FLI\nC.FLI\n",
       lines({"Error near line 1 in T.SCR", "Expecting int parameter for speed", "  ",
              "[1] A.FLI -S X ", "[2] B.FLI "})},
      {"first line of a one-line file", "-S 5",
       lines({"Error near line 1 in T.SCR", "Error in processing batch file", "  ",
              "[1] -S 5 ", "[2]  "})},
      {"-S-P", "A.FLI\nB.FLI -S-P 3\n",
       lines({"Error near line 2 in T.SCR", "Expecting int parameter for speed", "  ",
              "[1] A.FLI ", "[2] B.FLI -S-P 3 "})},
      {"pause without a number", "A.FLI\nB.FLI -P C.FLI\n",
       lines({"Error near line 2 in T.SCR", "Expecting int parameter for pause", "  ",
              "[1] A.FLI ", "[2] B.FLI -P C.FLI "})},
      {"loops at the end of the file", "A.FLI\nB.FLI -L",
       lines({"Error near line 2 in T.SCR", "Expecting int parameter for loop", "  ",
              "[1] A.FLI ", "[2] B.FLI -L "})},
      {"repeated fade", "A.FLI\nB.FLI -T FADEIN\nCUT FADEIN\nC.FLI\n",
       lines({"Error near line 3 in T.SCR", "Can't repeat transition parameter", "  ",
              "[2] B.FLI -T FADEIN ", "[3] CUT FADEIN ", "[4] C.FLI "})},
      {"a number alone on a line", "A.FLI\n5\nB.FLI\nC.FLI\n",
       lines({"Error near line 3 in T.SCR", "Error in processing batch file", "  ",
              "[2] 5 ", "[3] B.FLI ", "[4] C.FLI "})},
      {"a transition word as a statement", "A.FLI FADEIN B.FLI",
       lines({"Error near line 1 in T.SCR", "Error in processing batch file", "  ",
              "[1] A.FLI FADEIN B.FLI ", "[2]  "})},
      {"LINK without a name", "A.FLI\nLINK\n",
       lines({"Error near line 2 in T.SCR", "Expected filename here", "  ", "[1] A.FLI ",
              "[2] LINK "})},
      {"LINK to an option", "A.FLI\nLINK -S\n",
       lines({"Error near line 2 in T.SCR", "Expected filename here", "  ", "[1] A.FLI ",
              "[2] LINK -S "})},
      {"LINK to a missing file", "A.FLI\nLINK NOWHERE.SCR\nB.FLI\n",
       lines({"Error near line 2 in T.SCR", "Couldn't open linked-to file", "  ",
              "[1] A.FLI ", "[2] LINK NOWHERE.SCR ", "[3] B.FLI "})},
      {"LOOP without a count", "A.FLI\nLOOP B.FLI\n",
       lines({"Error near line 2 in T.SCR", "Expecting int parameter for loop", "  ",
              "[1] A.FLI ", "[2] LOOP B.FLI "})},
      {"an error after LOOP", "A.FLI\nLOOP 3\nMISSING.GIF -P 2\n",
       lines({"Error near line 3 in T.SCR", "Trouble opening  MISSING.GIF", "  ",
              "[2] LOOP 3 ", "[3] MISSING.GIF -P 2 "})},
      {"lines after a second LOOP keep their numbers",
       "A.FLI\nLOOP 2\nB.FLI\nLOOP 5\nMISSING.FLI -S1\nC.FLI\n",
       lines({"Error near line 5 in T.SCR", "Trouble opening  MISSING.FLI", "  ",
              "[4] LOOP 5 ", "[5] MISSING.FLI -S1 ", "[6] C.FLI "})},
      {"long lines are cut to 45 and a space", "A.FLI -S X\n" + long_line + "\n",
       lines({"Error near line 1 in T.SCR", "Expecting int parameter for speed", "  ",
              "[1] A.FLI -S X ", ("[2] " + long_line.substr(0, 45) + " ").c_str()})},
      // The name is cut to 32 letters; the message fits 46 characters by
      // keeping the end of the name.
      {"message cut to 46", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345.FLI\n",
       lines({"Error near line 1 in T.SCR", "Trouble opening  ...GHIJKLMNOPQRSTUVWXYZ012345",
              "  ", "[1] ABCDEFGHIJKLMNOPQRSTUVWXYZ012345.FLI ", "[2]  "})},
      {"CR LF lines are quoted without CR", "A.FLI\r\nB.FLI -S X\r\nC.FLI -S 2\r\n",
       lines({"Error near line 2 in T.SCR", "Expecting int parameter for speed", "  ",
              "[1] A.FLI ", "[2] B.FLI -S X ", "[3] C.FLI -S 2 "})},
  };
  for (const ERROR_CASE& c : cases) {
    plays.clear();
    alerts.clear();
    run_text(c.script);
    // Most rows begin with a good A.FLI; it must not be played either, because the whole script is
    // checked before the first item is shown.
    EXPECT_TRUE(plays.empty()) << c.what;
    // ASSERT rather than EXPECT, since alerts[0] below must exist.
    ASSERT_EQ(alerts.size(), 1u) << c.what;
    EXPECT_EQ(alerts[0], c.alert) << c.what;
  }
}

TEST_F(Script, ErrorInALinkedScriptPlaysNothing) {
  // The x is a word, not a number. The check follows the LINK before anything plays, so A.FLI
  // stays unplayed, and the heading gives the linked script's name with a line counted from that
  // script's own start.
  write("NEXT.SCR", "B.FLI\nC.FLI -L x\n");
  run_text("A.FLI\nLINK NEXT.SCR\n");
  EXPECT_TRUE(plays.empty());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], lines({"Error near line 2 in NEXT.SCR", "Expecting int parameter for loop",
                              "  ", "[1] B.FLI ", "[2] C.FLI -L x "}));
}

TEST_F(Script, MissingScriptIsOneLine) {
  run("NOPE.SCR");
  EXPECT_TRUE(plays.empty());
  ASSERT_EQ(alerts.size(), 1u);
  // There is no script to quote from, so neither heading nor quoted lines come with the message.
  EXPECT_EQ(alerts[0], lines({"Trouble opening  NOPE.SCR"}));
}

// A script is read to its end more than once: one that would never end
// (a FIFO, a device, a script beyond all measure), run or linked to, is
// refused unread with the message for a script that cannot be opened.
TEST_F(Script, ScriptsThatWouldNotEndAreRefused) {
  // Opening a FIFO to read waits for a writer, and none ever comes here, so a script reader that
  // simply opened it would hang the test.
  ASSERT_EQ(std::system("mkfifo FIFO.SCR"), 0);
  {
    // The stream lives in its own block so that it is flushed and closed before the script is run.
    std::ofstream big("BIG.SCR", std::ios::binary);
    std::string line(63, ' ');
    line += '\n';
    // The loop includes its upper bound: 262145 lines of 64 bytes make 16 MiB plus one line.
    for (long n = 0; n <= (16L << 20) / 64; n++) big << line;
  }
  // The alert must name the FIFO and not the script that links to it. It also differs from a link
  // to a name that does not exist, which is reported as "Couldn't open linked-to file" with quoted
  // lines.
  write("LINKS.SCR", "A.FLI\nLINK FIFO.SCR\n");
  const struct {
    const char* script;
    const char* shown;
  } cases[] = {
      {"FIFO.SCR", "FIFO.SCR"}, {"/dev/zero", "/dev/zero"}, {"BIG.SCR", "BIG.SCR"},
      {"LINKS.SCR", "FIFO.SCR"},
  };
  for (const auto& c : cases) {
    alerts.clear();
    run(c.script);
    EXPECT_TRUE(plays.empty()) << c.script;
    ASSERT_EQ(alerts.size(), 1u) << c.script;
    const std::string said = std::string("Trouble opening  ") + c.shown;
    EXPECT_EQ(alerts[0], lines({said.c_str()})) << c.script;
  }
}

// Names longer than any fixed buffer: the command line hands over whatever
// the file layer can open, and messages keep the end of the name.
TEST_F(Script, NamesOfAnyLengthAreRunAsGiven) {
  std::string folder;
  // Each folder name with its slash has 35 characters, so the path comes to 210 before the
  // script's name, far over the 86 bytes that run() offers.
  for (int i = 0; i < 6; i++) folder += "a_folder_with_a_rather_long_name_" + std::to_string(i) + "/";
  fs::create_directories(folder);
  const std::string name = folder + "SHOW.SCR";
  ASSERT_GT(name.size(), 200u);
  write(name, "A.FLI\nB.FLI -S 2\n");
  write(folder + "BAD.SCR", "A.FLI\nB.FLI -S X\n");
  auto run_long = [](const std::string& n) {
    std::vector<char> buf(n.begin(), n.end());
    // At least 86 bytes, as run() gives, and always one more than the name. The added bytes are
    // zero, which ends the string.
    buf.resize(std::max<size_t>(86, n.size() + 1), 0);
    run_script(buf.data());
  };

  run_long(name);
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(plays, (std::vector<PLAY>{item("A.FLI"), item("B.FLI", 2)}));

  alerts.clear();
  run_long(folder + "BAD.SCR");
  ASSERT_EQ(alerts.size(), 1u);
  // The heading is held to 50 characters: 21 up to the name, 3 dots and the last 26 of the path.
  EXPECT_EQ(alerts[0][0], "Error near line 2 in ...rather_long_name_5/BAD.SCR");

  alerts.clear();
  run_long(folder + "NONE.SCR");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], lines({"Trouble opening  ..._a_rather_long_name_5/NONE.SCR"}));
  // The same limit for the other message: 17 characters before the name, 3 dots and the last 30 of
  // the path.
  EXPECT_EQ(alerts[0][0].size(), 50u);
}

// A circle of links is a show that plays for ever, until Esc; the checking
// pass checks each script of it once and says nothing.
TEST_F(Script, CirclesOfLinksPlayUntilEsc) {
  // In "back to the middle" C.FLI appears once, because the circle closes at B.SCR and never
  // returns to T.SCR. In "after its loops" the link to T.SCR starts its LOOP count anew, so A.FLI
  // is again played twice.
  struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> played;
  } const cases[] = {
      {"two scripts", {{"T.SCR", "A.FLI\nLINK B.SCR\n"}, {"B.SCR", "B.FLI\nlink t.scr\n"}},
       {"A.FLI", "B.FLI", "A.FLI", "B.FLI", "A.FLI"}},
      {"itself", {{"T.SCR", "A.FLI LINK T.SCR\n"}}, {"A.FLI", "A.FLI", "A.FLI", "A.FLI", "A.FLI"}},
      {"back to the middle", {{"T.SCR", "C.FLI LINK B.SCR"}, {"B.SCR", "LINK C.SCR"}, {"C.SCR", "A.FLI\n\nLINK B.SCR"}},
       {"C.FLI", "A.FLI", "A.FLI", "A.FLI", "A.FLI"}},
      {"after its loops", {{"T.SCR", "A.FLI\nLOOP 2\nB.FLI LINK T.SCR"}},
       {"A.FLI", "A.FLI", "B.FLI", "A.FLI", "A.FLI"}},
  };
  for (const auto& c : cases) {
    plays.clear();
    alerts.clear();
    for (const auto& [name, text] : c.files) write(name, text);
    // Nothing else would end these shows. The five plays are enough to see each circle come round
    // again.
    esc_after_plays = 5;
    run();
    std::vector<std::string> names;
    for (const PLAY& p : plays) names.push_back(p.name);
    EXPECT_EQ(names, c.played) << c.what;
    EXPECT_TRUE(alerts.empty()) << c.what;
  }
}

TEST_F(Script, ACircleOfLinksIsCheckedWhole) {
  // An error anywhere in the circle plays nothing, and is reported once.
  write("B.SCR", "B.FLI\nC.FLI -S x\nLINK T.SCR\n");
  // The error sits in the second script, so the check has to follow the link to find it and must
  // also stop when B.SCR leads back to T.SCR.
  run_text("A.FLI LINK B.SCR\n");
  EXPECT_TRUE(plays.empty());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0][0], "Error near line 2 in B.SCR");
}

TEST_F(Script, ACircleThatShowsNothingIsNotGoneRoundAgain) {
  // Nothing in it would read a key, so it could never be ended: a link back
  // to a script met since the last item shown ends the show quietly.
  write("B.SCR", "NOTES.TXT LINK C.SCR");
  write("C.SCR", "LINK T.SCR");
  // NOTES.TXT is offered once and the hook returns 0, so nothing has been shown when C.SCR links
  // back to T.SCR, and the show ends there.
  run_text("LINK B.SCR");
  EXPECT_EQ(plays, (std::vector<PLAY>{item("NOTES.TXT")}));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(Script, LinkingTwiceToOneScriptWithoutACircleIsFine) {
  // A chain that passes through different files is no circle.
  write("B.SCR", "B.FLI LINK C.SCR");
  write("C.SCR", "C.FLI");
  // B.SCR and C.SCR are each met for the first time, so the rule against circles that show nothing
  // must not cut the chain short.
  run_text("A.FLI LINK B.SCR");
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(plays, (std::vector<PLAY>{item("A.FLI"), item("B.FLI"), item("C.FLI")}));
}

TEST_F(Script, FileVanishingWhileLoopingIsReportedOnItsOwnLine) {
  // The playing pass reads the file again for each pass; a line number
  // after the rewinds is still that of the first reading.
  int a_count = 0;
  on_play = [&](const std::string& name) {
    // B.FLI is there for the checking pass and the first showing, and is removed while A.FLI plays
    // for the second time, so only the playing pass can find it missing.
    if (name == "A.FLI" && ++a_count == 2) fs::remove("B.FLI");
  };
  run_text("A.FLI\n; pad\nB.FLI -S 2\nLOOP 3\nC.FLI -S 1\n");
  EXPECT_EQ(plays, (std::vector<PLAY>{item("A.FLI"), item("B.FLI", 2), item("A.FLI")}));
  ASSERT_EQ(alerts.size(), 1u);
  // A count that ran on through the rewind would give a higher number than 3.
  EXPECT_EQ(alerts[0][0], "Error near line 3 in T.SCR");
}

TEST_F(Script, LineTextOfAnOpenScript) {
  write("L.SCR", "first\nsecond line\n\nlast without end");
  open_script("L.SCR");
  // One byte more than the longest text, for the closing zero.
  char text[SCRIPT_MESSAGE_MAX + 1];
  struct {
    int n, found;
    const char* text;
  } const cases[] = {
      {0, 1, "first "}, {1, 1, "second line "}, {2, 1, " "}, {3, 1, "last without end "},
      {4, 0, " "},      {-1, 0, " "},
  };
  // Lines are numbered from 0 and come back with a space added. An empty line and a line that does
  // not exist both give " ", so only the result, 1 or 0, tells them apart.
  for (const auto& c : cases) {
    EXPECT_EQ(script_line_text(c.n, text), c.found) << c.n;
    EXPECT_STREQ(text, c.text) << c.n;
  }
  close_script();
}

}  // namespace
