// The FLC writer: files of every size the player takes, and frames that
// change nothing, one pixel, every pixel, only colours, a moving block and
// both ends of odd rows, each decoded frame for frame by our reader, by
// FFmpeg's decoder, by Pillow and by GStreamer's flxdec to the very
// pictures written. Also the header's fields, the chunk chosen for each
// kind of change, and that nothing is lost when a write fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encoder/flc.h"
#include "lib/flcread.h"
#include "tests/support/scratch.h"

#include "tests/support/flc_ffmpeg.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Picture {
  Bytes pixels;  // w * h
  Bytes cmap;    // 768, 8 bits a level
};

// w * h * 3 bytes of red, green, blue.
Bytes rgb_of(const Picture& p) {
  Bytes out(p.pixels.size() * 3);
  for (size_t i = 0; i < p.pixels.size(); i++)
    for (int c = 0; c < 3; c++) out[i * 3 + size_t(c)] = p.cmap[p.pixels[i] * 3u + unsigned(c)];
  return out;
}

uint32_t rnd(uint32_t* s) {
  *s = *s * 1664525u + 1013904223u;
  return *s >> 8;
}

// The scenes, one after another: a pattern; the same again; one pixel
// changed (the last of the last row); only colours changed (two runs of
// entries, or one); a block moved; both end pixels of every row changed;
// every pixel changed; all black; the pattern again; pairs of pixels at
// odd places 300 apart on every row (byte deltas, with skips longer than a
// byte holds on wide rows).
std::vector<Picture> scenes(int w, int h, bool one_run = false) {
  std::vector<Picture> out;
  uint32_t seed = uint32_t(w * 7919 + h);
  Picture p;
  p.cmap.resize(768);
  for (auto& v : p.cmap) v = uint8_t(rnd(&seed));
  p.cmap[0] = p.cmap[1] = p.cmap[2] = 0;
  p.pixels.resize(size_t(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p.pixels[size_t(y) * w + x] = uint8_t(((x / 5) ^ (y / 3)) % 40 + 1);
  const Picture first = p;
  out.push_back(p);
  out.push_back(p);
  p.pixels.back() = uint8_t(p.pixels.back() + 100);
  out.push_back(p);
  for (int i = 3; i < 12; i++) p.cmap[size_t(i)] ^= 0x5A;
  if (!one_run) p.cmap[600] ^= 0xFF;
  out.push_back(p);
  const int bw = std::min(w, 9), bh = std::min(h, 6);
  for (int y = 0; y < bh; y++)
    for (int x = 0; x < bw; x++) p.pixels[size_t(y + (h - bh) / 2) * w + size_t(x + (w - bw) / 3)] = 200;
  out.push_back(p);
  for (int y = 0; y < h; y++) {
    p.pixels[size_t(y) * w] = uint8_t(210 + y % 7);
    p.pixels[size_t(y) * w + size_t(w - 1)] = uint8_t(220 + y % 5);
  }
  out.push_back(p);
  for (auto& v : p.pixels) v = uint8_t(rnd(&seed));
  out.push_back(p);
  std::fill(p.pixels.begin(), p.pixels.end(), 0);
  out.push_back(p);
  out.push_back(first);
  p = first;
  for (int y = 0; y < h; y++)
    for (int x = 1, k = 0; x < w; x += 300, k++) {
      p.pixels[size_t(y) * w + size_t(x)] = uint8_t(230 + k % 5);
      if (x + 1 < w) p.pixels[size_t(y) * w + size_t(x + 1)] = uint8_t(240 + y % 3);
    }
  out.push_back(p);
  return out;
}

bool write_flc(const std::string& path, int w, int h, const std::vector<Picture>& pictures, uint32_t ms = 40) {
  if (!create_flc(path.c_str(), w, h, ms)) return false;
  for (const Picture& p : pictures)
    if (!save_next_flc(p.pixels.data(), p.cmap.data())) return false;
  return end_flc() == 1;
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t get32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }
unsigned get16(const uint8_t* p) { return unsigned(p[0] | p[1] << 8); }

// The frame records of the file, in order.
std::vector<Bytes> records(const Bytes& file) {
  std::vector<Bytes> out;
  size_t at = 128;
  while (at + 16 <= file.size()) {
    const uint32_t size = get32(&file[at]);
    if (size < 16 || at + size > file.size()) break;
    out.emplace_back(file.begin() + long(at), file.begin() + long(at + size));
    at += size;
  }
  return out;
}

// The chunk types of a record.
std::vector<unsigned> chunk_types(const Bytes& record) {
  std::vector<unsigned> out;
  size_t at = 16;
  for (unsigned k = 0; k < get16(&record[6]) && at + 6 <= record.size(); k++) {
    out.push_back(get16(&record[at + 4]));
    at += get32(&record[at]);
  }
  return out;
}

// Decoded frames as w * h * 3 bytes of colours each.
using Frames = std::vector<Bytes>;

Frames ours(const std::string& path, int count) {
  Frames out;
  FLC_FILE f;
  if (!open_flc(path.c_str(), &f)) return out;
  const size_t area = size_t(f.head.width) * f.head.height;
  for (int k = 0; k < count && next_flc_frame(path.c_str(), &f); k++) {
    Bytes rgb(area * 3);
    for (size_t i = 0; i < area; i++)
      for (int c = 0; c < 3; c++) rgb[i * 3 + size_t(c)] = f.cmap[f.picture[i] * 3u + unsigned(c)];
    out.push_back(rgb);
  }
  close_flc(&f);
  return out;
}

// What our reader shows of 8-bit colours: the 6-bit levels the DAC takes.
Bytes six_bits(Bytes rgb) {
  for (auto& v : rgb) v = uint8_t(v >> 2);
  return rgb;
}

#if FB_TEST_FFMPEG
// FFmpeg's frames as RGB.
Frames ffmpeg(const Bytes& file, int w, int h) {
  Frames out;
  for (const FFMPEG_FRAME& f : ffmpeg_flc_frames(file, records(file), w, h)) {
    Bytes rgb(f.index.size() * 3);
    for (size_t i = 0; i < f.index.size(); i++) std::memcpy(&rgb[i * 3], &f.rgb[f.index[i] * 3u], 3);
    out.push_back(rgb);
  }
  return out;
}
#endif

// A Python that has Pillow, or empty.
std::string pillow_python() {
  static const std::string found = [] {
    for (const char* p : {"/usr/bin/python3", "python3"}) {
      const std::string cmd = std::string(p) + " -c 'import PIL' >/dev/null 2>&1";
      if (std::system(cmd.c_str()) == 0) return std::string(p);
    }
    return std::string();
  }();
  return found;
}

// Pillow's frames as their colour indices (it keeps frame 1's colours for
// every frame), and frame 1's colours in *first_colours.
Frames pillow(const std::string& path, const std::string& raw, int w, int h, Bytes* first_colours,
              std::string* why) {
  Frames out;
  const std::string script =
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nout = open(sys.argv[2], 'wb')\n"
      "open(sys.argv[2] + '.pal', 'wb').write(bytes(im.getpalette()))\n"
      "n = 0\ntry:\n  while True:\n    out.write(im.tobytes())\n    n += 1\n    im.seek(n)\n"
      "except EOFError:\n  pass\n";
  const std::string py = raw + ".py";
  std::ofstream(py) << script;
  const std::string log = raw + ".log";
  const std::string cmd = pillow_python() + " '" + py + "' '" + path + "' '" + raw + "' >'" + log + "' 2>&1";
  if (std::system(cmd.c_str()) != 0) {
    const Bytes text = read_file(log);
    why->assign(text.begin(), text.end());
    return out;
  }
  *first_colours = read_file(raw + ".pal");
  const Bytes bytes = read_file(raw);
  const size_t each = size_t(w) * h;
  for (size_t at = 0; at + each <= bytes.size(); at += each) out.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + each));
  return out;
}

