// Writing a file whole beside the one it replaces: the old file stays as
// it was until the new one is complete, then the new one takes its place
// in one step, keeping what the old one's name and bits were. Reading a
// list bounded: only regular files of a limited size.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/jfile.h"
#include "platform/dosfs.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// Every case runs twice: with the new file unnamed until it is put in
// place (where the file system allows), and hidden under a name of its own.
class Replace : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dir_ = scratch_.path;
    old_ = fs::current_path();
    fs::current_path(dir_);
    dosfs_allow_unnamed(GetParam());
  }
  void TearDown() override {
    dosfs_allow_unnamed(true);
    fs::current_path(old_);
  }
  static void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Everything in the folder (hidden entries too), sorted.
  std::vector<std::string> entries(const fs::path& in = ".") const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(in)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Writes text through a handle of jcreate_beside.
  static int write_beside(const char* name, const std::string& text) {
    int h = jcreate_beside(name);
    if (h == 0) return 0;
    std::string copy = text;
    EXPECT_EQ(jreadwrite(h, copy.data(), long(copy.size()), JWRITE), long(copy.size()));
    return h;
  }
  SCRATCH_DIR scratch_{"replace"};
  fs::path dir_, old_;
};

TEST_P(Replace, TheOldFileStaysUntilTheNewOneIsPutInItsPlace) {
  write("movie.fli", "old animation");
  int h = write_beside("movie.fli", "new one");
  ASSERT_NE(h, 0);
  EXPECT_EQ(read("movie.fli"), "old animation");
  // The new file has no name yet, or a hidden one that is no animation's.
  std::vector<std::string> now = entries();
  if (GetParam() && now.size() == 1) {
    EXPECT_EQ(now[0], "movie.fli");
  } else {
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0][0], '.');
    EXPECT_EQ(now[0].rfind(".movie.fli.", 0), 0u) << now[0];
    EXPECT_EQ(now[0].size(), std::string(".movie.fli.").size() + 6) << now[0];
    EXPECT_NE(now[0].substr(now[0].size() - 4), ".fli");
  }
  DOS_FIND f;
  EXPECT_TRUE(dosfs_find_first("*.FLI", 0, &f));
  EXPECT_STREQ(f.name, "movie.fli");
  EXPECT_FALSE(dosfs_find_next(&f));

  EXPECT_EQ(jreplace(h), 1);
  EXPECT_EQ(read("movie.fli"), "new one");
  EXPECT_EQ(entries(), (std::vector<std::string>{"movie.fli"}));
}

TEST_P(Replace, ClosedWithoutReplacingTheNewFileGoes) {
  write("movie.fli", "old animation");
  int h = write_beside("movie.fli", "half of a new one");
  ASSERT_NE(h, 0);
  jclose(h);
  EXPECT_EQ(read("movie.fli"), "old animation");
  EXPECT_EQ(entries(), (std::vector<std::string>{"movie.fli"}));

  // A new output appears only when it is put in place.
  h = write_beside("other.fli", "never finished");
  ASSERT_NE(h, 0);
  jclose(h);
  EXPECT_EQ(entries(), (std::vector<std::string>{"movie.fli"}));
}

// The file the name leads to today is the one replaced: another letter
// case of an existing file, a link's target (the link stays a link), a
// file in a folder named in another case.
TEST_P(Replace, TheFileTheNameLeadsToIsReplaced) {
  fs::create_directories("Real");
  write("Real/Anim.FLI", "old");
  fs::create_symlink("Real/Anim.FLI", "link.fli");
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"REAL\\ANIM.FLI", "Real/Anim.FLI"},
      {"link.fli", "Real/Anim.FLI"},
      {"real/new.fli", "Real/new.fli"},
  };
  for (const Case& c : cases) {
    std::string text = std::string("made as ") + c.name;
    int h = write_beside(c.name, text);
    ASSERT_NE(h, 0) << c.name;
    EXPECT_EQ(jreplace(h), 1) << c.name;
    EXPECT_EQ(read(c.file), text) << c.name;
  }
  EXPECT_TRUE(fs::is_symlink("link.fli"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"Real", "link.fli"}));
  EXPECT_EQ(entries("Real"), (std::vector<std::string>{"Anim.FLI", "new.fli"}));
}

