// FLC frames decoded in memory: the speed conversion, the frame bound, and
// damaged chunks, none of which may read or write outside the chunk or
// the picture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/flcread.h"
#include "tools/writers/flcwriter.h"

namespace {

TEST(FlcSpeed, MillisecondsBecomeTicksRoundedAndCapped) {
  struct Case {
    uint32_t ms;
    int ticks;
  } cases[] = {{0, 0},       {7, 0},          {8, 1},          {14, 1},        {15, 1},     {50, 4},
               {66, 5},      {70, 5},         {71, 5},         {72, 5},        {1000, 70},  {468107, 32767},
               {468100, 32767}, {468092, 32766}, {0xFFFFFFFFu, 32767}};
  for (const Case& c : cases) EXPECT_EQ(flc_speed_ticks(c.ms), c.ticks) << c.ms << " ms";
}

// A picture with guard bytes around it: a write outside shows there (and
// under the sanitizers, a read outside the chunk's copy too).
struct Guarded {
  int w, h;
  std::vector<uint8_t> bytes;
  uint8_t cmap[768 + 32];
  explicit Guarded(int w_, int h_) : w(w_), h(h_), bytes(size_t(w_) * h_ + 64, 0xA5) {
    std::memset(cmap, 0xA5, sizeof cmap);
    std::memset(cmap, 0, 768);
    std::memset(bytes.data() + 32, 0, size_t(w) * h);
  }
  std::vector<uint8_t> scratch = std::vector<uint8_t>(size_t(w) * size_t(h));
  FLC_PICTURE pic() { return FLC_PICTURE{bytes.data() + 32, w, h, cmap, 0, 0, scratch.data()}; }
  bool guards_intact() const {
    for (int i = 0; i < 32; i++)
      if (bytes[size_t(i)] != 0xA5 || bytes[bytes.size() - 1 - size_t(i)] != 0xA5 || cmap[768 + i] != 0xA5) return false;
    return true;
  }
  uint8_t at(int x, int y) const { return bytes[32 + size_t(y) * w + size_t(x)]; }
};

// The record of one chunk, copied into a block of exactly its size.
std::vector<uint8_t> one_chunk(uint16_t type, const FlcBytes& payload) {
  return flc_records({FlcFrame{{type, payload}}})[0];
}

struct DamageCase {
  const char* name;
  uint16_t type;
  FlcBytes payload;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedChunks : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedChunks, StopWithinTheirBounds) {
  const DamageCase& c = GetParam();
  Guarded g(17, 9);
  FLC_PICTURE pic = g.pic();
  const std::vector<uint8_t> rec = one_chunk(c.type, c.payload);
  // Exactly sized, so that a read past the record is a sanitizer's fault.
  std::vector<uint8_t> exact(rec.begin(), rec.end());
  EXPECT_EQ(decode_flc_frame(exact.data(), exact.size(), &pic), 0);
  EXPECT_TRUE(g.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedChunks,
    ::testing::Values(
        // Word deltas: a run of words past the picture's end, a copy past
        // it, a skip of lines past the last, a line after them, a packet
        // cut short, a last-pixel opcode below the picture.
        DamageCase{"words_run_past_end", 7, {1, 0, 1, 0, 0xFF, 0x81, 1, 2}},
        DamageCase{"words_copy_past_end", 7, {1, 0, 0xF8, 0xFF, 1, 0, 0, 0x7F, 1, 2, 3, 4}},
        DamageCase{"words_skip_past_last_line", 7, {1, 0, 0xF0, 0xFF, 1, 0, 0, 1, 1, 2}},
        DamageCase{"words_line_after_skip_to_end", 7, {1, 0, 0xF7, 0xFF, 0, 0}},
        DamageCase{"words_packet_cut_short", 7, {1, 0, 1, 0, 0, 4, 1, 2}},
        DamageCase{"words_last_pixel_below", 7, {2, 0, 0xF7, 0xFF, 0x05, 0x80}},
        DamageCase{"words_no_line_count", 7, {1}},
        // Byte deltas: a first line below the picture, a run past the end,
        // literals past the chunk.
        DamageCase{"bytes_first_line_below", 12, {9, 0, 1, 0, 1, 0, 0xFF, 7}},
        DamageCase{"bytes_run_past_end", 12, {8, 0, 1, 0, 1, 10, 0x90, 7}},
        DamageCase{"bytes_literals_past_chunk", 12, {0, 0, 1, 0, 1, 0, 5, 1, 2}},
        // Byte runs: a run past the end, a row cut short.
        DamageCase{"runs_past_end", 15, {0, 0x7F, 1, 0, 0x7F, 1, 0, 0x7F, 1}},
        DamageCase{"runs_rows_cut_short", 15, {0, 17, 1, 0, 17, 2}},
        // A copy shorter than the picture.
        DamageCase{"copy_short", 16, FlcBytes(17 * 9 - 1, 3)},
        // Colours past register 255, and cut short.
        DamageCase{"colours_past_255", 4, {1, 0, 255, 2, 1, 2, 3, 4, 5, 6}},
        DamageCase{"colours_cut_short", 11, {1, 0, 0, 2, 1, 2, 3}}));

TEST(FlcChunks, ChunkSizesBelowTheirHeaderOrPastTheFrameStop) {
  Guarded g(17, 9);
  FLC_PICTURE pic = g.pic();
  std::vector<uint8_t> rec = one_chunk(16, FlcBytes(17 * 9, 3));
  // A chunk claiming 4 bytes: damaged.
  std::vector<uint8_t> small = rec;
  small[16] = 4;
  small[17] = small[18] = small[19] = 0;
  EXPECT_EQ(decode_flc_frame(small.data(), small.size(), &pic), 0);
  // A frame record claiming more than it has: the chunk is cut at the
  // bytes given, and a copy then lacks its pixels.
  std::vector<uint8_t> cut(rec.begin(), rec.end() - 10);
  EXPECT_EQ(decode_flc_frame(cut.data(), cut.size(), &pic), 0);
  EXPECT_TRUE(g.guards_intact());
  // A chunk claiming 4 GB is cut at the frame's end.
  std::vector<uint8_t> huge = one_chunk(7, {0, 0});
  huge[16] = huge[17] = huge[18] = huge[19] = 0xFF;
  EXPECT_EQ(decode_flc_frame(huge.data(), huge.size(), &pic), 1);
}

TEST(FlcChunks, TheLongestPacketsStopAtThePicturesEnd) {
  // Near the end of a 32 x 32 picture, with plenty of chunk after them:
  // a skip of 255 and a run of 128 words (the longest a word packet
  // moves), and a skip of 255 and a run of 128 bytes (the longest a byte
  // packet moves), each a pixel or two too far.
  struct Case {
    uint16_t type;
    FlcBytes head;
  } cases[] = {
      {7, {1, 0, 0xF0, 0xFF, 2, 0, 2, 0, 255, 0x80, 7, 7}},
      {12, {20, 0, 1, 0, 2, 2, 0xFF, 7, 255, 0x80, 7}},
  };
  for (const Case& c : cases) {
    Guarded g(32, 32);
    FLC_PICTURE pic = g.pic();
    FlcBytes payload = c.head;
    payload.resize(payload.size() + 400, 0);
    const std::vector<uint8_t> rec = one_chunk(c.type, payload);
    EXPECT_EQ(decode_flc_frame(rec.data(), rec.size(), &pic), 0) << c.type;
    EXPECT_TRUE(g.guards_intact()) << c.type;
    EXPECT_EQ(g.at(2, c.type == 7 ? 16 : 20), c.type == 7 ? 0 : 7) << c.type;
  }
}

TEST(FlcChunks, WordDeltasSetTheOddLastPixelAndSkipLines) {
  Guarded g(17, 9);
  FLC_PICTURE pic = g.pic();
  // Two lines: skip 3 lines, last pixel 0x44, one packet: skip 4, two
  // literal words; then line 4: one packet: a run of 3 words 0x0201.
  const FlcBytes payload = {2, 0, 0xFD, 0xFF, 0x44, 0x80, 1, 0, 4, 2, 9, 8, 7, 6, 1, 0, 0, 0xFD, 1, 2};
  const std::vector<uint8_t> rec = one_chunk(7, payload);
  ASSERT_EQ(decode_flc_frame(rec.data(), rec.size(), &pic), 1);
  EXPECT_EQ(g.at(16, 3), 0x44);
  const uint8_t line3[] = {0, 0, 0, 0, 9, 8, 7, 6, 0};
  for (int x = 0; x < 9; x++) EXPECT_EQ(g.at(x, 3), line3[x]) << x;
  const uint8_t line4[] = {1, 2, 1, 2, 1, 2, 0};
  for (int x = 0; x < 7; x++) EXPECT_EQ(g.at(x, 4), line4[x]) << x;
  EXPECT_EQ(g.at(0, 2), 0);
  EXPECT_TRUE(g.guards_intact());
}

TEST(FlcChunks, ByteRunRowsEndAtTheWidthWhateverTheirCountByte) {
  // 300 pixels a row in 300 one-pixel literal packets: the count byte says
  // 300 & 255 = 44, and the row is still read whole.
  const int w = 300, h = 2;
  std::vector<uint8_t> pixels(size_t(w) * h);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 7 % 13 == 0 ? i : i * 3);
  FlcBytes payload;
  for (int y = 0; y < h; y++) {
    payload.push_back(uint8_t(w));
    for (int x = 0; x < w; x++) {
      payload.push_back(0xFF);  // one literal
      payload.push_back(pixels[size_t(y) * w + size_t(x)]);
    }
  }
  Guarded g(w, h);
  FLC_PICTURE pic = g.pic();
  const std::vector<uint8_t> rec = one_chunk(15, payload);
  ASSERT_EQ(decode_flc_frame(rec.data(), rec.size(), &pic), 1);
  EXPECT_EQ(0, std::memcmp(pic.pixels, pixels.data(), pixels.size()));
}

TEST(FlcChunks, ColoursOf256LevelsAreTakenToTheDacsSix) {
  uint8_t cmap8[768];
  for (int i = 0; i < 768; i++) cmap8[i] = uint8_t(i * 5);
  Guarded g(4, 4);
  FLC_PICTURE pic = g.pic();
  const std::vector<uint8_t> rec = flc_records({FlcFrame{{4, flc_colours(cmap8, 10, 20)}, {18, flc_pstamp(4, 4)}, {99, {1, 2, 3}}}})[0];
  ASSERT_EQ(decode_flc_frame(rec.data(), rec.size(), &pic), 1);
  EXPECT_EQ(pic.cmap_first, 10);
  EXPECT_EQ(pic.cmap_end, 20);
  for (int i = 0; i < 768; i++) EXPECT_EQ(g.cmap[i], i >= 30 && i < 60 ? cmap8[i] >> 2 : 0) << i;
}

// Byte deltas go a way of their own where the processor has masked
// stores, and those that change most of the picture another when the
// decoder has a scratch picture: each must give what the checked way
// gives, packet for packet, whole or cut short anywhere.
TEST(FlcChunks, DenseAndMaskedByteDeltasDecodeAsTheCheckedWay) {
  for (const int w : {320, 97, 700}) {
    const int h = 23;
    std::vector<uint8_t> before(size_t(w) * h), after(size_t(w) * h);
    uint32_t r = 7;
    auto next = [&] { return r = r * 1103515245u + 12345u, r >> 16; };
    for (size_t i = 0; i < before.size(); i++) before[i] = uint8_t(next());
    // Short runs and literals, a few stretches left alone, one line that
    // is all one run of a long packet.
    for (size_t i = 0; i < after.size();) {
      const size_t n = 1 + next() % 70;
      const unsigned kind = next() % 8;
      const uint8_t v = uint8_t(next());
      for (size_t k = 0; k < n && i < after.size(); k++, i++)
        after[i] = kind == 0 ? before[i] : kind < 4 ? v : uint8_t(next());
    }
    std::fill(after.begin() + 5 * w, after.begin() + 6 * w, 9);
    const std::vector<uint8_t> rec = one_chunk(12, flc_delta_fli(before.data(), after.data(), w, h));
    for (size_t cut = rec.size(); cut > 16; cut -= cut > 600 ? 97 : 1) {
      std::vector<uint8_t> part(rec.begin(), rec.begin() + long(cut));
      std::vector<uint8_t> a = before, b = before, m = before, scratch(a.size()), ca(768), cb(768), cm(768);
      FLC_PICTURE dense{a.data(), w, h, ca.data(), 0, 0, scratch.data()};
      FLC_PICTURE checked{b.data(), w, h, cb.data(), 0, 0, nullptr};
      FLC_PICTURE masked{m.data(), w, h, cm.data(), 0, 0, scratch.data()};
      const int dm = decode_flc_frame(part.data(), part.size(), &masked);
      const int was = flc_masked_stores(0);
      const int da = decode_flc_frame(part.data(), part.size(), &dense);
      const int db = decode_flc_frame(part.data(), part.size(), &checked);
      flc_masked_stores(was);
      ASSERT_EQ(da, db) << w << " cut at " << cut;
      ASSERT_EQ(dm, db) << w << " cut at " << cut;
      ASSERT_TRUE(a == b) << w << " cut at " << cut;
      ASSERT_TRUE(m == b) << w << " cut at " << cut;
      if (cut == rec.size()) {
        ASSERT_TRUE(a == after) << w;
      }
    }
  }
}

TEST(FlcLimits, AFrameIsBoundedByWhatItsPictureCanNeed) {
  // A whole 640 x 480 copy chunk is 307,206 bytes: within the bound.
  EXPECT_GT(flc_frame_limit(640, 480), 16u + 307206u + 2 * 790u);
  EXPECT_LT(flc_frame_limit(640, 480), 2000000u);
  EXPECT_GT(flc_frame_limit(1, 1), 16u + 2 * 790u + 6 + 1);
}

}  // namespace
