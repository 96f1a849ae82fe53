// The Debian package CPack makes of the build: its control fields and the
// files it holds, the manual pages gzipped. Skipped where dpkg-deb, or
// what CPack needs to work out the dependencies (dpkg-shlibdeps, file), is
// not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

class Package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {FB_DPKG_DEB, FB_DPKG_SHLIBDEPS, FB_FILE_COMMAND})
      if (std::string(tool).empty()) return;
    dir_ = new SCRATCH_DIR("package");
    status_ = shell_output(dir_->path / "cpack.log",
                       shell_quote(FB_CPACK_COMMAND) + " --config " +
                           shell_quote(std::string(FB_BUILD_DIR) + "/CPackConfig.cmake") + " -G DEB -B " +
                           shell_quote(dir_->path.string()),
                       &log_);
    for (const auto& e : fs::directory_iterator(dir_->path))
      if (e.path().extension() == ".deb") deb_ = e.path();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "dpkg-deb, dpkg-shlibdeps or file is not installed (scripts/deps installs them)";
    ASSERT_EQ(status_, 0) << log_;
    ASSERT_FALSE(deb_.empty()) << log_;
  }
  static std::string dpkg_deb(const std::string& args) {
    std::string out;
    EXPECT_EQ(shell_output(dir_->path / "dpkg.log", shell_quote(FB_DPKG_DEB) + " " + args, &out), 0) << out;
    return out;
  }
  static std::string field(const std::string& name) {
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
  EXPECT_EQ(field("Version"), FB_VERSION);
  EXPECT_EQ(deb_.filename().string().rfind("flipbook_" FB_VERSION "_", 0), 0u) << deb_;
  const std::string maintainer = field("Maintainer");
  EXPECT_NE(maintainer.find('<'), std::string::npos) << maintainer;
  EXPECT_NE(maintainer.find('>'), std::string::npos) << maintainer;
  const std::string description = field("Description");
  EXPECT_EQ(description.rfind("make and play FLI flip-book animations\n ", 0), 0u) << description;
  EXPECT_NE(description.find("thumbnailer"), std::string::npos);
  // Worked out from the shared libraries the programs link.
  const std::string depends = field("Depends");
  for (const char* lib : {"libc6", "libpng16-16"}) EXPECT_NE(depends.find(lib), std::string::npos) << depends;
#ifdef REELVU_EXE
  EXPECT_NE(depends.find("libsdl2-2.0-0"), std::string::npos) << depends;
#endif
}

TEST_F(Package, HoldsWhatTheInstallPutsInPlaceWithTheManualPagesGzipped) {
  const std::string listing = dpkg_deb("-c " + shell_quote(deb_.string()));
  std::vector<std::string> files = {"./usr/bin/reelvu-thumbnailer",
                                    "./usr/share/applications/reelvu.desktop",
                                    "./usr/share/icons/hicolor/scalable/apps/reelvu.svg",
                                    "./usr/share/thumbnailers/reelvu.thumbnailer"};
#if defined(CELBUILD_EXE) && defined(REELVU_EXE)
  files.push_back("./usr/bin/celbuild");
  files.push_back("./usr/bin/reelvu");
#endif
  const char* const pages[] = {"celbuild.1", "reelvu.1", "reelvu-thumbnailer.1"};
  for (const char* page : pages) files.push_back(std::string("./usr/share/man/man1/") + page + ".gz");
  for (const std::string& f : files) EXPECT_NE(listing.find(" " + f + "\n"), std::string::npos) << f << "\n" << listing;
  for (const char* page : pages)
    EXPECT_EQ(listing.find(std::string("/man1/") + page + "\n"), std::string::npos) << page << " not gzipped";

  // Unpacked, each page is the gzip of the page in the sources.
  const fs::path root = dir_->path / "root";
  dpkg_deb("-x " + shell_quote(deb_.string()) + " " + shell_quote(root.string()));
  for (const char* page : pages) {
    const fs::path gz = root / "usr/share/man/man1" / (std::string(page) + ".gz");
    const std::vector<uint8_t> b = read_bytes(gz);
    ASSERT_GE(b.size(), 2u) << page;
    EXPECT_EQ(b[0], 0x1F);
    EXPECT_EQ(b[1], 0x8B);
    std::string text;
    EXPECT_EQ(shell_output(dir_->path / "gunzip.log", "gzip -dc " + shell_quote(gz.string()), &text), 0);
    EXPECT_EQ(text, read_text(fs::path(FB_SOURCE_DIR) / "man" / page)) << page;
  }
  fs::remove_all(root);
}

}  // namespace