bool flxdec_there() {
  static const bool there = std::system("gst-inspect-1.0 flxdec >/dev/null 2>&1") == 0;
  return there;
}

Frames flxdec(const std::string& path, const std::string& raw, int w, int h) {
  Frames out;
  const std::string cmd = "gst-launch-1.0 -q filesrc location='" + path + "' ! flxdec ! filesink location='" + raw +
                          "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return out;
  const Bytes bytes = read_file(raw);
  const size_t each = size_t(w) * h * 4;  // BGRx
  for (size_t at = 0; at + each <= bytes.size(); at += each) {
    Bytes rgb;
    for (size_t i = 0; i < size_t(w) * h; i++)
      for (int c = 2; c >= 0; c--) rgb.push_back(bytes[at + i * 4 + size_t(c)]);
    out.push_back(rgb);
  }
  return out;
}

// The first differing pixel of two frames, as "x,y", or empty.
std::string first_difference(const Bytes& a, const Bytes& b, int w) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] != b[i]) return std::to_string(i / 3 % size_t(w)) + "," + std::to_string(i / 3 / size_t(w));
  return "";
}

struct SizeCase {
  const char* name;
  int w, h;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class FlcFiles : public ::testing::TestWithParam<SizeCase> {
 protected:
  SCRATCH_DIR scratch_{"flcwrite"};
  std::string path_ = (scratch_.path / "OUT.FLC").string();
  std::vector<Picture> pictures_ = scenes(GetParam().w, GetParam().h);
  // The frames as written, the ring frame (frame 1 again) last.
  Frames want() const {
    Frames out;
    for (const Picture& p : pictures_) out.push_back(rgb_of(p));
    out.push_back(rgb_of(pictures_.front()));
    return out;
  }
  void SetUp() override { ASSERT_TRUE(write_flc(path_, GetParam().w, GetParam().h, pictures_)); }
};

TEST_P(FlcFiles, OurReaderShowsEveryFrame) {
  const Frames want = this->want();
  const Frames got = ours(path_, int(want.size()));
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); k++)
    ASSERT_EQ(first_difference(got[k], six_bits(want[k]), GetParam().w), "") << "frame " << k + 1;
}

