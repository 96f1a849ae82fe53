// `cmake --install` into a prefix of the test's own: what lands where, the
// manual pages read cleanly, and the desktop entry passes the validator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command, its output into a file of the scratch folder;
// returns the status and the output.
int shell(const SCRATCH_DIR& scratch, const std::string& command, std::string* output) {
  // Both streams of work share one log name, so the commands run one after another. The log sits
  // beside the usr folder, not in it, and so stays out of the count of installed files.
  return shell_output(scratch.path / "command.log", command, output);
}

// One install serves the whole suite: it is made once, before the first test, and the tests read
// it through at(). A failed install is only recorded in status_ and log_ here, so each test that
// uses the tree first asserts that status_ is 0 and prints the log if it is not.
class Install : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new SCRATCH_DIR("install");
    std::string out;
    // The prefix is a usr folder inside the scratch folder, which leaves room next to it for logs,
    // program output and the thumbnail.
    status_ = shell(*prefix_,
                    shell_quote(FB_CMAKE_COMMAND) + " --install " + shell_quote(FB_BUILD_DIR) +
                        " --prefix " + shell_quote((prefix_->path / "usr").string()),
                    &out);
    log_ = out;
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  // Takes a path relative to the prefix, without a leading slash: an absolute one would replace
  // the prefix when joined with the / operator.
  static fs::path at(const std::string& rel) { return prefix_->path / "usr" / rel; }

  static SCRATCH_DIR* prefix_;
  static int status_;
  static std::string log_;
};

SCRATCH_DIR* Install::prefix_ = nullptr;
// Starts at -1 so that an install that never ran can't pass for one that succeeded.
int Install::status_ = -1;
std::string Install::log_;

TEST_F(Install, PutsEachFileInItsUsualPlace) {
  ASSERT_EQ(status_, 0) << log_;
  const char* const files[] = {"share/man/man1/celbuild.1", "share/man/man1/reelvu.1",
                               "share/man/man1/reelvu-thumbnailer.1",
                               "share/applications/reelvu.desktop",
                               "share/icons/hicolor/scalable/apps/reelvu.svg",
                               "share/thumbnailers/reelvu.thumbnailer", "share/doc/flipbook/copyright",
                               "bin/reelvu-thumbnailer"};
  // EXPECT rather than ASSERT, so one run names every file that is missing.
  for (const char* f : files) EXPECT_TRUE(fs::is_regular_file(at(f))) << f;
#if defined(CELBUILD_EXE) && defined(REELVU_EXE)
  for (const char* p : {"bin/celbuild", "bin/reelvu"}) {
    ASSERT_TRUE(fs::is_regular_file(at(p))) << p;
    EXPECT_NE(fs::status(at(p)).permissions() & fs::perms::owner_exec, fs::perms::none) << p;
  }
  // The installed program is the one that was built.
  RUN r = run_program(prefix_->path, prefix_->path / "io", at("bin/reelvu").string(), {"--version"});
  EXPECT_EQ(r.out, "reelvu " FB_VERSION "\n");
  fs::remove_all(prefix_->path / "io");
#endif
  // Nothing but these: no tests, tools or libraries.
  size_t count = 0;
  // The walk also visits folders, which add 0; a regular file adds 1. With both optional programs
  // built the total must be 8 + 2 = 10, so a stray file fails the test even when all the expected
  // ones are there.
  for (const auto& e : fs::recursive_directory_iterator(prefix_->path / "usr"))
    count += e.is_regular_file();
#if defined(CELBUILD_EXE) && defined(REELVU_EXE)
  EXPECT_EQ(count, std::size(files) + 2);
#else
  EXPECT_EQ(count, std::size(files));
#endif
}

TEST_F(Install, DesktopEntryOpensFliAnimationsAndValidates) {
  ASSERT_EQ(status_, 0) << log_;
  const std::string entry = read_text(at("share/applications/reelvu.desktop"));
  // The newlines at both ends make this a match of a whole line: a longer list of types, or a key
  // that merely ends in the same word, does not pass.
  EXPECT_NE(entry.find("\nMimeType=video/x-flic;\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec=reelvu %f\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=reelvu\n"), std::string::npos);
  // The skip comes after the checks of the keys, so those still run on a machine without the
  // validator.
  if (std::string(FB_DESKTOP_FILE_VALIDATE).empty())
    GTEST_SKIP() << "desktop-file-validate is not installed (scripts/deps installs it)";
  std::string out;
  EXPECT_EQ(shell(*prefix_,
                  shell_quote(FB_DESKTOP_FILE_VALIDATE) + " " +
                      shell_quote(at("share/applications/reelvu.desktop").string()),
                  &out),
            0)
      << out;
  // The output must be empty as well, so a remark printed along with status 0 fails too.
  EXPECT_EQ(out, "");
}

