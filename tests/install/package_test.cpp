// The Debian package CPack makes of the build: its control fields and the
// files it holds, the manual pages and the changelog gzipped, and what
// lintian says of it. Skipped where dpkg-deb, or what CPack needs to work
// out the dependencies (dpkg-shlibdeps, file), is not installed; the
// lintian check where lintian is not.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// Builds the package once for the suite and lets the tests look into it. SetUpTestSuite records
// what happened, SetUp turns that into a skip or a failure before each test, and dpkg_deb() and
// field() query the finished file.
class Package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // An empty path means the tool was not found. Returning here leaves dir_ null, which SetUp
    // reads as the sign to skip.
    for (const char* tool : {FB_DPKG_DEB, FB_DPKG_SHLIBDEPS, FB_FILE_COMMAND})
      if (std::string(tool).empty()) return;
    dir_ = new SCRATCH_DIR("package");
    // The -B option puts the package and CPack's working files in the scratch folder, so the build
    // folder does not collect them.
    status_ = shell_output(dir_->path / "cpack.log",
                       shell_quote(FB_CPACK_COMMAND) + " --config " +
                           shell_quote(std::string(FB_BUILD_DIR) + "/CPackConfig.cmake") + " -G DEB -B " +
                           shell_quote(dir_->path.string()),
                       &log_);
    // The package is found by its extension, because its full name also holds the architecture. If
    // CPack made none, deb_ stays empty and SetUp reports it.
    for (const auto& e : fs::directory_iterator(dir_->path))
      if (e.path().extension() == ".deb") deb_ = e.path();
  }
  static void TearDownTestSuite() {
    // After a skip dir_ is null, and deleting a null pointer does nothing.
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    // A skip or a failed ASSERT in SetUp keeps the test body from running, so the bodies use dir_
    // and deb_ without checking them. The null check must come first: with no tools status_ is
    // still -1 and would show as a failure.
    if (!dir_) GTEST_SKIP() << "dpkg-deb, dpkg-shlibdeps or file is not installed (scripts/deps installs them)";
    ASSERT_EQ(status_, 0) << log_;
    ASSERT_FALSE(deb_.empty()) << log_;
  }
  static std::string dpkg_deb(const std::string& args) {
    std::string out;
    // EXPECT, since ASSERT can't be used in a function that returns a value. The arguments go to
    // the shell as given, so callers quote the paths in them.
    EXPECT_EQ(shell_output(dir_->path / "dpkg.log", shell_quote(FB_DPKG_DEB) + " " + args, &out), 0) << out;
    return out;
  }
  static std::string field(const std::string& name) {
    // Asked for a single field, dpkg-deb prints its value without the name. Only the newlines at
    // the end are dropped; those inside a value of several lines, such as Description, remain.
    std::string v = dpkg_deb("-f " + shell_quote(deb_.string()) + " " + name);
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  }

  static SCRATCH_DIR* dir_;
  static int status_;
  static std::string log_;
  static fs::path deb_;
};

SCRATCH_DIR* Package::dir_ = nullptr;
int Package::status_ = -1;
std::string Package::log_;
fs::path Package::deb_;

TEST_F(Package, NamesItselfItsVersionMaintainerAndWhatItNeeds) {
  EXPECT_EQ(field("Package"), "flipbook");
  // The release with the package's own revision after it.
  EXPECT_EQ(field("Version"), FB_DEBIAN_VERSION);
  // The hyphen is joined to the release when compiled, so a release of 1.2 would accept 1.2-1 but
  // not 1.20-1.
  EXPECT_EQ(std::string(FB_DEBIAN_VERSION).rfind(FB_VERSION "-", 0), 0u) << FB_DEBIAN_VERSION;
  // The underscore after the version closes it, so revision 1 does not match revision 10. The
  // architecture that follows depends on the machine and is left open.
  EXPECT_EQ(deb_.filename().string().rfind("flipbook_" FB_DEBIAN_VERSION "_", 0), 0u) << deb_;
  // The build's FB_MAINTAINER, which a builder sets.
  EXPECT_EQ(field("Maintainer"), FB_MAINTAINER);
  const std::string description = field("Description");
  // The newline and space require a longer description after the summary: continuation lines of a
  // control field begin with a space.
  EXPECT_EQ(description.rfind("make and play FLI flip-book animations\n ", 0), 0u) << description;
  EXPECT_NE(description.find("thumbnailer"), std::string::npos);
  // Worked out from the shared libraries the programs link.
  const std::string depends = field("Depends");
  // Looks for part of the field, since each name may be followed by a version bound and the order
  // is not fixed.
  for (const char* lib : {"libc6", "libpng16-16"}) EXPECT_NE(depends.find(lib), std::string::npos) << depends;
#ifdef REELVU_EXE
  EXPECT_NE(depends.find("libsdl2-2.0-0"), std::string::npos) << depends;
#endif
}