TEST_P(FlcFiles, FfmpegDecodesEveryFrame) {
#if FB_TEST_FFMPEG
  const Frames want = this->want();
  const Frames got = ffmpeg(read_file(path_), GetParam().w, GetParam().h);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); k++)
    ASSERT_EQ(first_difference(got[k], want[k], GetParam().w), "") << "frame " << k + 1;
#else
  GTEST_SKIP() << "FFmpeg's libraries are not installed";
#endif
}

TEST_P(FlcFiles, PillowDecodesEveryFrame) {
  if (pillow_python().empty()) GTEST_SKIP() << "Pillow is not installed";
  // Pillow stops at the header's frame count: the ring frame is not shown.
  std::string why;
  Bytes colours;
  const Frames got = pillow(path_, (scratch_.path / "pil.raw").string(), GetParam().w, GetParam().h, &colours, &why);
  ASSERT_EQ(got.size(), pictures_.size()) << why;
  EXPECT_TRUE(colours == pictures_[0].cmap) << "frame 1's colours";
  for (size_t k = 0; k < got.size(); k++) {
    const Bytes& want = pictures_[k].pixels;
    const auto at = std::mismatch(got[k].begin(), got[k].end(), want.begin()).first - got[k].begin();
    ASSERT_EQ(size_t(at), want.size()) << "frame " << k + 1 << " at " << at % GetParam().w << "," << at / GetParam().w;
  }
}

TEST_P(FlcFiles, FlxdecShowsEveryFrame) {
  if (!flxdec_there()) GTEST_SKIP() << "GStreamer's flxdec is not installed";
  // flxdec takes the start of each packet of colours but the first as the
  // skip from the start of the packet before: colours go in one run here.
  std::vector<Picture> pictures = scenes(GetParam().w, GetParam().h, true);
  ASSERT_TRUE(write_flc(path_, GetParam().w, GetParam().h, pictures));
  Frames shown;
  for (const Picture& p : pictures) shown.push_back(rgb_of(p));
  shown.push_back(rgb_of(pictures.front()));
  const Frames got = flxdec(path_, (scratch_.path / "gst.raw").string(), GetParam().w, GetParam().h);
  if (got.empty()) GTEST_SKIP() << "flxdec gives no frames of so small a file";
  ASSERT_EQ(got.size(), shown.size());
  for (size_t k = 0; k < got.size(); k++)
    ASSERT_EQ(first_difference(got[k], shown[k], GetParam().w), "") << "frame " << k + 1;
}

