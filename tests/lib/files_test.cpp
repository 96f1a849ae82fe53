// The file layer and the DOS view of the host's files.
#include <gtest/gtest.h>
#include "tests/support/scratch.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/jfile.h"
#include "platform/dosfs.h"

namespace fs = std::filesystem;

// Each test runs with its scratch folder as the current directory, so the bare names handed to the
// file layer are looked up there. The mixed-case folders Sub/Deeper exist before every test, and
// the expected directory listing further down includes Sub for that reason.
class Files : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path;
    fs::create_directories(dir_ / "Sub" / "Deeper");
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The current directory belongs to the whole process, so it is put back before the members are
    // destroyed and the next test starts.
    fs::current_path(old_);
  }
  static void write(const fs::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes can be read by the
    // next one. Binary mode keeps "\r\n" and Ctrl-Z just as given.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  SCRATCH_DIR scratch_{"files"};
  fs::path dir_, old_;
};

TEST_F(Files, NamesMatchIgnoringCase) {
  write(dir_ / "Sub" / "Deeper" / "Movie.fli", "x");
  std::string p;
  struct Case {
    const char* name;
    bool found;
  } cases[] = {
      {"SUB\\DEEPER\\MOVIE.FLI", true},
      {"sub/deeper/movie.fli", true},
      {"Sub/Deeper/Movie.fli", true},
      {"sub\\deeper\\nothere.fli", false},
      {"nosuch\\movie.fli", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dosfs_resolve(c.name, &p), c.found) << c.name;
    if (c.found) {
      // Whatever case was asked for, the resolved path ends in the name as it is spelled on disk.
      EXPECT_EQ(fs::path(p).filename(), "Movie.fli") << c.name;
    }
  }
  // After "C:" comes the full host path with backslashes. Only the three components made by the
  // test are in another case.
  std::string abs = "C:" + (dir_ / "SUB" / "DEEPER" / "MOVIE.FLI").string();
  for (char& ch : abs)
    if (ch == '/') ch = '\\';
  EXPECT_TRUE(dosfs_resolve(abs.c_str(), &p)) << abs;
  EXPECT_FALSE(dosfs_resolve("D:\\X", &p));
}

TEST_F(Files, ExactNameWinsThenFirstInByteOrder) {
  write(dir_ / "abc", "lower");
  write(dir_ / "ABC", "upper");
  write(dir_ / "Abc", "mixed");
  std::string p;
  // "ABC" sorts before "Abc", so taking the first match ignoring case would give the wrong file
  // here; an exact match has to be preferred.
  ASSERT_TRUE(dosfs_resolve("Abc", &p));
  EXPECT_EQ(p, "Abc");
  ASSERT_TRUE(dosfs_resolve("aBC", &p));
  EXPECT_EQ(p, "ABC");  // "ABC" < "Abc" < "abc" in byte order
}

