// Opening FLI files and reading frame records from them: every refusal and
// the alert it gives, and the file position after each frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/fliread.h"
#include "tests/support/fli_bytes.h"
#include "tests/support/scratch.h"
#include "lib/jfile.h"

namespace {

// Writes small FLI files byte by byte into a scratch directory, runs open_fli and next_fli_frame
// on them, and checks the result, the alerts, the pixels and the file position. The fixture puts
// handlers into lib_alerts that append to this one string, so it must be cleared before each test.
// The two refusal suites are tables of broken bytes and the alert each must give. A semicolon
// closes each alert, so comparing the whole string also catches one given twice or an extra one.
std::string alerts;

void on_out_of_memory() { alerts += "memory;"; }
void on_cant_find(const char* n) { alerts += std::string("cant_find:") + n + ";"; }
void on_truncated(const char* n) { alerts += std::string("truncated:") + n + ";"; }
void on_not_fli(const char* n) { alerts += std::string("not_fli:") + n + ";"; }
void on_bad_frame() { alerts += "bad_frame;"; }
void on_mangled(const char* n) { alerts += std::string("mangled:") + n + ";"; }

class FliFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = lib_alerts;
    // Filled by position, so the order here must match the members of LIB_ALERTS. The table
    // outlives the test, hence the saved copy that TearDown puts back.
    lib_alerts = {on_out_of_memory, on_cant_find, on_truncated, on_not_fli, on_bad_frame,
                  on_mangled};
    alerts.clear();
    dir_ = scratch_.path;
  }
  void TearDown() override {
    lib_alerts = saved_;
    // Reset here too, because a failed ASSERT leaves a test early and later tests would then run
    // with allocations still failing.
    lib_fail_alloc_after = -1;
  }
  std::string write(const char* name, const Bytes& bytes) {
    std::string path = (dir_ / name).string();
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // the path is handed to the reader.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
    return path;
  }
  LIB_ALERTS saved_;
  SCRATCH_DIR scratch_{"fliread"};
  std::filesystem::path dir_;
};

Bytes one_pixel_frame(uint8_t v) {
  Bytes p = {0, 0, 1, 0, 1, 0, 1, v};
  return frame({chunk(CK_LC, p)});
}

TEST_F(FliFiles, OpenReadsTheHeaderAndLeavesTheFileAtFrameOne) {
  // The header says 3 frames though one follows: opening reports the header's count and does not
  // check it against the file.
  Bytes file = fli_file_header(3, 12);
  add(file, one_pixel_frame(1));
  std::string path = write("A.FLI", file);
  FLI_HEAD h{};
  int handle = open_fli(path.c_str(), &h);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(h.frames, 3);
  EXPECT_EQ(h.speed, 12);
  // A seek by 0 from the current place tells the position without moving it.
  EXPECT_EQ(jseek(handle, 0, 1), FLI_HEAD_SIZE);
  jclose(handle);
  EXPECT_EQ(alerts, "");
}

struct OpenCase {
  const char* name;
  Bytes bytes;  // empty: no file at all
  std::string alert;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenRefusals : public FliFiles, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRefusals, GiveTheirAlert) {
  const OpenCase& c = GetParam();
  std::string path = c.bytes.empty() ? (dir_ / "NONE.FLI").string() : write("X.FLI", c.bytes);
  FLI_HEAD h{};
  EXPECT_EQ(open_fli(path.c_str(), &h), 0);
  EXPECT_EQ(alerts, c.alert + ":" + path + ";");
}