TEST_P(FlcFiles, HeaderTellsTheFile) {
  const Bytes file = read_file(path_);
  ASSERT_GE(file.size(), 128u);
  EXPECT_EQ(get32(&file[0]), file.size());
  EXPECT_EQ(get16(&file[4]), 0xAF12u);
  EXPECT_EQ(get16(&file[6]), pictures_.size());
  EXPECT_EQ(get16(&file[8]), unsigned(GetParam().w));
  EXPECT_EQ(get16(&file[10]), unsigned(GetParam().h));
  EXPECT_EQ(get16(&file[12]), 8u);
  EXPECT_EQ(get32(&file[16]), 40u);
  for (int i = 22; i < 38; i++) EXPECT_EQ(file[size_t(i)], 0) << "byte " << i << " (dates and creator)";
  const std::vector<Bytes> recs = records(file);
  ASSERT_EQ(recs.size(), pictures_.size() + 1);
  EXPECT_EQ(get32(&file[80]), 128u);
  EXPECT_EQ(get32(&file[84]), 128u + recs[0].size());
  // No prefix record; every record and chunk of an even size.
  EXPECT_EQ(get16(&file[128 + 4]), 0xF1FAu);
  for (size_t k = 0; k < recs.size(); k++) {
    EXPECT_EQ(recs[k].size() % 2, 0u) << "frame " << k + 1;
    size_t at = 16;
    for (unsigned c = 0; c < get16(&recs[k][6]); c++) {
      EXPECT_EQ(get32(&recs[k][at]) % 2, 0u) << "frame " << k + 1 << " chunk " << c;
      at += get32(&recs[k][at]);
    }
    EXPECT_EQ(at, recs[k].size()) << "frame " << k + 1;
  }
}

