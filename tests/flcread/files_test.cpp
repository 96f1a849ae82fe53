// Opening FLC files and reading their frames: the refusals and their
// alerts, where frame 1 is found, records of other types, the ring frame
// and the loop back to frame 1 in files without one.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/flcread.h"
#include "lib/jfile.h"
#include "lib/misc.h"
#include "tests/flcread/pictures.h"
#include "tests/support/scratch.h"
#include "tools/writers/flcwriter.h"

namespace {

std::string alerts;

void on_out_of_memory() { alerts += "memory;"; }
void on_cant_find(const char*) { alerts += "cant_find;"; }
void on_truncated(const char*) { alerts += "truncated;"; }
void on_not_fli(const char*) { alerts += "not_fli;"; }
void on_bad_frame() { alerts += "bad_frame;"; }
void on_mangled(const char*) { alerts += "mangled;"; }

class FlcFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = lib_alerts;
    lib_alerts = {on_out_of_memory, on_cant_find, on_truncated, on_not_fli, on_bad_frame, on_mangled};
    alerts.clear();
  }
  void TearDown() override {
    lib_alerts = saved_;
    lib_fail_alloc_after = -1;
  }
  std::string write(const FlcBytes& bytes) {
    const std::string path = (scratch_.path / "A.FLC").string();
    EXPECT_TRUE(flc_write(path, bytes));
    return path;
  }
  LIB_ALERTS saved_;
  SCRATCH_DIR scratch_{"flcfiles"};
};

// Frames whose pictures say which frame they are: frame k (0-based) is
// all k + 1 (by a whole copy for frame 1, by word deltas after it).
std::vector<FlcFrame> counted_frames(int w, int h, int count, bool ring) {
  std::vector<FlcFrame> frames;
  std::vector<uint8_t> before(size_t(w) * h, 0), now(size_t(w) * h);
  for (int k = 0; k <= count; k++) {
    if (k == count && !ring) break;
    std::fill(now.begin(), now.end(), uint8_t(k == count ? 1 : k + 1));
    if (k == 0)
      frames.push_back({{FLCW_COPY, flc_copy(now.data(), w, h)}});
    else
      frames.push_back({{FLCW_DELTA_FLC, flc_delta_flc(before.data(), now.data(), w, h)}});
    before = now;
  }
  return frames;
}

FlcBytes counted_file(int count, bool ring, bool offsets = true, bool prefix = false, bool junk = false) {
  FlcLayout l;
  l.w = 20;
  l.h = 10;
  l.ring = ring;
  l.offsets = offsets;
  l.prefix = prefix;
  l.junk_record = junk;
  return flc_file(l, counted_frames(20, 10, count, ring));
}

// The frames read one after another, by the value of their first pixel.
std::string read_frames(const std::string& path, int n) {
  FLC_FILE f;
  std::string seen;
  if (!open_flc(path.c_str(), &f)) return "refused";
  for (int k = 0; k < n; k++) {
    if (!next_flc_frame(path.c_str(), &f)) {
      seen += "x";
      break;
    }
    seen += char('0' + f.picture[0]);
  }
  close_flc(&f);
  return seen;
}

struct LayoutCase {
  const char* name;
  bool ring, offsets, prefix, junk;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
class FlcLayouts : public FlcFiles, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FlcLayouts, ReadTheFramesInOrderAndLoopToFrameOne) {
  const LayoutCase& c = GetParam();
  const std::string path = write(counted_file(4, c.ring, c.offsets, c.prefix, c.junk));
  // Frames 1-4, then the ring frame (or frame 1 again), as a player reads
  // them: the fifth read shows frame 1's picture either way.
  EXPECT_EQ(read_frames(path, 5), "12341");
  EXPECT_EQ(alerts, "");
}

INSTANTIATE_TEST_SUITE_P(Files, FlcLayouts,
                         ::testing::Values(LayoutCase{"ring", true, true, false, false},
                                           LayoutCase{"no_ring", false, true, false, false},
                                           LayoutCase{"no_offsets_prefix", true, false, true, false},
                                           LayoutCase{"no_ring_no_offsets_prefix", false, false, true, true},
                                           LayoutCase{"junk_record", true, true, false, true}));