// The entries of a folder read to match a name ignoring case are kept, but
// a change made behind the file layer's back is seen by the very next
// lookup.
TEST_F(Files, KeptFolderEntriesFollowChangesAtOnce) {
  // The change lambdas capture nothing, so they convert to plain function pointers; they can still
  // call write because it is static.
  struct Case {
    const char* what;
    std::vector<const char*> files;       // in the folder before
    const char* first;                    // looked up before the change
    const char* first_found;              // "" when not found
    void (*change)(const fs::path& dir);  // behind dosfs's back
    const char* then;                     // looked up after it
    const char* then_found;
  } cases[] = {
      {"added", {"f0001.png"}, "F0002.PNG", "", [](const fs::path& d) { write(d / "f0002.png", "x"); },
       "F0002.PNG", "f0002.png"},
      {"removed", {"f0001.png", "f0002.png"}, "F0002.PNG", "f0002.png",
       [](const fs::path& d) { fs::remove(d / "f0002.png"); }, "F0002.PNG", ""},
      {"renamed", {"f0001.png"}, "F0001.PNG", "f0001.png",
       [](const fs::path& d) { fs::rename(d / "f0001.png", d / "g0001.png"); }, "F0001.PNG", ""},
      {"renamed to", {"f0001.png"}, "G0001.PNG", "",
       [](const fs::path& d) { fs::rename(d / "f0001.png", d / "g0001.png"); }, "G0001.PNG", "g0001.png"},
      {"case changed", {"f0001.png"}, "F0001.PNG", "f0001.png",
       [](const fs::path& d) { fs::rename(d / "f0001.png", d / "F0001.Png"); }, "F0001.PNG", "F0001.Png"},
      {"an earlier match added", {"f0001.png"}, "F0001.PNG", "f0001.png",
       [](const fs::path& d) { write(d / "F0001.png", "x"); }, "F0001.PNG", "F0001.png"},
      {"folder replaced", {"f0001.png"}, "F0001.PNG", "f0001.png",
       [](const fs::path& d) {
         // The path stays the same but names another directory afterwards. The new file's
         // spelling, F0001.pNG, differs from the old one, so an answer from the old entries would
         // show.
         fs::rename(d, d.string() + ".old");
         fs::create_directory(d);
         write(d / "F0001.pNG", "x");
       },
       "F0001.PNG", "F0001.pNG"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A folder for each case (frames0, frames1 and so on) keeps the entries read for one case out
    // of the next.
    const std::string folder = "frames" + std::to_string(n++);
    fs::create_directory(dir_ / folder);
    for (const char* f : c.files) write(dir_ / folder / f, "x");
    // Looked up twice: the second answer comes from the kept entries.
    for (int i = 0; i < 2; i++) {
      std::string p;
      const bool found = dosfs_resolve((folder + "\\" + c.first).c_str(), &p);
      // p is read only after a successful lookup; a miss becomes "", the table's mark for not
      // found.
      EXPECT_EQ(found ? fs::path(p).filename().string() : "", c.first_found) << c.what;
    }
    // This shows that entries really are being kept. Without it the case could pass simply because
    // every lookup read the folder afresh.
    EXPECT_GE(dosfs_kept_folders(), 1) << c.what;
    c.change(dir_ / folder);
    std::string p;
    // No pause separates the change from this lookup, so even a change made right after the folder
    // was read has to be noticed.
    const bool found = dosfs_resolve((folder + "\\" + c.then).c_str(), &p);
    EXPECT_EQ(found ? fs::path(p).filename().string() : "", c.then_found) << c.what;
    // Opening goes the same way.
    FILE* f = dosfs_fopen((folder + "\\" + c.then).c_str(), "rb");
    EXPECT_EQ(f != nullptr, *c.then_found != 0) << c.what;
    if (f) std::fclose(f);
  }
}

// A folder changed by this process through the file layer is seen too.
TEST_F(Files, KeptFolderEntriesFollowTheFileLayersOwnChanges) {
  write(dir_ / "a.png", "x");
  std::string p;
  // The miss makes the layer look through the folder while b.png does not exist yet; the lookup
  // after the creation must not repeat that answer.
  EXPECT_FALSE(dosfs_resolve("B.PNG", &p));
  FILE* f = dosfs_fopen("b.png", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ASSERT_TRUE(dosfs_resolve("B.PNG", &p));
  EXPECT_EQ(p, "b.png");
  // Removing matches names ignoring case too: "B.PNG" deletes b.png.
  EXPECT_TRUE(dosfs_remove("B.PNG"));
  EXPECT_FALSE(dosfs_resolve("B.PNG", &p));
}

// Existing folders are matched ignoring case, while a new file gets exactly the spelling asked
// for. Missing folders are not created: the call returns 0, the handle value for failure.
TEST_F(Files, CreateKeepsLastComponentAsGiven) {
  int h = jcreate("sub\\deeper\\New.Fli");
  ASSERT_NE(h, 0);
  jclose(h);
  EXPECT_TRUE(fs::exists(dir_ / "Sub" / "Deeper" / "New.Fli"));
  EXPECT_EQ(jcreate("missing\\x.fli"), 0);
}

TEST_F(Files, ReadWriteInPiecesAndSeek) {
  std::vector<uint8_t> data(65060);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 13);
  std::vector<long> pieces;
  // The observer lambda has no captures, so it reaches the local vector through a static pointer.
  static std::vector<long>* seen;
  seen = &pieces;
  jfile_request_observer = [](int, long piece) { seen->push_back(piece); };
  int h = jcreate("data.bin");
  ASSERT_NE(h, 0);
  EXPECT_EQ(jreadwrite(h, data.data(), 65060, JWRITE), 65060);
  // One request of 65060 bytes goes out as 49152 and then the remaining 15908.
  EXPECT_EQ(pieces, (std::vector<long>{49152, 15908}));
  jclose(h);

  h = jopen("DATA.BIN", 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(jseek(h, 100, 0), 100);
  // Seeking by 0 from the current position (mode 1) reports the position; doing it twice shows
  // that asking does not move it.
  EXPECT_EQ(jseek(h, 0, 1), 100);
  EXPECT_EQ(jseek(h, 0, 1), 100);
  std::vector<uint8_t> back(65060);
  pieces.clear();
  EXPECT_EQ(jreadwrite(h, back.data(), 65060, JREAD), 65060 - 100);
  // The observer sees the sizes asked for, not those delivered: starting at offset 100, the second
  // piece asks for 15908 bytes but only 15808 are left.
  EXPECT_EQ(pieces, (std::vector<long>{49152, 15908}));
  EXPECT_EQ(0, std::memcmp(back.data(), data.data() + 100, 65060 - 100));
  EXPECT_EQ(jreadwrite(h, back.data(), 0, JREAD), 0);
  EXPECT_EQ(jreadwrite(h, back.data(), -5, JREAD), 0);
  EXPECT_EQ(jseek(h, -1, 0), -1);
  jclose(h);
  // The observer is global and writes into pieces, which is about to go out of scope, so it must
  // be cleared here.
  jfile_request_observer = nullptr;
}

TEST_F(Files, ShortFirstPieceStopsTheTransfer) {
  write(dir_ / "short.bin", std::string(1000, 'a'));
  std::vector<long> pieces;
  static std::vector<long>* seen;
  seen = &pieces;
  jfile_request_observer = [](int, long piece) { seen->push_back(piece); };
  int h = jopen("short.bin", 0);
  std::vector<uint8_t> buf(65060);
  EXPECT_EQ(jreadwrite(h, buf.data(), 65060, JREAD), 1000);
  // The first piece asks for 49152 bytes and gets 1000. A piece that comes back short ends the
  // transfer, so the second is never requested.
  EXPECT_EQ(pieces.size(), 1u);
  jclose(h);
  jfile_request_observer = nullptr;
}

TEST_F(Files, FullDeviceGivesShortWrite) {
  // On Linux /dev/full opens normally but every write fails for lack of space. The check below
  // accepts a short count or a negative one.
  int h = jcreate("/dev/full");
  ASSERT_NE(h, 0);
  uint8_t buf[128] = {};
  EXPECT_LT(jreadwrite(h, buf, 128, JWRITE), 128);
  jclose(h);
}

TEST_F(Files, MissingFileAndHandleZero) {
  EXPECT_EQ(jopen("nothere.fli", 0), 0);
  // Handle 0 is what a failed open returns, so closing it must do no harm.
  gentle_close(0);
  jclose(0);
  EXPECT_EQ(jseek(0, 0, 0), -1);
}

// CR LF becomes LF, a lone CR stays, and Ctrl-Z (0x1A) ends the text. In the last case the CR is
// byte 4095 and the LF byte 4096, so the pair straddles a 4096-byte boundary.
TEST_F(Files, TextStreamsTranslateLineEndsAndStopAtCtrlZ) {
  struct Case {
    std::string raw, text;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\n", "a\rb\n"},
      {"one\ntwo\x1Athree\n", "one\ntwo"},
      {"\r", "\r"},
      {std::string(4095, 'x') + "\r\nz", std::string(4095, 'x') + "\nz"},
  };
  for (const Case& c : cases) {
    write(dir_ / "t.txt", c.raw);
    FILE* f = dosfs_fopen("T.TXT", "r");
    ASSERT_NE(f, nullptr);
    std::string got;
    int ch;
    while ((ch = std::fgetc(f)) != EOF) got.push_back(char(ch));
    EXPECT_EQ(got, c.text);
    // The stream has already hit its end, or a Ctrl-Z; rewinding must clear that and translate the
    // same text again.
    std::rewind(f);
    got.clear();
    while ((ch = std::fgetc(f)) != EOF) got.push_back(char(ch));
    EXPECT_EQ(got, c.text) << "after rewind";
    std::fclose(f);
  }
  EXPECT_EQ(dosfs_fopen("nothere.txt", "r"), nullptr);
}

TEST_F(Files, FindFirstNextMatchesIgnoringCase) {
  write(dir_ / "a.fli", "");
  write(dir_ / "B.FLI", "");
  write(dir_ / "c.gif", "");
  std::vector<std::string> names;
  DOS_FIND f;
  for (bool ok = dosfs_find_first("*.FLI", 0, &f); ok; ok = dosfs_find_next(&f)) names.push_back(f.name);
  dosfs_find_close(&f);
  // Results come in byte order, so 'B' (0x42) precedes 'a' (0x61).
  EXPECT_EQ(names, (std::vector<std::string>{"B.FLI", "a.fli"}));
  names.clear();
  // Attribute 0x10 asks for directories as well, and "*.*" also matches names without a dot, such
  // as Sub.
  for (bool ok = dosfs_find_first("*.*", 0x10, &f); ok; ok = dosfs_find_next(&f))
    names.push_back(std::string(f.name) + (f.attrib & 0x10 ? "/" : ""));
  dosfs_find_close(&f);
  EXPECT_EQ(names, (std::vector<std::string>{"../", "B.FLI", "Sub/", "a.fli", "c.gif"}));
}

// As DOS callers did: find first, then next until it says no more, with no
// close (the sanitizer build catches a search left holding memory).
TEST_F(Files, ASearchRunToItsEndNeedsNoClose) {
  write(dir_ / "one.gif", "");
  write(dir_ / "TWO.GIF", "");
  DOS_FIND f;
  int n = 0;
  for (bool ok = dosfs_find_first("*.gif", 0, &f); ok; ok = dosfs_find_next(&f)) ++n;
  EXPECT_EQ(n, 2);
  // Asking again after the end keeps answering no, and the same DOS_FIND can then start another
  // search.
  EXPECT_FALSE(dosfs_find_next(&f));
  EXPECT_FALSE(dosfs_find_first("*.none", 0, &f));
  dosfs_find_close(&f);  // harmless after the end
}

// A slash, a backslash and a drive's colon each end the folder part; a dot in a folder name, as in
// frames.d, does not.
TEST_F(Files, LastComponent) {
  EXPECT_STREQ(dosfs_last_component("./frames.d/a.sld"), "a.sld");
  EXPECT_STREQ(dosfs_last_component("C:\\X.Y\\Z"), "Z");
  EXPECT_STREQ(dosfs_last_component("C:Z.SLD"), "Z.SLD");
  EXPECT_STREQ(dosfs_last_component("plain"), "plain");
}
