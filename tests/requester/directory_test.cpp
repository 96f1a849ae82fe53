// Drives, changing and reading directories, and the sorted name list, over
// scratch trees on the host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/core/player.h"
#include "player/ui/requester.h"
#include "tests/requester/tree.h"

namespace {

// Builds scratch folders on the host, reads them through the requester and compares the name list
// that results. Each fixture test has its own ScratchTree, which is the process's current
// directory when the test starts, so read_directory needs no path. The calls share the global req:
// listing writes req.wild_text, read_directory leaves a linked list at req.name_list, and names
// copies it into strings. The change_dir tests also look at fs::current_path, because a refused
// change must leave the host's directory alone.
std::vector<std::string> names() {
  std::vector<std::string> v;
  for (NAME_NODE* n = req.name_list; n; n = n->next) v.push_back(n->name);
  return v;
}

// Reads the current directory with the given wildcard.
std::vector<std::string> listing(const char* wild) {
  // read_directory takes no argument, so the wildcard has to be in req before the call.
  std::strcpy(req.wild_text, wild);
  read_directory();
  return names();
}

class Directory : public testing::Test {
 protected:
  // The tree member is constructed before SetUp runs, so the scratch root is already current.
  // home_dir is filled after the reset, which therefore cannot overwrite it; the removed-directory
  // test falls back to it.
  void SetUp() override {
    requester_reset();
    scan_drives();
    std::snprintf(req.home_dir, sizeof req.home_dir, "%s", tree.dos().c_str());
  }
  void TearDown() override {
    free_name_list();
  }
  ScratchTree tree;
};

TEST_F(Directory, TheHostHasOneDriveC) {
  ASSERT_EQ(req.drive_count, 1);
  // Drives are numbered from 0 for A, so 2 is C.
  EXPECT_EQ(req.drive_list[0], 2);
}

// The list shows names in capitals and is sorted by what it shows: files,
// then directories, then names starting with "^" or "_", whatever letter
// case the disk gave them.
TEST_F(Directory, FilesDirectoriesAndUnderscoreOrCaretNamesInTheOrderTheyAreShown) {
  for (const char* f : {"WALK.FLI", "RUN.FLI", "_X.FLI", "^Y.FLI", "low.fli", "NOTES.TXT", "ZIP"}) tree.file(f);
  for (const char* d : {"GAMES", "OLD", "_DIR", "^CARET", "lower"}) tree.dir(d);
  // In capitals, plain byte order gives the three groups: the backslash in front of a directory
  // (0x5C) comes after Z (0x5A) and before ^ (0x5E) and _ (0x5F). The wildcard is not applied to
  // directories.
  EXPECT_EQ(listing("*.FLI"), (std::vector<std::string>{"low.fli", "RUN.FLI", "WALK.FLI", "\\GAMES", "\\lower",
                                                        "\\OLD", "\\^CARET", "\\_DIR", "^Y.FLI", "_X.FLI"}));
  EXPECT_EQ(listing("*.*"),
            (std::vector<std::string>{"low.fli", "NOTES.TXT", "RUN.FLI", "WALK.FLI", "ZIP", "\\GAMES", "\\lower",
                                      "\\OLD", "\\^CARET", "\\_DIR", "^Y.FLI", "_X.FLI"}));
  // A wildcard that matches no file still lists the directories.
  EXPECT_EQ(listing("*.GIF"),
            (std::vector<std::string>{"\\GAMES", "\\lower", "\\OLD", "\\^CARET", "\\_DIR"}));
}

TEST_F(Directory, MixedCaseNamesAreSortedAsTheirCapitalsWithTheDisksBytesAsTieBreak) {
  for (const char* f : {"D4.FLI", "c3.fli", "B2.FLI", "a1.fli", "Ab.fli", "AB.FLI", "ab.FLI", "b.fli"}) tree.file(f);
  for (const char* d : {"zoo", "Yard", "x"}) tree.dir(d);
  // B.FLI precedes B2.FLI because the dot (0x2E) is below 2 (0x32). The three AB.FLI names tie as
  // capitals, so their raw bytes decide, and capitals come before small letters.
  EXPECT_EQ(listing("*.FLI"), (std::vector<std::string>{"a1.fli", "AB.FLI", "Ab.fli", "ab.FLI", "b.fli", "B2.FLI",
                                                        "c3.fli", "D4.FLI", "\\x", "\\Yard", "\\zoo"}));
}

TEST(SortNames, ComparesTheCapitalisedNamesFirst) {
  struct {
    const char* a;
    const char* b;
    int sign;
  } const cases[] = {
      {"MIXED.FLI", "TURN31.RND", -1}, {"mixed.fli", "TURN31.RND", -1}, {"a", "B", -1},
      {"B", "a", 1},                   {"AB", "ab", -1},                {"ab", "AB", 1},
      {"ab", "ab", 0},                 {"ab", "abc", -1},               {"\\A", "ZIP", 1},
      {"\\z", "_X", -1},             {"\\z", "^X", -1},             {"\xC3\xA9", "Z", 1},
  };
  for (const auto& c : cases) {
    const int r = compare_shown_names(c.a, c.b);
    // Only the sign of the result counts, not its size. The row with bytes C3 A9 needs unsigned
    // comparison: as signed chars they would be negative and sort before Z.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST_F(Directory, AnEmptyDirectoryListsNothingNotEvenItsParent) {
  tree.dir("EMPTY");
  ASSERT_EQ(change_dir(tree.dos("EMPTY").c_str()), 1);
  EXPECT_TRUE(listing("*.*").empty());
}

TEST_F(Directory, NamesTheDosViewCannotGiveBackAreLeftOut) {
  tree.file("GOOD.FLI");
  // In a DOS path this backslash would read as a separator and name SLASH.FLI in a folder BACK.
  tree.file("BACK\\SLASH.FLI");
  tree.file("CTRL\x01.FLI");
  tree.file("TAB\t.FLI");
  tree.file("DEL\x7F.FLI");
  tree.dir("DIR\\WITH");
  tree.dir("DIR\x02");
  EXPECT_EQ(listing("*.FLI"), (std::vector<std::string>{"GOOD.FLI"}));
}

TEST_F(Directory, OddButNameableNamesAreListedWhole) {
  const std::string longest = std::string(251, 'L') + ".FLI";
  ASSERT_EQ(longest.size(), 255u);
  tree.file(longest);
  tree.file("MY FILM.FLI");
  tree.file("\xC3\xA9T\xC3\xA9.FLI");
  tree.file("Mixed.Fli");
  tree.file("mixed.fli");
  // BROKEN.FLI leads to nothing and is left out although its name matches. NOTADIR leads to a
  // file, so it must not appear as a directory; LINKED leads to a directory and is listed as one.
  fs::create_symlink(tree.root / "GONE.FLI", tree.root / "BROKEN.FLI");
  fs::create_directory_symlink(tree.root / "MY FILM.FLI", tree.root / "NOTADIR");
  tree.dir("REAL");
  fs::create_directory_symlink(tree.root / "REAL", tree.root / "LINKED");
  EXPECT_EQ(listing("*.FLI"), (std::vector<std::string>{longest, "Mixed.Fli", "mixed.fli", "MY FILM.FLI", "\\LINKED",
                                                        "\\REAL", "\xC3\xA9T\xC3\xA9.FLI"}));
}

TEST_F(Directory, ThousandsOfEntriesAreAllListedInOrder) {
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; i++) {
    char name[32];
    // 7919 and 3000 share no factor, so each number from 0 to 2999 turns up once but out of order:
    // i = 1 gives 7919 % 3000 = 1919.
    std::snprintf(name, sizeof name, "F%05d.FLI", (i * 7919) % 3000);
    tree.file(name);
    std::snprintf(name, sizeof name, "F%05d.FLI", i);
    expected.push_back(name);
  }
  for (int i = 0; i < 300; i++) tree.dir("D" + std::to_string(1000 + i));
  for (int i = 0; i < 300; i++) expected.push_back("\\D" + std::to_string(1000 + i));
  EXPECT_EQ(listing("*.FLI"), expected);
}

TEST_F(Directory, EntriesThatCannotBeStoredAreSkippedAndReadingGoesOn) {
  for (const char* f : {"A.FLI", "B.FLI", "C.FLI", "D.FLI"}) tree.file(f);
  // Two entries are stored and the others refused. Which two depends on the order the host hands
  // them out, so only the count is checked.
  req.refuse_entries_after = 2;
  std::vector<std::string> got = listing("*.FLI");
  EXPECT_EQ(got.size(), 2u);
  req.refuse_entries_after = -1;
  EXPECT_EQ(listing("*.FLI").size(), 4u);
}

TEST_F(Directory, ChangeDirFollowsTheDriveRules) {
  tree.dir("FLICS/OLD");
  EXPECT_EQ(change_dir(""), 1);
  EXPECT_EQ(change_dir(tree.dos("FLICS").c_str()), 1);
  EXPECT_EQ(fs::current_path(), tree.root / "FLICS");
  EXPECT_EQ(req.cur_drive, 2);
  // Relative, and in the other case.
  EXPECT_EQ(change_dir("old"), 1);
  // The folder on disk is OLD, so the lookup ignored letter case.
  EXPECT_EQ(fs::current_path(), tree.root / "FLICS" / "OLD");
  // A drive the host does not have, and a directory that is not there,
  // leave everything as it was.
  EXPECT_EQ(change_dir("D:\\"), 0);
  EXPECT_EQ(change_dir("C:\\NO\\SUCH\\PLACE"), 0);
  tree.file("FLICS/A.FLI");
  EXPECT_EQ(change_dir(tree.dos("FLICS/A.FLI").c_str()), 0);
  EXPECT_EQ(fs::current_path(), tree.root / "FLICS" / "OLD");
  EXPECT_EQ(req.cur_drive, 2);
  // A drive letter alone selects the drive and keeps the directory.
  EXPECT_EQ(change_dir("c:"), 1);
  EXPECT_EQ(fs::current_path(), tree.root / "FLICS" / "OLD");
}

TEST_F(Directory, RefreshShowsTheCurrentDirectoryWhateverItsLength) {
  std::string rel;
  // Each level has 31 characters (6 + 1 + 24), so six levels and five slashes make 191.
  for (int i = 0; i < 6; i++) rel += (i ? "/" : "") + std::string("LEVEL_") + std::to_string(i) + std::string(24, 'x');
  tree.dir(rel);
  ASSERT_EQ(change_dir(tree.dos(rel).c_str()), 1);
  ASSERT_EQ(refresh_current_dir(), 1);
  EXPECT_EQ(std::string(req.dir_text), tree.dos(rel));
  EXPECT_GT(std::strlen(req.dir_text), 69u);
  // Up by "..", and back in.
  parent_dir(req.dir_text);
  ASSERT_EQ(change_dir(req.dir_text), 1);
  EXPECT_EQ(fs::current_path(), (tree.root / rel).parent_path());
  ASSERT_TRUE(enter_dir(req.dir_text, REQ_DIR_CAPACITY, ("\\" + (tree.root / rel).filename().string()).c_str()));
  ASSERT_EQ(change_dir(req.dir_text), 1);
  EXPECT_EQ(fs::current_path(), tree.root / rel);
}

TEST_F(Directory, RefreshAtTheRoot) {
  ASSERT_EQ(change_dir("C:\\"), 1);
  ASSERT_EQ(refresh_current_dir(), 1);
  EXPECT_STREQ(req.dir_text, "C:\\");
}

TEST_F(Directory, ARemovedCurrentDirectoryFallsBackToTheStartUpOne) {
  tree.dir("DOOMED");
  ASSERT_EQ(change_dir(tree.dos("DOOMED").c_str()), 1);
  fs::remove(tree.root / "DOOMED");
  // The current folder is gone, so reading finds nothing; refresh_current_dir then moves to
  // req.home_dir, the scratch root.
  EXPECT_TRUE(listing("*.*").empty());
  ASSERT_EQ(refresh_current_dir(), 1);
  EXPECT_EQ(std::string(req.dir_text), tree.dos());
  EXPECT_EQ(fs::current_path(), tree.root);
}

TEST_F(Directory, AnUnreadableDirectoryIsListedButCannotBeEntered) {
  tree.dir("LOCKED");
  tree.file("LOCKED/IN.FLI");
  fs::permissions(tree.root / "LOCKED", fs::perms::none);
  std::error_code ec;
  // A user such as root can open the folder whatever its permissions, and then there is no refusal
  // to test.
  fs::directory_iterator probe(tree.root / "LOCKED", ec);
  if (!ec) GTEST_SKIP() << "permissions do not bind this user";
  EXPECT_EQ(listing("*.*"), (std::vector<std::string>{"\\LOCKED"}));
  EXPECT_EQ(change_dir(tree.dos("LOCKED").c_str()), 0);
  EXPECT_EQ(fs::current_path(), tree.root);
}

}  // namespace
