// The requester's path rules: "..", "\", entering a picked directory, the
// typed directory's trailing backslash, the wildcard label and the result
// path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/misc.h"
#include "player/ui/requester.h"
#include "tests/support/case_name.h"

namespace {

// Feeds fixed texts to the requester's path functions and compares what they leave in the caller's
// buffers. The rules that need only a directory text share one table through a function pointer,
// while enter_dir and toggle_wildcard are also told how much the buffer holds. build_result_path
// joins directory, name and suffix into a separate buffer and may change the name as well, so both
// are checked. The DIR, WILD and FILE capacities leave out the closing zero, hence the + 1 on
// those buffers, but REQ_PATH_SIZE is a whole array size.
struct DirCase {
  const char* what;
  void (*rule)(char*);
  const char* before;
  const char* after;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const DirCase& c, std::ostream* os) { *os << c.what; }

class DirRule : public testing::TestWithParam<DirCase> {};

TEST_P(DirRule, ChangesTheDirectoryText) {
  const DirCase& d = GetParam();
  // The rules edit in place, so the literal is copied into a writable buffer. It has to be larger
  // than the text because root_dir turns an empty one into a backslash.
  char dir[REQ_DIR_CAPACITY + 1];
  std::strcpy(dir, d.before);
  d.rule(dir);
  EXPECT_STREQ(dir, d.after);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DirRule,
    testing::Values(DirCase{"parent of a subdirectory", parent_dir, "C:\\A\\B", "C:\\A"},
                    DirCase{"parent of a top directory is the root", parent_dir, "C:\\A", "C:\\"},
                    DirCase{"parent of the root stays", parent_dir, "C:\\", "C:\\"},
                    DirCase{"parent of a drive alone stays", parent_dir, "C:", "C:"},
                    DirCase{"parent without a drive", parent_dir, "\\A\\B", "\\A"},
                    DirCase{"parent of a relative name", parent_dir, "A", ""},
                    DirCase{"root of a deep directory", root_dir, "C:\\A\\B\\C", "C:\\"},
                    DirCase{"root of the root", root_dir, "C:\\", "C:\\"},
                    DirCase{"root without a drive", root_dir, "\\A\\B", "\\"},
                    DirCase{"root of an empty text", root_dir, "", "\\"},
                    DirCase{"typed trailing backslash goes", trim_dir, "C:\\FLICS\\", "C:\\FLICS"},
                    DirCase{"only one trailing backslash goes", trim_dir, "C:\\FLICS\\\\", "C:\\FLICS\\"},
                    DirCase{"the root keeps its backslash", trim_dir, "C:\\", "C:\\"},
                    DirCase{"a lone backslash stays", trim_dir, "\\", "\\"},
                    DirCase{"no trailing backslash stays", trim_dir, "C:\\FLICS", "C:\\FLICS"},
                    DirCase{"relative name with a trailing backslash", trim_dir, "AB\\", "AB"}),
    CaseNameFromWhat());

TEST(EnterDir, AppendsThePickedEntry) {
  char dir[REQ_DIR_CAPACITY + 1] = "C:\\";
  // The root already ends in a backslash and the entry starts with one; only one of them is kept.
  EXPECT_TRUE(enter_dir(dir, REQ_DIR_CAPACITY, "\\GAMES"));
  EXPECT_STREQ(dir, "C:\\GAMES");
  EXPECT_TRUE(enter_dir(dir, REQ_DIR_CAPACITY, "\\OLD"));
  EXPECT_STREQ(dir, "C:\\GAMES\\OLD");
}

TEST(EnterDir, HoldsADirectoryFarLongerThanADosOneAndRefusesPastTheBuffer) {
  char dir[REQ_DIR_CAPACITY + 1] = "C:";
  std::string expected = "C:";
  std::string entry = "\\" + std::string(200, 'D');
  for (int i = 0; i < 20; i++) {
    ASSERT_TRUE(enter_dir(dir, REQ_DIR_CAPACITY, entry.c_str()));
    expected += entry;
  }
  EXPECT_EQ(std::string(dir), expected);
  // 20 x 201 + 2 = 4022 characters; another 201 do not fit in 4100.
  EXPECT_FALSE(enter_dir(dir, REQ_DIR_CAPACITY, entry.c_str()));
  // A refused entry leaves the text whole, with no part of the entry added.
  EXPECT_EQ(std::string(dir), expected);
  parent_dir(dir);
  // Only the last level is cut, 4022 - 201 = 3821 characters, however long the text is.
  EXPECT_EQ(std::string(dir), expected.substr(0, expected.size() - entry.size()));
}

TEST(Wildcard, TheLabelSwitchesToAnyFileAndBack) {
  char wild[REQ_WILD_CAPACITY + 1] = "*.GIF";
  // The text decides the direction: if it ends in the suffix it becomes *.*, otherwise a star and
  // the suffix.
  toggle_wildcard(wild, REQ_WILD_CAPACITY, ".GIF");
  EXPECT_STREQ(wild, "*.*");
  toggle_wildcard(wild, REQ_WILD_CAPACITY, ".GIF");
  EXPECT_STREQ(wild, "*.GIF");
  // A typed wildcard of either case counts as the suffix's.
  std::strcpy(wild, "w*.gif");
  toggle_wildcard(wild, REQ_WILD_CAPACITY, ".GIF");
  // The typed w is gone now, so switching back cannot restore it.
  EXPECT_STREQ(wild, "*.*");
  // With "any file" as the suffix the label stays on "*.*".
  toggle_wildcard(wild, REQ_WILD_CAPACITY, ".*");
  EXPECT_STREQ(wild, "*.*");
}

TEST(EndsWith, IgnoresCaseAndNeedsTheWholeSuffix) {
  EXPECT_TRUE(ends_with_nocase("walk.fli", ".FLI"));
  EXPECT_TRUE(ends_with_nocase(".FLI", ".FLI"));
  // The text is shorter than the suffix, so the lengths must be compared before counting back from
  // the end.
  EXPECT_FALSE(ends_with_nocase("LI", ".FLI"));
  EXPECT_FALSE(ends_with_nocase("WALK.FLX", ".FLI"));
  EXPECT_TRUE(ends_with_nocase("", ""));
}

// name is the text passed in, and name_after what the same buffer holds after the call.
struct PathCase {
  const char* what;
  const char* dir;
  const char* name;
  const char* suffix;
  const char* path;
  const char* name_after;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.what; }

class ResultPath : public testing::TestWithParam<PathCase> {};

TEST_P(ResultPath, IsBuiltFromDirectoryNameAndSuffix) {
  const PathCase& p = GetParam();
  char name[REQ_FILE_CAPACITY + 1];
  // Guards the unbounded strcpy below against a table row longer than the buffer.
  ASSERT_LE(std::strlen(p.name), size_t(REQ_FILE_CAPACITY));
  std::strcpy(name, p.name);
  char out[REQ_PATH_SIZE];
  build_result_path(out, sizeof out, p.dir, name, p.suffix);
  EXPECT_STREQ(out, p.path);
  EXPECT_STREQ(name, p.name_after);
}

// The name field holds any name a host directory can (255 bytes); a
// suffix of 4 fits a name of up to 250 characters (254 in all).
const std::string name251(251, 'N'), path251 = "C:\\" + name251;
// The table rows hold only c_str pointers into these strings, so the strings must last until the
// tests have run, as they do at namespace scope. Lengths 250 and 251 lie on either side of the
// limit for taking the suffix.
const std::string name250(250, 'N'), path250 = "C:\\" + name250 + ".FLI", name250_after = name250 + ".FLI";

// Trailing spaces go first, then a dot, then the suffix is added unless the name has it: "WALK. "
// becomes WALK and then WALK.FLI. The .* suffix skips all of this, so even trailing spaces stay.
// For .FLI a name ending in .flc also counts as complete. A name that starts with a drive, a
// backslash or a slash replaces the directory. After C: alone no backslash is put in, since
// C:\WALK.GIF could be another file than C:WALK.GIF.
INSTANTIATE_TEST_SUITE_P(
    Rules, ResultPath,
    testing::Values(
        PathCase{"suffix appended", "C:\\FLICS", "WALK", ".FLI", "C:\\FLICS\\WALK.FLI", "WALK.FLI"},
        PathCase{"suffix kept in either case", "C:\\FLICS", "walk.fli", ".FLI", "C:\\FLICS\\walk.fli", "walk.fli"},
        PathCase{"dot dropped before the suffix", "C:\\FLICS", "WALK.", ".FLI", "C:\\FLICS\\WALK.FLI", "WALK.FLI"},
        PathCase{"trailing spaces dropped", "C:\\FLICS", "WALK   ", ".FLI", "C:\\FLICS\\WALK.FLI", "WALK.FLI"},
        PathCase{"spaces then a dot dropped", "C:\\FLICS", "WALK. ", ".FLI", "C:\\FLICS\\WALK.FLI", "WALK.FLI"},
        PathCase{"inner spaces stay", "C:\\FLICS", "MY FILM", ".FLI", "C:\\FLICS\\MY FILM.FLI", "MY FILM.FLI"},
        PathCase{"any-file suffix appends nothing", "C:\\FLICS", "SHOW.TXT  ", ".*", "C:\\FLICS\\SHOW.TXT  ",
                 "SHOW.TXT  "},
        PathCase{"a name shorter than the suffix gets it", "C:\\FLICS", "LI", ".FLI", "C:\\FLICS\\LI.FLI", "LI.FLI"},
        PathCase{"an FLC animation keeps its suffix", "C:\\FLICS", "walk.flc", ".FLI", "C:\\FLICS\\walk.flc", "walk.flc"},
        PathCase{"an FLC name is a picture's name too", "C:\\", "WALK.FLC", ".GIF", "C:\\WALK.FLC.GIF", "WALK.FLC.GIF"},
        PathCase{"at the root no second backslash", "C:\\", "WALK", ".GIF", "C:\\WALK.GIF", "WALK.GIF"},
        PathCase{"after a drive alone no backslash", "C:", "WALK", ".GIF", "C:WALK.GIF", "WALK.GIF"},
        PathCase{"no directory", "", "WALK", ".GIF", "WALK.GIF", "WALK.GIF"},
        PathCase{"a name with a drive is the whole path", "C:\\A\\B", "C:\\A\\B\\SLIDES", ".FLI",
                 "C:\\A\\B\\SLIDES.FLI", "C:\\A\\B\\SLIDES.FLI"},
        PathCase{"a drive with slashes", "C:\\A\\B", "c:/tmp/walk.fli", ".FLI", "c:/tmp/walk.fli", "c:/tmp/walk.fli"},
        PathCase{"a drive and a relative name", "C:\\A", "C:WALK", ".FLI", "C:WALK.FLI", "C:WALK.FLI"},
        PathCase{"a name from the root", "C:\\A\\B", "\\FLICS\\WALK", ".FLI", "\\FLICS\\WALK.FLI",
                 "\\FLICS\\WALK.FLI"},
        PathCase{"a host path from the root", "C:\\A\\B", "/home/me/show.txt", ".*", "/home/me/show.txt",
                 "/home/me/show.txt"},
        PathCase{"a relative name with a folder stays relative", "C:\\A", "OLD\\WALK", ".FLI",
                 "C:\\A\\OLD\\WALK.FLI", "OLD\\WALK.FLI"},
        PathCase{"a name too long for the suffix is left as it is", "C:\\", name251.c_str(), ".FLI",
                 path251.c_str(), name251.c_str()},
        PathCase{"the longest name that takes the suffix", "C:\\", name250.c_str(), ".FLI", path250.c_str(),
                 name250_after.c_str()}),
    CaseNameFromWhat());

TEST(ResultPath, HoldsTheWholeOfTheLongestDirectoryAndName) {
  std::string dir = "C:\\" + std::string(REQ_DIR_CAPACITY - 3, 'D');
  char name[REQ_FILE_CAPACITY + 1];
  std::memset(name, 'N', REQ_FILE_CAPACITY);
  // memset writes no closing zero, and strlen would run on without this one.
  name[REQ_FILE_CAPACITY] = 0;
  char out[REQ_PATH_SIZE];
  build_result_path(out, sizeof out, dir.c_str(), name, ".FLI");
  // Nothing is cut from either part, and the full name has no room for .FLI, so it is used without
  // it.
  EXPECT_EQ(std::string(out), dir + "\\" + std::string(REQ_FILE_CAPACITY, 'N'));
}

}  // namespace
