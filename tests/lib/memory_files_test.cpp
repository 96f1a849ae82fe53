// Memory files: names served from buffers before the disk, and files
// created in memory when the disk is not to be touched.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "lib/jfile.h"
#include "platform/dosfs.h"

namespace fs = std::filesystem;

namespace {

// Exercises files held in memory through two ways in: the integer handles of jopen and the stdio
// streams of dosfs_fopen. Each test gets a fresh directory as the current one, so a plain name can
// be looked for in memory and on disk alike. The registered names belong to the whole process and
// not to the fixture, so TearDown clears them before the next test registers its own.
class MemoryFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("fbmemfiles_" + std::to_string(std::random_device{}()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    dosfs_memory_clear();
    // Step out before deleting: removing the process's current directory fails on some systems,
    // and on others leaves it without a valid one.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static std::string contents(const char* name) {
    const uint8_t* d;
    size_t n;
    // A missing file gives a marker text, so a comparison can tell it from a file that exists but
    // is empty.
    if (!dosfs_memory_contents(name, &d, &n)) return "<none>";
    return std::string(reinterpret_cast<const char*>(d), n);
  }
  fs::path dir_, old_;
};

TEST_F(MemoryFiles, ComeBeforeTheDiskUnderAnyLetterCaseAndSeparator) {
  std::ofstream("A.FLI") << "disk";
  static const char bytes[] = "memory bytes";
  dosfs_memory_file("sub\\a.fli", bytes, sizeof bytes - 1);
  // The same buffer under a second name, cut to 6 of its 12 bytes: reads through this name must
  // stop after "memory".
  dosfs_memory_file("A.FLI", bytes, 6);
  // As registered, in lower case and with a drive prefix. A count of 6 shows that the memory file
  // was read, since the disk's file has 4 bytes.
  for (const char* name : {"A.FLI", "a.fli", "C:A.FLI"}) {
    int h = jopen(name, 0);
    ASSERT_NE(h, 0) << name;
    char buf[16] = {};
    EXPECT_EQ(jreadwrite(h, buf, sizeof buf, JREAD), 6) << name;
    EXPECT_STREQ(buf, "memory") << name;
    jclose(h);
  }
  EXPECT_TRUE(dosfs_exists("SUB/A.FLI"));
  EXPECT_FALSE(dosfs_exists("SUB"));  // no directory is made up for it
  // Once forgotten, the disk's file is found again.
  dosfs_memory_clear();
  int h = jopen("a.fli", 0);
  ASSERT_NE(h, 0);
  char buf[8] = {};
  EXPECT_EQ(jreadwrite(h, buf, sizeof buf, JREAD), 4);
  jclose(h);
}

TEST_F(MemoryFiles, HandlesSeekAndReadShortAtTheEnd) {
  static const char bytes[] = "0123456789";
  dosfs_memory_file("N.BIN", bytes, 10);
  int h = jopen("N.BIN", 0);
  ASSERT_NE(h, 0);
  // The last argument picks the origin: 0 the start, 1 the current position, 2 the end. The result
  // is the new position, so an offset of 0 from the current one asks where the handle stands.
  EXPECT_EQ(jseek(h, 4, 0), 4);
  EXPECT_EQ(jseek(h, 0, 1), 4);
  char buf[16] = {};
  // Six of the ten bytes are left after position 4, so a request for 16 comes back short; the next
  // one, at the end, gives 0.
  EXPECT_EQ(jreadwrite(h, buf, 16, JREAD), 6);
  EXPECT_STREQ(buf, "456789");
  EXPECT_EQ(jreadwrite(h, buf, 16, JREAD), 0);
  EXPECT_EQ(jseek(h, -3, 2), 7);
  EXPECT_EQ(jseek(h, -1, 0), -1);
  EXPECT_EQ(jreadwrite(h, buf, 1, JWRITE), 0);  // opened for reading
  jclose(h);
  EXPECT_EQ(jreadwrite(h, buf, 1, JREAD), 0);  // closed
  EXPECT_EQ(jseek(h, 0, 0), -1);
}

TEST_F(MemoryFiles, TextStreamsTranslateLikeDiskOnes) {
  // The literal is in two pieces because a hex escape takes in as many hex digits as follow it,
  // and the "a" and "f" of "after" would count.
  static const char bytes[] = "one\r\ntwo\rthree\x1A" "after";
  dosfs_memory_file("T.SCR", bytes, sizeof bytes - 1);
  FILE* f = dosfs_fopen("t.scr", "r");
  ASSERT_NE(f, nullptr);
  char line[32];
  std::string all;
  while (std::fgets(line, sizeof line, f)) all += line;
  // In text mode CR LF becomes a newline, a lone CR stays, and 0x1A ends the stream before
  // "after".
  EXPECT_EQ(all, "one\ntwo\rthree");
  std::rewind(f);
  EXPECT_EQ(std::fgetc(f), 'o');
  std::fclose(f);
  FILE* b = dosfs_fopen("T.SCR", "rb");
  ASSERT_NE(b, nullptr);
  char raw[32] = {};
  // The binary stream gives all 20 bytes, with the CRs, the 0x1A and what follows it.
  EXPECT_EQ(std::fread(raw, 1, sizeof raw, b), sizeof bytes - 1);
  EXPECT_EQ(std::fseek(b, 3, SEEK_SET), 0);
  EXPECT_EQ(std::fgetc(b), '\r');
  std::fclose(b);
}

TEST_F(MemoryFiles, MemoryOnlyNeverTouchesTheDisk) {
  std::ofstream("ON.DSK") << "x";
  dosfs_memory_only(true);
  EXPECT_FALSE(dosfs_exists("ON.DSK"));
  EXPECT_EQ(jopen("ON.DSK", 0), 0);
  EXPECT_EQ(dosfs_fopen("ON.DSK", "r"), nullptr);
  DOS_FIND find;
  EXPECT_FALSE(dosfs_find_first("*.*", 0x10, &find));

  int h = jcreate("OUT.FLI");
  ASSERT_NE(h, 0);
  EXPECT_EQ(jreadwrite(h, const_cast<char*>("abcdef"), 6, JWRITE), 6);
  EXPECT_EQ(jseek(h, 2, 0), 2);
  EXPECT_EQ(jreadwrite(h, const_cast<char*>("XY"), 2, JWRITE), 2);
  jclose(h);
  EXPECT_EQ(contents("out.fli"), "abXYef");

  FILE* w = dosfs_fopen("SETRND.BAT", "w");
  ASSERT_NE(w, nullptr);
  std::fputs("set x=1\n", w);
  std::fclose(w);
  EXPECT_EQ(contents("setrnd.bat"), "set x=1\n");
  EXPECT_TRUE(dosfs_remove("SETRND.BAT"));
  EXPECT_FALSE(dosfs_exists("SETRND.BAT"));

  // The one entry is ON.DSK, put there directly. An OUT.FLI that reached the disk would make it
  // two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(MemoryFiles, WritingABorrowedFileCopiesItFirst) {
  char bytes[] = "keep";
  dosfs_memory_file("B.DAT", bytes, 4);
  int h = jopen("B.DAT", 2);
  ASSERT_NE(h, 0);
  EXPECT_EQ(jseek(h, 0, 2), 4);
  EXPECT_EQ(jreadwrite(h, const_cast<char*>("!"), 1, JWRITE), 1);
  jclose(h);
  // Written in place, the "!" at position 4 would have replaced the array's terminating NUL.
  EXPECT_STREQ(bytes, "keep");
  EXPECT_EQ(contents("B.DAT"), "keep!");
}

TEST_F(MemoryFiles, DirectoriesExistButDoNotOpen) {
  dosfs_memory_dir("DIR.FLI");
  EXPECT_TRUE(dosfs_exists("dir.fli"));
  EXPECT_EQ(jopen("DIR.FLI", 0), 0);
  EXPECT_EQ(dosfs_fopen("DIR.FLI", "r"), nullptr);
  EXPECT_FALSE(dosfs_remove("DIR.FLI"));
}

}  // namespace
