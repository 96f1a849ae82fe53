// The window's title, read from the headless machine: the program's name
// and the file or script being shown, and the name alone on the empty
// interactive screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/player.h"
#include "player/core/title.h"
#include "tests/support/fli_bytes.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

// Runs the whole player once per table row, in a temporary directory that the fixture fills with
// two small animations, and compares the title left when the run ends with the one in the row. The
// keys or the script's last line end each run. A separate test calls show_title directly, without
// running the player, to check how a path is cut down to its last component.
enum : uint16_t { KEY_ESC = 0x011B, KEY_q = 0x1071, KEY_y = 0x1579 };

struct TITLE_CASE {
  const char* name;
  std::vector<std::string> args;  // after the program's name
  std::string script;             // SHOW.SCR's text, when there is one
  std::vector<uint16_t> keys;     // one every 500 ms
  const char* title;              // the title when the player has ended
};

void PrintTo(const TITLE_CASE& c, std::ostream* os) { *os << c.name; }

class Title : public ::testing::TestWithParam<TITLE_CASE> {
 protected:
  fs::path dir;
  void SetUp() override {
    // The clock count in the name keeps one case's files apart from those of another.
    dir = fs::path(::testing::TempDir()) /
          ("reelvu-title-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir / "anims");
    // Lower case on disk, while one case asks for ANIMS\WALK.FLI: the file must still be found,
    // and the title must keep the spelling given.
    ASSERT_TRUE(write_bytes(dir / "anims" / "walk.fli", solid_fli({1, 2}, 5, nullptr)));
    ASSERT_TRUE(write_bytes(dir / "B.FLI", solid_fli({3, 4}, 5, nullptr)));
  }
  void TearDown() override {
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

TEST_P(Title, NamesWhatIsShown) {
  const TITLE_CASE& c = GetParam();
  if (!c.script.empty()) write_text(dir / "SHOW.SCR", c.script);
  HL_SCRIPT s;
  s.time_limit_us = 30 * 1000000ull;
  // The first key comes at 500 ms and the second at 1000 ms, so q is pressed before the y that
  // answers it.
  for (size_t i = 0; i < c.keys.size(); ++i) hl_key(&s, hl_ms(500 * (i + 1)), c.keys[i]);
  std::vector<std::string> argv = {"reelvu"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  HL_RESULT r;
  ASSERT_TRUE(hl_run(reelvu_main, argv, s, dir.c_str(), &r));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.title, c.title);
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Player, Title,
    ::testing::Values(
        TITLE_CASE{"AnAnimationFromTheCommandLineByItsLastComponent", {"anims/walk.fli"}, "", {KEY_ESC},
                   "reelvu - walk.fli"},
        TITLE_CASE{"AnAnimationGivenAsADosPath", {"ANIMS\\WALK.FLI"}, "", {KEY_ESC}, "reelvu - WALK.FLI"},
        TITLE_CASE{"TheInteractiveScreenShowsTheProgramAlone", {}, "", {KEY_q, KEY_y}, "reelvu"},
        TITLE_CASE{"AScriptItemNamesTheItem", {"SHOW.SCR"}, "B.FLI -L 1\nEXITTODOS\n", {}, "reelvu - B.FLI"},
        TITLE_CASE{"AScriptWithoutItemsNamesTheScript", {"SHOW.SCR"}, "LOOP 1\nEXITTODOS\n", {},
                   "reelvu - SHOW.SCR"},
        TITLE_CASE{"BackToTheProgramAloneOnTheInteractiveScreenAfterAScript", {"SHOW.SCR"},
                   "B.FLI -L 1\nEXITTOPLAYER\n", {KEY_q, KEY_y}, "reelvu"}),
    [](const ::testing::TestParamInfo<TITLE_CASE>& i) { return std::string(i.param.name); });

TEST(ShowTitle, TakesTheLastComponentOfAnyPath) {
  hl_reset(HL_SCRIPT());
  // A drive's colon ends a component as a slash or backslash does; "dir/" has nothing after its
  // slash and is kept whole.
  const struct {
    const char* name;
    const char* title;
  } cases[] = {
      {"WALK.FLI", "reelvu - WALK.FLI"},   {"C:WALK.FLI", "reelvu - WALK.FLI"},
      {"C:\\A\\B\\walk.fli", "reelvu - walk.fli"}, {"./x/y/Walk.Fli", "reelvu - Walk.Fli"},
      {"dir/", "reelvu - dir/"},          {"", "reelvu"},
  };
  for (const auto& c : cases) {
    show_title(c.name);
    EXPECT_EQ(hl_title(), c.title) << c.name;
  }
  show_title(nullptr);
  EXPECT_EQ(hl_title(), "reelvu");
}

}  // namespace