TEST_P(Replace, TheNewFileTakesTheOldOnesPermissionBits) {
  write("movie.fli", "old");
  fs::permissions("movie.fli", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  int h = write_beside("movie.fli", "new");
  ASSERT_NE(h, 0);
  ASSERT_EQ(jreplace(h), 1);
  EXPECT_EQ(fs::status("movie.fli").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A new file: 0666 less the umask, as a file created in place would be.
  mode_t mask = umask(022);
  h = write_beside("fresh.fli", "new");
  ASSERT_NE(h, 0);
  ASSERT_EQ(jreplace(h), 1);
  umask(mask);
  EXPECT_EQ(fs::status("fresh.fli").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_P(Replace, WhatCannotBeWrittenIsRefused) {
  fs::create_directories("a dir.fli");
  EXPECT_EQ(jcreate_beside("a dir.fli"), 0);
  EXPECT_EQ(jcreate_beside("no/such/folder.fli"), 0);
  write("locked.fli", "old");
  fs::permissions("locked.fli", fs::perms::owner_read);
  // (A privileged process may write any file: then there is nothing to see.)
  if (!std::ofstream("locked.fli", std::ios::app)) {
    EXPECT_EQ(jcreate_beside("locked.fli"), 0);
    EXPECT_EQ(read("locked.fli"), "old");
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"a dir.fli", "locked.fli"}));
}

// A device is no file to put another in the place of: it is written as it
// is, and the rename never touches it.
TEST_P(Replace, ADeviceIsWrittenInPlace) {
  if (!fs::exists("/dev/null")) GTEST_SKIP() << "no /dev/null";
  fs::create_symlink("/dev/null", "null.fli");
  int h = write_beside("null.fli", "into nothing");
  ASSERT_NE(h, 0);
  EXPECT_EQ(jreplace(h), 1);
  EXPECT_TRUE(fs::is_symlink("null.fli"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"null.fli"}));
}

TEST_P(Replace, MemoryFilesAreReplacedWhole) {
  static const char old[] = "old";
  dosfs_memory_file("MEM.FLI", old, 3);
  int h = write_beside("mem.fli", "new bytes");
  ASSERT_NE(h, 0);
  const uint8_t* data;
  size_t size;
  ASSERT_TRUE(dosfs_memory_contents("MEM.FLI", &data, &size));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "old");
  EXPECT_EQ(jreplace(h), 1);
  ASSERT_TRUE(dosfs_memory_contents("MEM.FLI", &data, &size));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "new bytes");
  h = write_beside("mem.fli", "dropped");
  jclose(h);
  ASSERT_TRUE(dosfs_memory_contents("MEM.FLI", &data, &size));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "new bytes");
  EXPECT_EQ(dosfs_memory_open_handles(), 0);
  dosfs_memory_clear();
  EXPECT_EQ(entries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(NewFiles, Replace, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Unnamed" : "Hidden"; });

// Lists and scripts are read to their end more than once: only a regular
// file of bounded size is taken; anything else is refused unread, as a
// file that cannot be opened.
TEST(BoundedLists, OnlyBoundedRegularFilesAreReadAsLists) {
  SCRATCH_DIR scratch("lists");
  const fs::path old = fs::current_path();
  fs::current_path(scratch.path);
  auto write = [](const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  };
  write("list", "A.SLD\n");
  write("big", std::string(5000, 'x'));
  ASSERT_EQ(mkfifo("fifo", 0600), 0);  // no writer: an open that waited would hang
  fs::create_directories("folder");
  struct Case {
    const char* name;
    bool taken;
  } cases[] = {
      {"LIST", true}, {"big", false}, {"fifo", false}, {"/dev/zero", false},
      {"folder", false}, {"missing", false},
  };
  for (const Case& c : cases) {
    FILE* f = dosfs_fopen_regular(c.name, "r", 4096);
    EXPECT_EQ(f != nullptr, c.taken) << c.name;
    if (f) {
      char line[16] = {};
      EXPECT_NE(std::fgets(line, sizeof line, f), nullptr);
      EXPECT_STREQ(line, "A.SLD\n");
      std::fclose(f);
    }
  }
  static const char mem[] = "MEM\n";
  dosfs_memory_file("MEM.LST", mem, 4);
  FILE* f = dosfs_fopen_regular("mem.lst", "r", 4);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(dosfs_fopen_regular("mem.lst", "r", 3), nullptr);
  dosfs_memory_clear();
  fs::current_path(old);
}

}  // namespace