// The file manager finds the thumbnailer by its entry and runs the Exec
// line with the program on the PATH: for size 128 that writes a 128 x 96
// PNG of the first frame.
TEST_F(Install, ThumbnailerEntryRunsTheInstalledProgram) {
  ASSERT_EQ(status_, 0) << log_;
  const std::string entry = read_text(at("share/thumbnailers/reelvu.thumbnailer"));
  // rfind with position 0 can match only at the very start, so this asks whether the entry begins
  // with the group header.
  EXPECT_EQ(entry.rfind("[Thumbnailer Entry]\n", 0), 0u) << entry;
  EXPECT_NE(entry.find("\nMimeType=video/x-flic;\n"), std::string::npos) << entry;
  const std::string key = "\nExec=";
  const size_t at_exec = entry.find(key);
  ASSERT_NE(at_exec, std::string::npos) << entry;
  // The match begins at the newline before Exec, so the search for the end of the line starts one
  // character later. With at_exec at 40 the value starts at 46; its 30 characters end at the
  // newline at 76, and 76 - 40 - 6 = 30.
  std::string exec = entry.substr(at_exec + key.size(), entry.find('\n', at_exec + 1) - at_exec - key.size());
  EXPECT_EQ(exec, "reelvu-thumbnailer -s %s %i %o");
  const fs::path sample = fs::path(FB_SOURCE_DIR) / "fuzz/fli/play_corpus/sample_render.fli";
  const fs::path png = prefix_->path / "thumb.png";
  // Does the file manager's part by filling in the field codes. The two paths are quoted for the
  // shell, which will split the finished line into words. Only the first element spells out the
  // pair type; the braces after it take the same one.
  for (const auto& [field, value] : {std::pair<std::string, std::string>{"%s", "128"},
                                     {"%i", shell_quote(sample.string())},
                                     {"%o", shell_quote(png.string())}})
    exec.replace(exec.find(field), field.size(), value);
  std::string out;
  // The installed bin folder comes first on the PATH, so the bare program name in the Exec line
  // finds the copy under test before one installed on the system.
  ASSERT_EQ(shell(*prefix_, "PATH=" + shell_quote(at("bin").string()) + ":/usr/bin:/bin " + exec, &out), 0)
      << out;
  const std::vector<uint8_t> b = read_bytes(png);
  // The height ends at byte 23, so 24 bytes are the least that the reads below need.
  ASSERT_GE(b.size(), 24u);
  // Byte 0 of the PNG signature is not a letter; the three letters follow it at bytes 1 to 3.
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 4), "PNG");
  // PNG stores numbers with the high byte first. The signature takes 8 bytes, the chunk length 4
  // and the chunk type 4, which puts the width at 16 and the height at 20. A width of 128 is the
  // bytes 0, 0, 0, 128.
  auto be32 = [&](size_t i) { return (b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]; };
  EXPECT_EQ(be32(16), 128);  // IHDR width
  EXPECT_EQ(be32(20), 96);   // and height
  fs::remove(png);
}

TEST_F(Install, ManualPagesHaveNoWarnings) {
  ASSERT_EQ(status_, 0) << log_;
  if (std::string(FB_MANDOC).empty()) GTEST_SKIP() << "mandoc is not installed (scripts/deps installs it)";
  for (const char* page : {"celbuild.1", "reelvu.1", "reelvu-thumbnailer.1"}) {
    std::string out;
    EXPECT_EQ(shell(*prefix_,
                    shell_quote(FB_MANDOC) + " -T lint -W warning " +
                        shell_quote(at(std::string("share/man/man1/") + page).string()),
                    &out),
              0)
        << page << ":\n" << out;
    // Checked apart from the status, so that a page passes only when mandoc has nothing at all to
    // print about it.
    EXPECT_EQ(out, "") << page;
  }
}

// The pages cover what a user must be able to look up.
TEST(ManualPages, NameEveryKeyKeywordAndStatus) {
  // Reads the pages from the source tree, so this test needs no install and does not use the
  // fixture.
  const std::string reelvu = read_text(fs::path(FB_SOURCE_DIR) / "man/reelvu.1");
  const std::string celbuild = read_text(fs::path(FB_SOURCE_DIR) / "man/celbuild.1");
  // The search runs over the roff source, not the formatted page: an option is looked up as
  // backslash, hyphen, letter, the way roff writes a minus sign.
  for (const char* word :
       {"F1", "F10", "Backspace", "Esc", "Enter", "cursor up", "cursor down", "cursor left",
        "cursor right", "space", "right button", "Ctrl+letter", "Alt+Enter", "EXITTODOS",
        "EXITTOPLAYER", "LINK", "LOOP", "FADEIN", "FADEOUT", "CUT", "\\-S", "\\-P", "\\-L", "\\-T",
        "ABOUT", "QUIT", "Fli Load...", "Gif Load...", "Script Load...", "EXIT STATUS",
        "DOS NAMES", "current directory"})
    EXPECT_NE(reelvu.find(word), std::string::npos) << "reelvu.1 lacks " << word;
  for (const char* word : {"temp.$$$", "setrnd.bat", ".B 255", ".B 3", ".B 1", ".B 0", "LIST FILES",
                           "DOS NAMES", "\\-v", "speed", "current directory"})
    EXPECT_NE(celbuild.find(word), std::string::npos) << "celbuild.1 lacks " << word;
}

}  // namespace
