// The FLI writer: files of one and of several pictures read back and
// decoded, the header's counters, the calling order, and what a failed
// create, a short frame write and a short ring-frame write leave on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "encoder/fli.h"
#include "encoder/writefli.h"
#include "lib/jfile.h"
#include "tests/encoder/pictures.h"
#include "tests/support/scratch.h"

namespace {

using pics::Bytes;
namespace fs = std::filesystem;

// The write hook: lets `budget` more bytes reach the file (-1: no limit);
// with `refill`, the limit goes away after the first short write, as when
// a full disk gets space again.
long g_budget = -1;
bool g_refill = false;
int g_short_writes = 0;
// The bytes that still fit do reach the file, so it really ends in a torn record. With a budget of
// 5000 and a larger count, 5000 bytes are written and 5000 is returned. The budget is then 0, or
// -1 again if `g_refill` is set.
long limited_write(int handle, void* buffer, long count) {
  if (g_budget < 0) return jreadwrite(handle, buffer, count, JWRITE);
  const long n = std::min(count, g_budget);
  const long done = n > 0 ? jreadwrite(handle, buffer, n, JWRITE) : 0;
  g_budget -= done;
  if (done < count) {
    ++g_short_writes;
    if (g_refill) g_budget = -1;
  }
  return done;
}

class Writer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path;
    path_ = (dir_ / "movie.fli").string();
    g_budget = -1, g_refill = false, g_short_writes = 0;
  }
  void TearDown() override {
    // The hook goes before cleanup_fli, so the cleanup runs with no limit on writes. The vectors
    // behind vf are locals of the test body and are gone by now, so the pointers must not stay.
    fli_write_hook = nullptr;
    cleanup_fli();
    vf.p = vf.cmap = nullptr;
  }
  int save(Bytes& pic, Bytes& cmap) {
    vf.p = pic.data();
    vf.cmap = cmap.data();
    return save_next_fli();
  }
  Bytes file() const {
    std::ifstream in(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  SCRATCH_DIR scratch_{"encoder"};
  fs::path dir_;
  std::string path_;
};

// The frames of a file: offsets and sizes, read by the frame sizes.
struct Parsed {
  unsigned frames = 0;
  uint32_t size = 0;
  int speed = 0;
  // The ring frame has an offset here but is not counted in `frames`, so a normally finished file
  // has one offset more than its header has frames.
  std::vector<size_t> at;
};
Parsed parse(const Bytes& f) {
  Parsed p;
  if (f.size() < 128) return p;
  p.size = pics::get32(&f[0]);
  p.frames = pics::get16(&f[6]);
  p.speed = int16_t(pics::get16(&f[16]));
  size_t at = 128;
  while (at + 16 <= f.size()) {
    const uint32_t s = pics::get32(&f[at]);
    // A size below 16 cannot hold a frame header, and a size of 0 would loop for ever. A record
    // that runs past the end of the file is left out, so a torn frame does not count.
    if (s < 16 || at + s > f.size()) break;
    p.at.push_back(at);
    at += s;
  }
  return p;
}

TEST_F(Writer, HeaderFields) {
  struct Case {
    int speed;
    // The two bytes of the speed, low one first: 1000 is 0x03E8, so 0xE8 and then 0x03.
    uint8_t lo, hi;
  } cases[] = {{5, 5, 0}, {0, 0, 0}, {-1, 0xFF, 0xFF}, {1000, 0xE8, 0x03}};
  Bytes pic(64000, 3), cmap = pics::grey_cmap();
  for (const auto& c : cases) {
    ASSERT_EQ(create_fli(path_.c_str(), c.speed), 1);
    ASSERT_EQ(save(pic, cmap), 1);
    end_fli();
    const Bytes f = file();
    ASSERT_GE(f.size(), 128u);
    EXPECT_EQ(f[16], c.lo) << c.speed;
    EXPECT_EQ(f[17], c.hi) << c.speed;
    // Bytes 0 to 3, the size, are left out because they depend on how well the picture packs. The
    // rest is low byte first: magic 0xAF11, 1 frame, then 0x40 and 1 for 320 pixels across, and
    // 200 lines.
    EXPECT_EQ(Bytes(f.begin() + 4, f.begin() + 16),
              (Bytes{0x11, 0xAF, 1, 0, 0x40, 1, 200, 0, 8, 0, 0, 0}));
    EXPECT_EQ(Bytes(f.begin() + 18, f.begin() + 128), Bytes(110, 0));
  }
}

TEST_F(Writer, OnePicture) {
  Bytes pic = pics::drawing(), cmap = pics::grey_cmap();
  ASSERT_EQ(create_fli(path_.c_str(), 5), 1);
  ASSERT_EQ(save(pic, cmap), 1);
  EXPECT_EQ(end_fli(), 1);
  EXPECT_EQ(fli_writer_state().fli_file, 0);
  EXPECT_EQ(end_fli(), 0) << "nothing open any more";
  const Bytes f = file();
  const Parsed p = parse(f);
  ASSERT_EQ(p.frames, 1u);
  ASSERT_EQ(p.at.size(), 2u);
  const uint32_t f1 = pics::get32(&f[128]);
  // The size in the header covers neither the header's own 128 bytes nor the ring frame.
  EXPECT_EQ(p.size, f1);
  EXPECT_EQ(pics::get16(&f[128 + 6]), 2u);
  // The colour chunk holds all 256 entries: 6 bytes of header, 2 of packet count, 2 of skip and
  // count, and 768 of colours make 778. The picture chunk starts right behind it.
  EXPECT_EQ(pics::get32(&f[128 + 16]), 778u);
  EXPECT_EQ(pics::get16(&f[128 + 16 + 778 + 4]), unsigned(CK_BRUN));
  // The ring frame: frame 1 compared with itself.
  EXPECT_EQ(Bytes(f.begin() + 128 + f1, f.end()),
            (Bytes{16, 0, 0, 0, 0xFA, 0xF1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Writer, PicturesDecodeBackAndTheRingLeadsToTheFirst) {
  Bytes cmap = pics::grey_cmap();
  std::vector<Bytes> pictures;
  pictures.push_back(pics::drawing());
  for (int k = 1; k < 6; ++k) {
    Bytes p = pictures.back();
    pics::fill_rect(p, 10 + 30 * k, 20 + 10 * k, 40, 40, uint8_t(100 + k));
    pictures.push_back(p);
  }
  pictures.push_back(pictures.back());  // an unchanged frame
  pictures.push_back(pics::noise(4));   // a copy frame
  ASSERT_EQ(create_fli(path_.c_str(), 8), 1);
  for (auto& p : pictures) ASSERT_EQ(save(p, cmap), 1);
  end_fli();

  const Bytes f = file();
  const Parsed parsed = parse(f);
  ASSERT_EQ(parsed.frames, pictures.size());
  ASSERT_EQ(parsed.at.size(), pictures.size() + 1);
  const size_t ring = parsed.at.back();
  EXPECT_EQ(parsed.size, ring - 128);
  EXPECT_EQ(parsed.speed, 8);
  EXPECT_EQ(pics::get32(&f[ring]), f.size() - ring);
  // Six pictures come before it, so the unchanged one is at index 6; a frame header with no chunks
  // is 16 bytes.
  EXPECT_EQ(pics::get32(&f[parsed.at[6]]), 16u);  // the unchanged frame

  // One pair of buffers goes through all frames, since a delta is right only on top of the picture
  // before it.
  Bytes pic(64000, 0), map(768, 0);
  // The loop runs one past the last picture: index 8 is the ring frame, which must turn the noise
  // back into picture 0.
  for (size_t k = 0; k <= pictures.size(); ++k) {
    const size_t at = parsed.at[k];
    ASSERT_TRUE(pics::apply_frame(&f[at], f.size() - at, pic, map)) << k;
    ASSERT_EQ(pic, pictures[k < pictures.size() ? k : 0]) << k;
    ASSERT_EQ(map, cmap) << k;
  }
}

TEST_F(Writer, PicturesDifferingOnlyInTheirColours) {
  Bytes pic = pics::drawing(), map1 = pics::grey_cmap(), map2 = map1;
  map2[3 * 40] ^= 7;
  ASSERT_EQ(create_fli(path_.c_str(), 5), 1);
  ASSERT_EQ(save(pic, map1), 1);
  ASSERT_EQ(save(pic, map2), 1);
  end_fli();
  const Bytes f = file();
  const Parsed p = parse(f);
  ASSERT_EQ(p.at.size(), 3u);
  // Frame 2 goes from map1 to map2 and the ring frame back again, so both hold a colour chunk and
  // no pixels.
  for (size_t k : {size_t(1), size_t(2)}) {
    const size_t at = p.at[k];
    EXPECT_EQ(pics::get16(&f[at + 6]), 1u) << k;
    EXPECT_EQ(pics::get16(&f[at + 16 + 4]), unsigned(CK_CMAP)) << k;
    EXPECT_EQ(pics::get32(&f[at]), 16u + pics::get32(&f[at + 16])) << k;
  }
}

TEST_F(Writer, CallingOrder) {
  Bytes pic(64000, 1), cmap = pics::grey_cmap();
  EXPECT_EQ(save(pic, cmap), 0);  // before create_fli
  end_fli();                      // nothing open: nothing happens
  ASSERT_EQ(create_fli(path_.c_str(), 5), 1);
  ASSERT_EQ(save(pic, cmap), 1);
  end_fli();
  const Bytes once = file();
  end_fli();
  EXPECT_EQ(save(pic, cmap), 0);  // after end_fli
  EXPECT_EQ(file(), once);
  EXPECT_EQ(fli_writer_state().last_frame_form, nullptr);
}

TEST_F(Writer, ANewFileAfterAnUnfinishedOne) {
  Bytes pic = pics::drawing(), cmap = pics::grey_cmap();
  // The speeds 5 and 6 tell the two files apart, and the frame count of 1 below shows that
  // counting began anew.
  ASSERT_EQ(create_fli((dir_ / "first.fli").string().c_str(), 5), 1);
  ASSERT_EQ(save(pic, cmap), 1);
  ASSERT_EQ(create_fli(path_.c_str(), 6), 1);  // the first file is dropped, not leaked
  ASSERT_EQ(save(pic, cmap), 1);
  end_fli();
  const Parsed p = parse(file());
  EXPECT_EQ(p.frames, 1u);
  EXPECT_EQ(p.speed, 6);
}

TEST_F(Writer, CreateOnAFullDevice) {
  // On Linux /dev/full opens normally but refuses all writes for lack of space, so here making the
  // file works and writing to it fails. No handle or buffer may be left behind.
  EXPECT_EQ(create_fli("/dev/full", 5), 0);
  EXPECT_EQ(fli_writer_state().fli_file, 0);
  EXPECT_EQ(fli_writer_state().last_frame_form, nullptr);
  EXPECT_EQ(fli_writer_state().first_frame_form, nullptr);
  Bytes pic(64000, 1), cmap = pics::grey_cmap();
  EXPECT_EQ(save(pic, cmap), 0);
}

TEST_F(Writer, CreateWhereNoFileCanBeMade) {
  EXPECT_EQ(create_fli((dir_ / "no" / "such" / "dir.fli").string().c_str(), 5), 0);
  EXPECT_EQ(fli_writer_state().fli_file, 0);
  EXPECT_EQ(fli_writer_state().last_frame_form, nullptr);
}

// A write that comes up short, wherever it falls (a frame, the ring frame,
// the header rewritten at the end), and whether or not the disk gets space
// again: the run's file is thrown away, and the file of that name from
// before (or none, where there was none) is left as it was.
TEST_F(Writer, AWriteThatComesUpShortLeavesTheOldFile) {
  Bytes a = pics::drawing(), b = a, c = pics::noise(2), cmap = pics::grey_cmap();
  pics::fill_rect(b, 50, 50, 60, 60, 9);
  struct Case {
    const char* what;
    int saves;       // pictures saved (a, b, c in turn) before end_fli
    long budget;     // bytes that reach the file after create_fli
    bool refill;     // the disk gets space again after the short write
  } cases[] = {
      {"frame 1", 1, 300, true},
      {"frame 3, space again after it", 3, 5000, true},
      {"frame 2 on a full disk", 2, 100, false},
      {"the ring frame", 2, 10, false},
  };
  const Bytes old = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
  for (bool had_file : {true, false}) {
    for (const Case& k : cases) {
      const std::string what = std::string(k.what) + (had_file ? ", over an old file" : ", a new file");
      fs::remove(path_);
      if (had_file) std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), 8);
      g_budget = -1, g_refill = false, g_short_writes = 0;
      ASSERT_EQ(create_fli(path_.c_str(), 5), 1) << what;
      fli_write_hook = limited_write;
      g_budget = k.budget;
      g_refill = k.refill;
      Bytes* pictures[] = {&a, &b, &c};
      bool all_saved = true;
      for (int i = 0; i < k.saves; i++) all_saved = save(*pictures[i], cmap) == 1 && all_saved;
      const int ended = end_fli();
      fli_write_hook = nullptr;
      EXPECT_FALSE(all_saved && ended) << what << ": the failure is reported";
      EXPECT_EQ(g_short_writes, 1) << what;
      EXPECT_EQ(fli_writer_state().fli_file, 0) << what;
      EXPECT_EQ(fli_writer_state().last_frame_form, nullptr) << what;
      EXPECT_EQ(save(a, cmap), 0) << what << ": the writer is closed";
      if (had_file) {
        EXPECT_EQ(file(), old) << what;
      } else {
        EXPECT_FALSE(fs::exists(path_)) << what;
      }
      size_t in_folder = size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
      EXPECT_EQ(in_folder, had_file ? 1u : 0u) << what << ": nothing left beside it";
    }
  }
}

// A finished file takes the old one's place whole.
TEST_F(Writer, AFinishedFileReplacesTheOldOne) {
  std::ofstream(path_, std::ios::binary) << "an older animation, longer than the new one will be......";
  Bytes a = pics::drawing(), cmap = pics::grey_cmap();
  ASSERT_EQ(create_fli(path_.c_str(), 5), 1);
  ASSERT_EQ(save(a, cmap), 1);
  EXPECT_EQ(end_fli(), 1);
  const Bytes f = file();
  const Parsed p = parse(f);
  EXPECT_EQ(p.frames, 1u);
  EXPECT_EQ(f.size(), 128u + p.size + 16u) << "no byte of the old file is left";
  EXPECT_EQ(size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())), 1u);
}

TEST_F(Writer, NoFrameBeyondTheCountTheHeaderCanHold) {
  Bytes a = pics::drawing(), b = a, cmap = pics::grey_cmap();
  b[0] ^= 1;
  ASSERT_EQ(create_fli(path_.c_str(), 5), 1);
  ASSERT_EQ(save(a, cmap), 1);
  // The count has 16 bits, so one more would wrap to 0. The writer must refuse the picture but
  // still finish the file with a ring frame.
  fli_writer_state().fli_header.frames = 0xFFFF;  // as after 65535 frames
  EXPECT_EQ(save(b, cmap), 0);
  EXPECT_EQ(fli_writer_state().fli_file, 0);
  const Parsed p = parse(file());
  EXPECT_EQ(p.frames, 0xFFFFu);
  EXPECT_EQ(p.at.size(), 2u);  // frame 1 and the ring frame, nothing more
}

}  // namespace
