// Every frame of FLC fixtures of every chunk kind, decoded by our reader
// and by an independent one: FFmpeg's FLC decoder (its libraries linked in
// where installed) and GStreamer's flxdec (run as a program where
// installed). FFmpeg keeps the odd last pixel of a word-oriented line at
// the end of its own padded line and leaves copy chunks of widths that are
// not a multiple of 4 alone, so those widths are compared with flxdec
// only. Without either decoder the cases skip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/flcread.h"
#include "tests/flcread/pictures.h"
#include "tests/support/flc_ffmpeg.h"
#include "tests/support/scratch.h"
#include "tools/writers/flcwriter.h"


namespace {

// One decoded frame: w x h indices and 256 colours of 8 bits, red, green,
// blue (for flxdec: the frame in colours only, indices unknown).
struct Decoded {
  std::vector<uint8_t> index;
  std::vector<uint8_t> rgb;  // w * h * 3 for flxdec; 768 for ours and FFmpeg
};

std::vector<Decoded> ours(const std::string& path, int frames) {
  std::vector<Decoded> out;
  FLC_FILE f;
  if (!open_flc(path.c_str(), &f)) return out;
  for (int k = 0; k < frames; k++) {
    if (!next_flc_frame(path.c_str(), &f)) break;
    Decoded d;
    d.index.assign(f.picture, f.picture + size_t(f.head.width) * f.head.height);
    d.rgb.assign(f.cmap, f.cmap + 768);
    out.push_back(d);
  }
  close_flc(&f);
  return out;
}

#if FB_TEST_FFMPEG
std::vector<Decoded> ffmpeg(const FlcBytes& file, const std::vector<FlcBytes>& records, int w, int h) {
  std::vector<Decoded> out;
  for (FFMPEG_FRAME& f : ffmpeg_flc_frames(file, records, w, h)) out.push_back(Decoded{f.index, f.rgb});
  return out;
}
#endif

bool flxdec_there() {
  static const int there = std::system("gst-inspect-1.0 flxdec >/dev/null 2>&1") == 0 ? 1 : 0;
  return there != 0;
}

std::vector<Decoded> flxdec(const std::string& path, const std::string& raw, int w, int h) {
  std::vector<Decoded> out;
  const std::string cmd = "gst-launch-1.0 -q filesrc location='" + path + "' ! flxdec ! filesink location='" + raw +
                          "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return out;
  std::ifstream in(raw, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t each = size_t(w) * h * 4;  // BGRx
  for (size_t at = 0; at + each <= bytes.size(); at += each) {
    Decoded d;
    for (size_t i = 0; i < size_t(w) * h; i++) {
      d.rgb.push_back(bytes[at + i * 4 + 2]);
      d.rgb.push_back(bytes[at + i * 4 + 1]);
      d.rgb.push_back(bytes[at + i * 4 + 0]);
    }
    out.push_back(d);
  }
  return out;
}

struct OracleCase {
  const char* name;
  int w, h;
  std::vector<int> kinds;
  void (*scene)(int k, int w, int h, uint8_t* pixels);
  bool offsets, prefix, junk;
  bool flxdec;  // within what flxdec decodes (see below)
};
void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.name; }

class FlcOracles : public ::testing::TestWithParam<OracleCase> {
 protected:
  SCRATCH_DIR scratch_{"flcoracle"};
  static constexpr int COUNT = 9;

  FlcBytes make(std::vector<FlcBytes>* records) {
    const OracleCase& c = GetParam();
    FlcLayout layout;
    layout.w = c.w;
    layout.h = c.h;
    layout.offsets = c.offsets;
    layout.prefix = c.prefix;
    layout.junk_record = c.junk;
    FlcBytes file = flc_animation(layout, COUNT, c.kinds, c.scene, scene_cmap8);
    // The frame records alone, from the file: after the header (and the
    // prefix), without the record of another type.
    size_t at = 128;
    while (at + 6 <= file.size()) {
      const uint32_t size = uint32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24);
      const unsigned type = file[at + 4] | file[at + 5] << 8;
      if (type == 0xF1FA) records->push_back(FlcBytes(file.begin() + long(at), file.begin() + long(at + size)));
      at += size;
    }
    return file;
  }
};