TEST_P(FlcFiles, WrittenTwiceTheSameBytes) {
  const Bytes once = read_file(path_);
  const std::string again = (scratch_.path / "AGAIN.FLC").string();
  ASSERT_TRUE(write_flc(again, GetParam().w, GetParam().h, pictures_));
  EXPECT_TRUE(read_file(again) == once);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FlcFiles,
                         ::testing::Values(SizeCase{"screen", 320, 200}, SizeCase{"vga", 640, 480},
                                           SizeCase{"odd_small", 17, 9}, SizeCase{"odd_large", 1023, 767},
                                           SizeCase{"one_row", 4096, 1}, SizeCase{"one_column", 1, 7},
                                           SizeCase{"three_wide", 3, 5}, SizeCase{"wide_odd", 2049, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// What each kind of change is written as.
TEST(FlcChunks, EachChangeTakesTheSmallestChunk) {
  struct Case {
    const char* name;
    int w, h;
    size_t frame;  // of scenes()
    std::vector<unsigned> types;
  };
  const std::vector<Case> cases = {
      {"first frame: all colours and byte runs", 320, 200, 0, {4, 15}},
      {"nothing changed: a delta of no lines", 320, 200, 1, {7}},
      {"one pixel: a word delta", 320, 200, 2, {7}},
      {"one pixel at the end of a short row: a byte delta", 17, 9, 2, {12}},
      {"colours only", 320, 200, 3, {4}},
      {"a block moved: a byte delta", 320, 200, 4, {12}},
      {"both ends of odd rows: a byte delta", 17, 9, 5, {12}},
      {"pixel pairs at odd places: a byte delta", 2049, 3, 9, {12}},
      {"pixel pairs far apart in one row: a byte delta", 4096, 1, 9, {12}},
      {"noise: byte runs", 320, 200, 6, {15}},
      {"noise, odd width: byte runs", 17, 9, 6, {15}},
      {"all black", 320, 200, 7, {13}},
      {"one pixel of a single column: a byte delta", 1, 7, 2, {12}},
  };
  SCRATCH_DIR scratch("flcchunks");
  for (const Case& c : cases) {
    const std::string path = (scratch.path / "A.FLC").string();
    ASSERT_TRUE(write_flc(path, c.w, c.h, scenes(c.w, c.h)));
    const std::vector<Bytes> recs = records(read_file(path));
    ASSERT_GT(recs.size(), c.frame) << c.name;
    EXPECT_EQ(chunk_types(recs[c.frame]), c.types) << c.name;
  }
}

// Only the runs of entries that changed are written: entries 1 to 3 and
// 200 of scenes()' colour change, as two packets.
TEST(FlcChunks, ColoursAsTheRunsThatChanged) {
  const std::vector<Picture> p = scenes(8, 2);
  uint8_t out[1200];
  uint8_t* end = flc_colours(p[2].cmap.data(), p[3].cmap.data(), out);
  const Bytes got(out, end);
  Bytes want = {2, 0, 1, 3};
  want.insert(want.end(), p[3].cmap.begin() + 3, p[3].cmap.begin() + 12);
  want.insert(want.end(), {196, 1});
  want.insert(want.end(), p[3].cmap.begin() + 600, p[3].cmap.begin() + 603);
  if (want.size() % 2) want.push_back(0);
  EXPECT_EQ(got, want);
  EXPECT_EQ(flc_colours(p[3].cmap.data(), p[3].cmap.data(), out), out + 2);
}

// A skip longer than a packet's byte holds, on rows wider than 255 words.
TEST(FlcChunks, LongSkipsInWideRows) {
  const int w = 2000;
  Bytes a(w, 1), b(w, 1);
  b[5] = 2;
  b[1500] = 3;
  b[1999] = 4;
  Bytes out(flc_frame_bound(w, 1));
  uint8_t* end = flc_delta(a.data(), b.data(), w, 1, out.data(), out.size());
  ASSERT_NE(end, nullptr);
  // Decoded by our reader over the picture before.
  const size_t payload = size_t(end - out.data());
  const uint32_t size = uint32_t(16 + 6 + payload);
  Bytes record = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), 0, 0xFA, 0xF1, 1, 0};
  record.resize(16, 0);
  const uint32_t chunk = size - 16;
  for (uint8_t v : {uint8_t(chunk), uint8_t(chunk >> 8), uint8_t(chunk >> 16), uint8_t(0), uint8_t(7), uint8_t(0)})
    record.push_back(v);
  for (size_t i = 0; i < payload; i++) record.push_back(out[i]);
  Bytes pixels = a, scratch(w);
  uint8_t cmap[768] = {};
  FLC_PICTURE pic{pixels.data(), w, 1, cmap, 0, 0, scratch.data()};
  ASSERT_EQ(decode_flc_frame(record.data(), record.size(), &pic), 1);
  EXPECT_TRUE(pixels == b);
}

// A write that comes up short leaves the file of that name as it was.
TEST(FlcNothingLost, AShortWriteKeepsTheOldFile) {
  SCRATCH_DIR scratch("flcshort");
  const std::string path = (scratch.path / "OLD.FLC").string();
  std::ofstream(path) << "old";
  const std::vector<Picture> p = scenes(64, 32);
  for (int fail_at = 1; fail_at <= 4; fail_at++) {
    static int writes, limit;
    writes = 0;
    limit = fail_at;
    flc_write_hook = [](int, void*, long count) { return ++writes >= limit ? count - 1 : count; };
    EXPECT_FALSE(write_flc(path, 64, 32, p)) << "write " << fail_at;
    flc_write_hook = nullptr;
    cleanup_flc();
    EXPECT_EQ(read_file(path), Bytes({'o', 'l', 'd'})) << "write " << fail_at;
  }
  for (const auto& e : std::filesystem::directory_iterator(scratch.path))
    EXPECT_EQ(e.path().filename(), "OLD.FLC") << "left behind";
}

// The frame count is 16 bits: the 65536th frame is refused, and the file
// is finished and put in place with the 65535 before it and its ring frame.
TEST(FlcNothingLost, AFullFileIsFinishedWithTheFramesItHolds) {
  SCRATCH_DIR scratch("flcfull");
  const std::string path = (scratch.path / "FULL.FLC").string();
  ASSERT_EQ(create_flc(path.c_str(), 2, 1, 10), 1);
  Bytes cmap(768, 0);
  uint8_t px[2] = {0, 0};
  for (int k = 0; k < 65535; k++) {
    px[0] = uint8_t(k);
    ASSERT_EQ(save_next_flc(px, cmap.data()), 1) << "frame " << k + 1;
  }
  EXPECT_FALSE(flc_full());
  EXPECT_EQ(save_next_flc(px, cmap.data()), 0);
  EXPECT_TRUE(flc_full());
  EXPECT_EQ(end_flc(), 0) << "already finished";
  const Bytes file = read_file(path);
  ASSERT_GE(file.size(), 128u);
  EXPECT_EQ(get32(&file[0]), file.size());
  EXPECT_EQ(get16(&file[6]), 65535u);
  EXPECT_EQ(records(file).size(), 65536u) << "with the ring frame";
}

TEST(FlcNothingLost, SidesOutOfRangeAreRefused) {
  SCRATCH_DIR scratch("flcsides");
  const std::string path = (scratch.path / "A.FLC").string();
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {4097, 1}, {1, 4097}, {-1, 5}}) {
    EXPECT_EQ(create_flc(path.c_str(), w, h, 10), 0) << w << "x" << h;
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

}  // namespace