TEST_F(FlcFiles, APlayerLoopSeeksBackToFrameTwoAfterTheRingOrFrameOne) {
  // The player's loop: frame 1, note the place, then `frames` records, and
  // back to the noted place, round and round.
  for (bool ring : {true, false}) {
    const std::string path = write(counted_file(3, ring));
    FLC_FILE f;
    ASSERT_NE(open_flc(path.c_str(), &f), 0);
    ASSERT_EQ(f.has_ring, ring ? 1 : 0);
    std::string seen;
    ASSERT_EQ(next_flc_frame(path.c_str(), &f), 1);
    seen += char('0' + f.picture[0]);
    const long second = jseek(f.handle, 0, 1);
    for (int pass = 0; pass < 3; pass++) {
      jseek(f.handle, second, 0);
      for (int j = 1; j <= 3; j++) {
        ASSERT_EQ(next_flc_frame(path.c_str(), &f), 1);
        seen += char('0' + f.picture[0]);
      }
    }
    close_flc(&f);
    EXPECT_EQ(seen, "1231231231") << (ring ? "ring" : "no ring");
  }
  EXPECT_EQ(alerts, "");
}

TEST_F(FlcFiles, TheRecordBufferIsTheLargestFrame) {
  const FlcBytes file = counted_file(4, true);
  const std::string path = write(file);
  FLC_FILE f;
  ASSERT_NE(open_flc(path.c_str(), &f), 0);
  // Frame 1 is the copy: 16 + 6 + 200 bytes.
  EXPECT_EQ(f.record_room, 222u);
  close_flc(&f);
  close_flc(&f);  // twice is harmless
}