TEST_P(FlcOracles, EveryFrameAsFfmpegDecodesIt) {
  const OracleCase& c = GetParam();
  const bool copies = std::find(c.kinds.begin(), c.kinds.end(), FLCW_COPY) != c.kinds.end();
  if (copies && c.w % 4 != 0) GTEST_SKIP() << "FFmpeg leaves copy chunks of this width alone";
#if FB_TEST_FFMPEG
  std::vector<FlcBytes> records;
  const FlcBytes file = make(&records);
  const std::string path = (scratch_.path / "A.FLC").string();
  ASSERT_TRUE(flc_write(path, file));
  const std::vector<Decoded> want = ffmpeg(file, records, c.w, c.h);
  ASSERT_EQ(want.size(), size_t(COUNT + 1)) << "FFmpeg decoded fewer frames";
  const std::vector<Decoded> got = ours(path, COUNT + 1);
  ASSERT_EQ(got.size(), want.size());
  // Of odd widths, FFmpeg's last column is not the picture's: compared
  // with flxdec.
  const int shown = c.w & 1 ? c.w - 1 : c.w;
  for (size_t k = 0; k < got.size(); k++) {
    for (int y = 0; y < c.h; y++)
      ASSERT_EQ(0, std::memcmp(&got[k].index[size_t(y) * c.w], &want[k].index[size_t(y) * c.w], size_t(shown)))
          << "frame " << k + 1 << " line " << y;
    for (int i = 0; i < 768; i++) ASSERT_EQ(got[k].rgb[size_t(i)], want[k].rgb[size_t(i)] >> 2) << "frame " << k + 1 << " colour " << i / 3;
  }
#else
  GTEST_SKIP() << "FFmpeg's libraries are not installed";
#endif
}

TEST_P(FlcOracles, EveryFrameAsFlxdecShowsIt) {
  const OracleCase& c = GetParam();
  if (!c.flxdec) GTEST_SKIP() << "not within what flxdec decodes";
  if (!flxdec_there()) GTEST_SKIP() << "GStreamer's flxdec is not installed";
  std::vector<FlcBytes> records;
  const FlcBytes file = make(&records);
  const std::string path = (scratch_.path / "A.FLC").string();
  ASSERT_TRUE(flc_write(path, file));
  const std::vector<Decoded> want = flxdec(path, (scratch_.path / "out.raw").string(), c.w, c.h);
  ASSERT_GE(want.size(), size_t(COUNT)) << "flxdec decoded fewer frames";
  const std::vector<Decoded> got = ours(path, int(want.size()));
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); k++) {
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < got[k].index.size(); i++)
      for (int j = 0; j < 3; j++)
        if (got[k].rgb[got[k].index[i] * 3 + size_t(j)] != want[k].rgb[i * 3 + size_t(j)] >> 2) {
          if (!wrong++) first = i;
        }
    ASSERT_EQ(wrong, 0u) << "frame " << k + 1 << " first at " << first % size_t(c.w) << "," << first / size_t(c.w);
  }
}

// flxdec (GStreamer 1.22) shows copy chunks as something else than
// FFmpeg and we do, stops at the odd last pixel's opcode of word deltas,
// gives no frames at all for files of a few kilobytes and drops a frame
// after a black chunk; its cases keep within that: the widths it checks
// for FFmpeg are the odd ones, with byte runs, byte deltas and word deltas
// whose last column holds still.
const std::vector<int> ALL = {FLCW_BYTE_RUN, FLCW_DELTA_FLC, FLCW_DELTA_FLI, FLCW_COPY, FLCW_DELTA_FLC, FLCW_BLACK,
                              FLCW_BYTE_RUN};
const std::vector<int> DELTAS = {FLCW_BYTE_RUN, FLCW_DELTA_FLC, FLCW_DELTA_FLI};
const std::vector<int> WORDS = {FLCW_BYTE_RUN, FLCW_DELTA_FLC};
const std::vector<int> BYTES = {FLCW_BYTE_RUN, FLCW_DELTA_FLI};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FlcOracles,
    ::testing::Values(OracleCase{"screen_all_kinds", 320, 200, ALL, moving_scene, true, false, false, false},
                      OracleCase{"screen_busy", 320, 200, DELTAS, busy_scene, true, false, false, true},
                      OracleCase{"small_all_kinds", 128, 96, ALL, moving_scene, true, false, false, false},
                      OracleCase{"vga_all_kinds", 640, 480, ALL, moving_scene, true, true, false, false},
                      OracleCase{"vga_busy", 640, 480, DELTAS, busy_scene, false, false, true, true},
                      OracleCase{"wide_deltas", 700, 300, DELTAS, moving_scene, true, false, false, true},
                      OracleCase{"wide_all_kinds", 700, 300, ALL, busy_scene, true, false, false, false},
                      OracleCase{"tiny_odd_words", 17, 9, WORDS, moving_scene, true, false, false, false},
                      OracleCase{"odd_all_kinds", 17, 9, ALL, busy_scene, false, true, true, false},
                      OracleCase{"odd_bytes", 17, 64, BYTES, moving_scene, true, false, false, true},
                      OracleCase{"odd_words_still_edge", 333, 101, WORDS, still_edge_scene, true, false, false, true},
                      OracleCase{"odd_deltas_still_edge", 701, 99, DELTAS, still_edge_scene, true, true, false, true},
                      OracleCase{"odd_words_moving_edge", 333, 101, WORDS, busy_scene, true, false, false, false},
                      OracleCase{"very_wide_rows", 2100, 20, ALL, busy_scene, true, false, false, false}));

}  // namespace