TEST_F(Package, HoldsWhatTheInstallPutsInPlaceWithTheManualPagesGzipped) {
  const std::string listing = dpkg_deb("-c " + shell_quote(deb_.string()));
  std::vector<std::string> files = {"./usr/bin/reelvu-thumbnailer",
                                    "./usr/share/doc/flipbook/copyright",
                                    "./usr/share/doc/flipbook/changelog.Debian.gz",
                                    "./usr/share/applications/reelvu.desktop",
                                    "./usr/share/icons/hicolor/scalable/apps/reelvu.svg",
                                    "./usr/share/thumbnailers/reelvu.thumbnailer"};
#if defined(CELBUILD_EXE) && defined(REELVU_EXE)
  files.push_back("./usr/bin/celbuild");
  files.push_back("./usr/bin/reelvu");
#endif
  const char* const pages[] = {"celbuild.1", "reelvu.1", "reelvu-thumbnailer.1"};
  for (const char* page : pages) files.push_back(std::string("./usr/share/man/man1/") + page + ".gz");
  // The listing ends each line with the path, so the space before and the newline after match the
  // whole path, not a part of a longer one.
  for (const std::string& f : files) EXPECT_NE(listing.find(" " + f + "\n"), std::string::npos) << f << "\n" << listing;
  // A gzipped page has .gz before the newline, so this finds only a plain copy packed by mistake.
  for (const char* page : pages)
    EXPECT_EQ(listing.find(std::string("/man1/") + page + "\n"), std::string::npos) << page << " not gzipped";

  // Unpacked, each page is the gzip of the page in the sources.
  const fs::path root = dir_->path / "root";
  dpkg_deb("-x " + shell_quote(deb_.string()) + " " + shell_quote(root.string()));
  for (const char* page : pages) {
    const fs::path gz = root / "usr/share/man/man1" / (std::string(page) + ".gz");
    const std::vector<uint8_t> b = read_bytes(gz);
    // The size is checked before the two bytes that open every gzip file are read.
    ASSERT_GE(b.size(), 2u) << page;
    EXPECT_EQ(b[0], 0x1F);
    EXPECT_EQ(b[1], 0x8B);
    std::string text;
    EXPECT_EQ(shell_output(dir_->path / "gunzip.log", "gzip -dc " + shell_quote(gz.string()), &text), 0);
    EXPECT_EQ(text, read_text(fs::path(FB_SOURCE_DIR) / "man" / page)) << page;
  }
  // The next test unpacks into the same folder name, so it is emptied here.
  fs::remove_all(root);
}

TEST_F(Package, ItsChangelogNamesThisVersionAndTheMaintainer) {
  const fs::path root = dir_->path / "root";
  dpkg_deb("-x " + shell_quote(deb_.string()) + " " + shell_quote(root.string()));
  std::string text;
  ASSERT_EQ(shell_output(dir_->path / "gunzip.log",
                         "gzip -dc " + shell_quote((root / "usr/share/doc/flipbook/changelog.Debian.gz").string()),
                         &text),
            0)
      << text;
  // The newest entry stands first in a Debian changelog, so the text must open with this version.
  EXPECT_EQ(text.rfind("flipbook (" FB_DEBIAN_VERSION ") ", 0), 0u) << text;
  // The sign-off line of an entry has one space before the dashes and two between the maintainer
  // and the date.
  EXPECT_NE(text.find("\n -- " FB_MAINTAINER "  "), std::string::npos) << text;
  EXPECT_EQ(read_text(root / "usr/share/doc/flipbook/copyright"), read_text(fs::path(FB_SOURCE_DIR) / "data/copyright"));
  fs::remove_all(root);
}

// Errors are what keeps a package out of a distribution; warnings are
// printed for whoever reads the log.
TEST_F(Package, LintianFindsNoError) {
  if (std::string(FB_LINTIAN).empty()) GTEST_SKIP() << "lintian is not installed (scripts/deps installs it)";
  std::string out;
  // The exit status is not used: the lines decide, and only those starting with E: fail the test.
  shell_output(dir_->path / "lintian.log", shell_quote(FB_LINTIAN) + " " + shell_quote(deb_.string()), &out);
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
  // Printed through %s so that a percent sign in the output is not taken as a format.
  if (!out.empty()) std::printf("%s", out.c_str());
}

}  // namespace