std::vector<OpenCase> open_cases() {
  std::vector<OpenCase> v;
  v.push_back({"Missing", {}, "cant_find"});
  Bytes shortened = fli_file_header(1, 5);
  // One byte less than the 128-byte header.
  shortened.resize(127);
  v.push_back({"HeaderShort", shortened, "truncated"});
  // A magic number wrong in any single bit is refused.
  for (int bit = 0; bit < 16; bit++) {
    // OpenCase keeps only a pointer to its name, and the names are read after this function has
    // returned, so the strings must be static.
    static std::string names[16];
    names[bit] = "MagicBit" + std::to_string(bit);
    v.push_back({names[bit].c_str(), fli_file_header(1, 5, FLI_MAGIC ^ (1u << bit)), "not_fli"});
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Header, OpenRefusals, ::testing::ValuesIn(open_cases()),
                         [](const ::testing::TestParamInfo<OpenCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(FliFiles, SuccessiveFramesWalkThroughTheFile) {
  Bytes file = fli_file_header(2, 5);
  // The middle frame has no chunks, so the picture must stay at 11 after it. The header counts 2
  // frames, yet the third is read as well: stopping at the count is left to the caller.
  Bytes f1 = one_pixel_frame(11), f2 = frame({}), f3 = one_pixel_frame(33);
  add(file, f1);
  add(file, f2);
  add(file, f3);
  std::string path = write("B.FLI", file);
  FLI_HEAD h{};
  int handle = open_fli(path.c_str(), &h);
  ASSERT_NE(handle, 0);
  TestForm t(0);
  ASSERT_EQ(next_fli_frame(path.c_str(), handle, &t.form, 0), 1);
  EXPECT_EQ(t.at(0, 0), 11);
  // Each call must leave the file exactly after the record it read, since the next call starts
  // from there.
  EXPECT_EQ(jseek(handle, 0, 1), long(FLI_HEAD_SIZE + f1.size()));
  ASSERT_EQ(next_fli_frame(path.c_str(), handle, &t.form, 0), 1);
  EXPECT_EQ(t.at(0, 0), 11);
  ASSERT_EQ(next_fli_frame(path.c_str(), handle, &t.form, 0), 1);
  EXPECT_EQ(t.at(0, 0), 33);
  EXPECT_EQ(jseek(handle, 0, 1), long(file.size()));
  jclose(handle);
  EXPECT_EQ(alerts, "");
}

struct FrameCase {
  const char* name;
  Bytes frame_bytes;
  bool with_name;  // whether the alert carries the file name
  std::string alert;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FrameRefusals : public FliFiles, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameRefusals, GiveTheirAlertAndLeaveTheFormAlone) {
  const FrameCase& c = GetParam();
  Bytes file = fli_file_header(1, 5);
  add(file, c.frame_bytes);
  std::string path = write("C.FLI", file);
  FLI_HEAD h{};
  int handle = open_fli(path.c_str(), &h);
  ASSERT_NE(handle, 0);
  // Fills other than zero, 5 for pixels and 6 for colours, so that even a stray clearing of the
  // form would show.
  TestForm t(5, 6);
  EXPECT_EQ(next_fli_frame(path.c_str(), handle, &t.form, 0), 0);
  jclose(handle);
  EXPECT_EQ(alerts, c.alert + (c.with_name ? ":" + path : std::string()) + ";");
  EXPECT_TRUE(t.pixels == Bytes(64000, 5));
  EXPECT_TRUE(t.cmap == Bytes(768, 6));
}

// The size field is written as given, whatever the body's real length, so a record can claim more
// or less than it has.
Bytes frame_with(uint32_t size, unsigned type, size_t body) {
  Bytes b;
  add32(b, size);
  add16(b, type);
  add16(b, 1);
  b.resize(16 + body, 0);
  return b;
}

// A frame whose one chunk has an odd payload (9 bytes: line 0 untouched,
// pixel (0, 1) set to v) and the pad byte after it that makes the frame's
// size even. Writers differ on whether the chunk's size counts the pad.
Bytes padded_frame(uint8_t v, bool chunk_counts_pad = true) {
  Bytes p = {0, 0, 2, 0, 0, 1, 0, 1, v};
  Bytes c = chunk(CK_LC, p);
  // The chunk is 6 + 9 = 15 bytes, so the size becomes 16. It fits the lowest byte, and no carry
  // into the next one is needed.
  if (chunk_counts_pad) c[0] = uint8_t(c.size() + 1);
  c.push_back(0);
  return frame({c});
}

TEST_F(FliFiles, ALastFrameWithoutItsFinalPadByteIsRead) {
  for (bool chunk_counts_pad : {true, false}) {
    Bytes file = fli_file_header(2, 5);
    add(file, one_pixel_frame(11));
    add(file, padded_frame(22, chunk_counts_pad));
    // Drops the pad, so the frame's size field now promises one byte more than the file holds.
    file.pop_back();
    std::string path = write("P.FLI", file);
    FLI_HEAD h{};
    int handle = open_fli(path.c_str(), &h);
    ASSERT_NE(handle, 0);
    TestForm t(0);
    ASSERT_EQ(next_fli_frame(path.c_str(), handle, &t.form, 0), 1);
    ASSERT_EQ(next_fli_frame(path.c_str(), handle, &t.form, 0), 1) << chunk_counts_pad;
    EXPECT_EQ(t.at(0, 0), 11);
    EXPECT_EQ(t.at(0, 1), 22);
    EXPECT_EQ(jseek(handle, 0, 1), long(file.size()));
    jclose(handle);
  }
  EXPECT_EQ(alerts, "");
}

std::vector<FrameCase> frame_cases() {
  Bytes header_short = one_pixel_frame(1);
  header_short.resize(15);
  // One byte short, but the byte is the chunk's last data byte, not a pad.
  Bytes body_short = one_pixel_frame(1);
  // The frame is 16 + 6 + 8 = 30 bytes; the one removed is the pixel value itself.
  body_short.pop_back();
  Bytes pad_and_data_short = padded_frame(1);
  pad_and_data_short.resize(pad_and_data_short.size() - 2);
  // A wrong size must be refused before the body is read: the buffer-sized frame has only 100
  // bytes behind it, yet the alert is mangled, not truncated. 0x80000010 is negative as a signed
  // 32-bit number and 16 in its low half, so a signed or shortened comparison would let it
  // through.
  return {
      {"NoFrameAtAll", {}, true, "truncated"},
      {"HeaderShort", header_short, true, "truncated"},
      {"BadFrameMagic", frame_with(16, 0xF1FB, 0), false, "bad_frame"},
      {"SizeOfTheFrameBuffer", frame_with(FLI_COMP_BUF, FLI_FRAME_MAGIC, 100), true, "mangled"},
      {"SizeFarTooLarge", frame_with(0x80000010u, FLI_FRAME_MAGIC, 0), true, "mangled"},
      {"SizeBelowHeader", frame_with(15, FLI_FRAME_MAGIC, 0), true, "mangled"},
      {"BodyShort", body_short, true, "truncated"},
      {"PadAndLastDataByteShort", pad_and_data_short, true, "truncated"},
  };
}

INSTANTIATE_TEST_SUITE_P(Frame, FrameRefusals, ::testing::ValuesIn(frame_cases()),
                         [](const ::testing::TestParamInfo<FrameCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(FliFiles, LargestAcceptedFrameIsOneBelowTheBuffer) {
  Bytes f = frame({chunk(CK_COPY, Bytes(64000, 4))});
  // Zeros after the copy chunk bring the record to the limit; the chunk count does not cover them.
  f.resize(FLI_COMP_BUF - 1, 0);
  // Only the two low bytes of the size are patched, which works while FLI_COMP_BUF - 1 fits 16
  // bits.
  f[0] = uint8_t((FLI_COMP_BUF - 1) & 0xFF);
  f[1] = uint8_t((FLI_COMP_BUF - 1) >> 8);
  Bytes file = fli_file_header(1, 5);
  add(file, f);
  std::string path = write("D.FLI", file);
  FLI_HEAD h{};
  int handle = open_fli(path.c_str(), &h);
  ASSERT_NE(handle, 0);
  TestForm t(0);
  EXPECT_EQ(next_fli_frame(path.c_str(), handle, &t.form, 0), 1);
  jclose(handle);
  EXPECT_TRUE(t.pixels == Bytes(64000, 4));
  EXPECT_EQ(alerts, "");
}

TEST_F(FliFiles, NoMemoryForTheFrameBuffer) {
  Bytes file = fli_file_header(1, 5);
  add(file, one_pixel_frame(9));
  std::string path = write("E.FLI", file);
  FLI_HEAD h{};
  int handle = open_fli(path.c_str(), &h);
  ASSERT_NE(handle, 0);
  TestForm t(0);
  // With 0 the very next allocation fails; -1 turns this off again, which the second read below
  // needs for its buffer.
  lib_fail_alloc_after = 0;
  EXPECT_EQ(next_fli_frame(path.c_str(), handle, &t.form, 0), 0);
  lib_fail_alloc_after = -1;
  EXPECT_EQ(alerts, "memory;");
  EXPECT_EQ(t.at(0, 0), 0);
  // The frame is still there to be read.
  EXPECT_EQ(next_fli_frame(path.c_str(), handle, &t.form, 0), 1);
  EXPECT_EQ(t.at(0, 0), 9);
  jclose(handle);
}

}  // namespace