struct RefusalCase {
  const char* name;
  void (*damage)(FlcBytes& file);
  int frames_read;  // before the alert
  const char* alert;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
class FlcRefusals : public FlcFiles, public ::testing::WithParamInterface<RefusalCase> {};

// Frame 1 of counted_file(4, true) (with offsets) stands at 128, frame 2 at 350.
enum { FRAME1 = 128, FRAME2 = 350 };

TEST_P(FlcRefusals, GiveTheFliReadersAlerts) {
  const RefusalCase& c = GetParam();
  FlcBytes file = counted_file(4, true);
  ASSERT_EQ(file[FRAME2 + 4], 0xFA);
  c.damage(file);
  const std::string path = write(file);
  FLC_FILE f;
  int read = -1;
  if (open_flc(path.c_str(), &f)) {
    read = 0;
    while (read < 8 && next_flc_frame(path.c_str(), &f)) read++;
    close_flc(&f);
  }
  EXPECT_EQ(read, c.frames_read);
  EXPECT_EQ(alerts, c.alert);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FlcRefusals,
    ::testing::Values(
        RefusalCase{"header_cut_short", [](FlcBytes& f) { f.resize(100); }, -1, "truncated;"},
        RefusalCase{"fli_magic", [](FlcBytes& f) { flc_set16(f, 4, 0xAF11); }, -1, "not_fli;"},
        RefusalCase{"width_0", [](FlcBytes& f) { flc_set16(f, 8, 0); }, -1, "mangled;"},
        RefusalCase{"height_0", [](FlcBytes& f) { flc_set16(f, 10, 0); }, -1, "mangled;"},
        RefusalCase{"width_4097", [](FlcBytes& f) { flc_set16(f, 8, 4097); }, -1, "mangled;"},
        RefusalCase{"height_65535", [](FlcBytes& f) { flc_set16(f, 10, 65535); }, -1, "mangled;"},
        RefusalCase{"frame_past_its_bound", [](FlcBytes& f) { flc_set32(f, FRAME2, 0x7FFFFFF0); }, 1, "mangled;"},
        RefusalCase{"frame_below_its_header", [](FlcBytes& f) { flc_set32(f, FRAME2, 8); }, 1, "mangled;"},
        RefusalCase{"record_of_size_0", [](FlcBytes& f) { flc_set32(f, FRAME2, 0), flc_set16(f, FRAME2 + 4, 0x1234); }, 1,
                    "mangled;"},
        RefusalCase{"frame_cut_short", [](FlcBytes& f) { f.resize(FRAME2 + 30); }, 1, "truncated;"},
        RefusalCase{"more_frames_than_records", [](FlcBytes& f) { flc_set16(f, 6, 7); }, 5, "truncated;"},
        RefusalCase{"frame_1_offset_past_the_end", [](FlcBytes& f) { flc_set32(f, 80, 1000000); }, 0, "truncated;"},
        // Damaged chunk data ends that frame's decoding, as in FLI files,
        // and the animation goes on (to the end of the file, past the ring).
        RefusalCase{"chunk_data_damaged", [](FlcBytes& f) { f[FRAME2 + 16 + 6] = 0xFF; }, 5,
                    "truncated;"}));

// The last frame record of a file, found by walking the records from frame 1.
size_t last_record(const FlcBytes& f) {
  size_t pos = FRAME1;
  for (;;) {
    const size_t size = size_t(f[pos]) | size_t(f[pos + 1]) << 8 | size_t(f[pos + 2]) << 16;
    if (pos + size >= f.size()) return pos;
    pos += size;
  }
}

struct MissingEndCase {
  const char* name;
  bool ring;
  bool chunk_counts_pad;  // writers differ; the record's size always does
  size_t data_bytes_cut;  // beside the pad byte, which is never there
  int reads;
  const char* seen;
  const char* alert;
};
void PrintTo(const MissingEndCase& c, std::ostream* os) { *os << c.name; }
class FlcMissingEnd : public FlcFiles, public ::testing::WithParamInterface<MissingEndCase> {};

// A writer that leaves off the pad byte: the last record and its last
// chunk each count one byte more than the file holds.
TEST_P(FlcMissingEnd, OnlyAPadByteMayBeMissing) {
  const MissingEndCase& c = GetParam();
  FlcBytes file = counted_file(4, c.ring);
  const size_t last = last_record(file);
  const size_t chunk = last + 16;
  ASSERT_EQ(chunk + (file[chunk] | file[chunk + 1] << 8), file.size()) << "one chunk in the last record";
  flc_set32(file, last, uint32_t(file.size() - last + 1));
  if (c.chunk_counts_pad) flc_set32(file, chunk, uint32_t(file.size() - chunk + 1));
  file.resize(file.size() - c.data_bytes_cut);
  EXPECT_EQ(read_frames(write(file), c.reads), c.seen);
  EXPECT_EQ(alerts, c.alert);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FlcMissingEnd,
    ::testing::Values(MissingEndCase{"ring_frame", true, true, 0, 5, "12341", ""},
                      // Frame 4 read, the loop goes back to frame 1 as in a whole file.
                      MissingEndCase{"last_frame_then_the_loop", false, true, 0, 9, "123412341", ""},
                      MissingEndCase{"chunk_without_pad", false, false, 0, 9, "123412341", ""},
                      MissingEndCase{"and_a_data_byte", false, true, 1, 5, "123x", "truncated;"}),
    [](const ::testing::TestParamInfo<MissingEndCase>& i) { return std::string(i.param.name); });

TEST_F(FlcFiles, OutOfMemoryIsSaidOnceAndNothingStaysOpen) {
  const std::string path = write(counted_file(2, true));
  for (long after : {0L, 1L}) {
    alerts.clear();
    lib_fail_alloc_after = after;
    FLC_FILE f;
    EXPECT_EQ(open_flc(path.c_str(), &f), 0);
    EXPECT_EQ(alerts, "memory;");
    lib_fail_alloc_after = -1;
  }
}

TEST_F(FlcFiles, KnowsAnFlcFileByItsMagic) {
  const std::string path = write(counted_file(2, true));
  EXPECT_EQ(is_flc_file(path.c_str()), 1);
  FlcBytes fli = counted_file(2, true);
  flc_set16(fli, 4, 0xAF11);
  EXPECT_EQ(is_flc_file(write(fli).c_str()), 0);
  EXPECT_EQ(is_flc_file((scratch_.path / "NONE.FLC").string().c_str()), 0);
  EXPECT_EQ(alerts, "");
}

}  // namespace
