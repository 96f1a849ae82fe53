// Applying frame records to a form: every chunk kind, and damaged data that
// must stop the frame without reading or writing outside the buffers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "lib/fliread.h"
#include "tests/support/fli_bytes.h"

namespace {

// Neither background value is 0, so a cleared pixel or colour also shows up as a change.
const uint8_t OLD_PIXEL = 7;
const uint8_t OLD_LEVEL = 9;

struct Write {
  size_t offset;
  Bytes bytes;
};

struct DecodeCase {
  const char* name;
  Bytes frame;
  std::vector<Write> pixels;  // what the frame must change, all else stays
  std::vector<Write> cmap;    // offsets in bytes into the map
  int result;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

Bytes filled(size_t n, uint8_t v) { return Bytes(n, v); }

// A line delta: first row and row count as 16-bit words, then for each row a packet count and
// packets of skip, count and data. A positive count copies that many bytes; a negative one repeats
// one byte.
Bytes lc(unsigned first, unsigned lines, const Bytes& rows) {
  Bytes p;
  add16(p, first);
  add16(p, lines);
  add(p, rows);
  return chunk(CK_LC, p);
}

// A byte-run picture: the given rows first, then empty rows (packet count
// 0) up to `rows` in all.
Bytes brun(std::vector<Bytes> first_rows, size_t rows = 200) {
  Bytes p;
  for (const Bytes& r : first_rows) add(p, r);
  for (size_t i = first_rows.size(); i < rows; i++) p.push_back(0);
  return chunk(CK_BRUN, p);
}

// `start` is a pixel offset into the whole picture, not a row, and the packets run on from there
// without a restart at row ends.
Bytes sbsrsc(unsigned start, unsigned packets, const Bytes& data) {
  Bytes p;
  add16(p, start);
  add16(p, packets);
  add(p, data);
  return chunk(CK_SBSRSC, p);
}

// Packets are skip, count and three bytes per entry; a count of 0 stands for 256.
Bytes cmap_chunk(unsigned packets, const Bytes& data) {
  Bytes p;
  add16(p, packets);
  add(p, data);
  return chunk(CK_CMAP, p);
}

// The values repeat after 251 bytes for the multipliers used here, which does not line up with
// rows of 320, so data shifted by a row would show.
Bytes pattern(size_t n, unsigned mul) {
  Bytes b(n);
  for (size_t i = 0; i < n; i++) b[i] = uint8_t((i * mul) % 251);
  return b;
}

// A chunk header whose size is given as it is, not as the payload's length.
Bytes raw_chunk(uint32_t size, int type, const Bytes& payload) {
  Bytes b;
  add32(b, size);
  add16(b, unsigned(type));
  add(b, payload);
  return b;
}

Bytes with_chunk_count(Bytes f, unsigned chunks) {
  f[6] = uint8_t(chunks);
  f[7] = uint8_t(chunks >> 8);
  return f;
}

std::vector<DecodeCase> decode_cases() {
  std::vector<DecodeCase> cases;
  cases.push_back({"EmptyFrameChangesNothing", frame({}), {}, {}, 1});
  cases.push_back({"LineChunkOnLastRowOnly", frame({lc(199, 1, {1, 0, 2, 1, 2})}),
                   {{199 * 320, {1, 2}}}, {}, 1});
  // Row 0: skip 5, then 0xFD is -3 and fills pixels 5 to 7; skip 2 more and copy one byte to pixel
  // 10. Row 1 counts from its own start, so skip 255 lands on 575.
  cases.push_back({"LineChunkSkipsFillsAndRowRestart",
                   frame({lc(0, 2, {2, 5, 0xFD, 4, 2, 1, 8, /*row 1*/ 1, 255, 1, 3})}),
                   {{5, {4, 4, 4}}, {10, {8}}, {320 + 255, {3}}}, {}, 1});
  // A count of 0 still moves by its skip but has no data byte: 10, then 1 more, puts the 5 at
  // pixel 11 of row 3.
  cases.push_back({"LineChunkZeroCountConsumesOnlyItsCount",
                   frame({lc(3, 1, {2, 10, 0, 1, 1, 5})}), {{3 * 320 + 11, {5}}}, {}, 1});
  cases.push_back({"LineChunkWithNoLines", frame({lc(5, 0, {})}), {}, {}, 1});
  cases.push_back({"LineChunkEmptyRowThenRow", frame({lc(0, 2, {0, 1, 0, 1, 6})}),
                   {{320, {6}}}, {}, 1});
  {
    std::vector<Bytes> rows;
    std::vector<Write> w;
    for (int y = 0; y < 200; y++) {
      // The signs are the other way round from line deltas: 127 repeats one byte, and 0xFD, which
      // is -3, copies three. That makes 257 pixels; the other 63 of the row keep their old value.
      rows.push_back({3, 127, uint8_t(y), 127, 1, 0xFD, 9, 8, 7});
      Bytes row = filled(127, uint8_t(y));
      add(row, filled(127, 1));
      add(row, {9, 8, 7});
      w.push_back({size_t(y) * 320, row});
    }
    cases.push_back({"ByteRunWholePicture", frame({brun(rows)}), w, {}, 1});
  }
  // Here a count of 0 does take its value byte: without that, 99 would be read as the next count.
  cases.push_back({"ByteRunZeroCountConsumesItsValue", frame({brun({{2, 0, 99, 2, 5}})}),
                   {{0, {5, 5}}}, {}, 1});
  cases.push_back({"CopyWholePicture", frame({chunk(CK_COPY, pattern(64000, 7))}),
                   {{0, pattern(64000, 7)}}, {}, 1});
  cases.push_back({"ClearWholePicture", frame({chunk(CK_CLEAR, {})}), {{0, filled(64000, 0)}},
                   {}, 1});
  {
    Bytes p;
    add16(p, 2);
    add16(p, 3);
    // Stored as 1, 2: three repeats fill pixels 0 to 5, and the two copied words fill 6 to 9.
    add16(p, 0x0201);
    add16(p, 0xFFFE);  // -2: two words copied
    add16(p, 0x0403);
    add16(p, 0x0605);
    cases.push_back({"WordRunFillsAndCopiesLowByteFirst", frame({chunk(CK_WRUN, p)}),
                     {{0, {1, 2, 1, 2, 1, 2, 3, 4, 5, 6}}}, {}, 1});
  }
  // Copying 4 from 318 crosses into row 1 and ends at 322; a skip of 100 gives 422, where 0xFE
  // repeats the 1 twice.
  cases.push_back({"StreamDeltaRunsAcrossRows",
                   frame({sbsrsc(318, 2, {0, 4, 10, 11, 12, 13, 100, 0xFE, 1})}),
                   {{318, {10, 11, 12, 13}}, {422, {1, 1}}}, {}, 1});
  cases.push_back({"StreamDeltaWithNoPackets", frame({sbsrsc(100, 0, {})}), {}, {}, 1});
  {
    Bytes data = {0, 0};
    add(data, pattern(768, 3));
    for (auto& b : data) b &= 63;
    Bytes map(data.begin() + 2, data.end());
    cases.push_back({"ColourChunkCountZeroSetsAll256", frame({cmap_chunk(1, data)}), {},
                     {{0, map}}, 1});
  }
  // After entry 2 the index is 3, so a skip of 3 leads to entry 6, not 3.
  cases.push_back({"ColourChunkIndexCarriesFromPacketToPacket",
                   frame({cmap_chunk(2, {2, 1, 1, 2, 3, 3, 2, 4, 5, 6, 7, 8, 9})}), {},
                   {{2 * 3, {1, 2, 3}}, {6 * 3, {4, 5, 6, 7, 8, 9}}}, 1});
  cases.push_back({"ColourChunkEntry255Only", frame({cmap_chunk(1, {255, 1, 10, 20, 30})}), {},
                   {{255 * 3, {10, 20, 30}}}, 1});
  cases.push_back({"LaterChunkAppliesOverEarlier",
                   frame({chunk(CK_COPY, filled(64000, 3)), lc(0, 1, {1, 4, 1, 5})}),
                   {{0, filled(64000, 3)}, {4, {5}}}, {}, 1});

  // Damaged data: what came before the bad point stays applied, nothing after.
  cases.push_back({"LiteralPastChunkEnd", frame({lc(0, 1, {1, 0, 100, 1, 2, 3})}), {}, {}, 0});
  // The first packet leaves off at 63681, the skip leads to 63936, and 0x80 asks for 128 pixels
  // where 64 are left. The run is refused whole, not cut to fit.
  cases.push_back({"FillPastLastPixel", frame({lc(199, 1, {2, 0, 1, 4, 255, 0x80, 5})}),
                   {{199 * 320, {4}}}, {}, 0});
  cases.push_back({"RowBelowThePicture", frame({lc(200, 1, {1, 0, 1, 3})}), {}, {}, 0});
  cases.push_back({"RowFarBelowThePicture", frame({lc(65535, 1, {1, 0, 1, 3})}), {}, {}, 0});
  {
    std::vector<Bytes> rows(199, Bytes{0});
    // Two runs of 127 fit in the last row; the third would go from 63934 to 64061, so none of it
    // is drawn.
    rows.push_back({3, 127, 6, 127, 6, 127, 6});
    cases.push_back({"ByteRunPastLastPixel", frame({brun(rows)}),
                     {{199 * 320, filled(254, 6)}}, {}, 0});
  }
  cases.push_back({"ByteRunEndsBeforeLastRow",
                   frame({brun({{1, 2, 4}, {1, 0xFF, 8}}, 2)}), {{0, {4, 4}}, {320, {8}}}, {},
                   0});
  {
    Bytes p;
    add16(p, 1);
    add16(p, 32767);
    add16(p, 0x0101);
    cases.push_back({"WordRunFillPastLastPixel", frame({chunk(CK_WRUN, p)}), {}, {}, 0});
    Bytes q;
    add16(q, 1);
    add16(q, 0xFFFD);  // -3 words, only two given
    add16(q, 1);
    add16(q, 1);
    cases.push_back({"WordRunCopyPastChunkEnd", frame({chunk(CK_WRUN, q)}), {}, {}, 0});
  }
  cases.push_back({"StreamDeltaPastLastPixel", frame({sbsrsc(63999, 1, {0, 2, 1, 2})}), {}, {},
                   0});
  // Entries 250 to 252 fit. The next packet asks for four from 253, which would end past 255, so
  // the whole packet is dropped.
  cases.push_back({"ColourPacketPastEntry255",
                   frame({cmap_chunk(2, {250, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 4, 5, 5, 5, 5,
                                         5, 5, 5, 5, 5, 5, 5, 5})}),
                   {}, {{250 * 3, {1, 1, 1, 2, 2, 2, 3, 3, 3}}}, 0});
  cases.push_back({"ColourDataShort", frame({cmap_chunk(1, {0, 0, 1, 2, 3, 4})}), {}, {}, 0});
  cases.push_back({"CopyShort", frame({chunk(CK_COPY, filled(1000, 1))}), {}, {}, 0});
  // A size of 2 does not even cover the 6-byte chunk header, so there is no telling where the next
  // chunk starts; the clear after it must not run.
  cases.push_back({"ChunkSizeBelowHeader",
                   with_chunk_count(frame({raw_chunk(2, CK_LC, {}), chunk(CK_CLEAR, {})}), 2),
                   {}, {}, 0});
  cases.push_back({"BadChunkStopsTheFrame",
                   frame({lc(0, 1, {1, 0, 50, 1}), chunk(CK_CLEAR, {})}), {}, {}, 0});
  // The payload ends after one good row and its pixel is drawn, but the result is 0 because the
  // chunk claimed more than the frame holds.
  cases.push_back({"ChunkLongerThanFrameReadToFrameEnd",
                   frame({raw_chunk(1000, CK_LC, {0, 0, 2, 0, 1, 0, 1, 6})}), {{0, {6}}}, {}, 0});
  cases.push_back({"MoreChunksCountedThanPresent",
                   with_chunk_count(frame({lc(0, 1, {1, 0, 1, 6})}), 3), {{0, {6}}}, {}, 0});
  {
    Bytes f = frame({});
    f[0] = 15;  // a frame size below its own header
    cases.push_back({"FrameSizeBelowHeader", f, {}, {}, 0});
  }
  return cases;
}

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, ChangesExactlyWhatTheFrameSays) {
  const DecodeCase& c = GetParam();
  TestForm t(OLD_PIXEL, OLD_LEVEL);
  Bytes want_pixels(64000, OLD_PIXEL), want_cmap(768, OLD_LEVEL);
  for (const Write& w : c.pixels) std::copy(w.bytes.begin(), w.bytes.end(), want_pixels.begin() + long(w.offset));
  for (const Write& w : c.cmap) std::copy(w.bytes.begin(), w.bytes.end(), want_cmap.begin() + long(w.offset));
  // The frame sits in a buffer of exactly its own length.
  Bytes f = c.frame;
  EXPECT_EQ(decode_fli_frame(&t.form, f.data(), 0), c.result);
  // A plain true or false keeps 64000 byte values out of the failure message.
  EXPECT_TRUE(t.pixels == want_pixels) << "pixels differ";
  EXPECT_TRUE(t.cmap == want_cmap) << "colour map differs";
}

INSTANTIATE_TEST_SUITE_P(Chunks, DecodeTable, ::testing::ValuesIn(decode_cases()),
                         [](const ::testing::TestParamInfo<DecodeCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(Decode, UnknownChunkIsReportedAndSkipped) {
  TestForm t(OLD_PIXEL);
  // Type 14 is stepped over by its size; the line delta behind it is still applied, and the result
  // stays 1.
  Bytes f = frame({chunk(14, {1, 2, 3, 4}), lc(0, 1, {1, 0, 1, 42})});
  ::testing::internal::CaptureStdout();
  int r = decode_fli_frame(&t.form, f.data(), 0);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(r, 1);
  EXPECT_EQ(out, "unknown chunk type 14\n");
  EXPECT_EQ(t.at(0, 0), 42);
}

// A size field that claims more than the frame buffer: nothing past the
// 65060 bytes of the buffer is read.
TEST(Decode, FrameSizeIsCappedAtTheFrameBuffer) {
  TestForm t(OLD_PIXEL);
  Bytes f(FLI_COMP_BUF, 0);
  // The zero bytes after the headers read as empty rows, so the decoder walks the buffer to its
  // end. Of 65060 bytes, 26 go to headers and row fields, which leaves 65034 rows where 65535 are
  // claimed, hence the 0.
  Bytes head = frame({lc(0, 0xFFFF, {})});
  std::copy(head.begin(), head.end(), f.begin());
  f[0] = f[1] = f[2] = f[3] = 0xFF;            // frame size
  f[16] = f[17] = f[18] = f[19] = 0xFF;        // chunk size: low 16 bits 0xFFFF
  EXPECT_EQ(decode_fli_frame(&t.form, f.data(), 0), 0);
  EXPECT_TRUE(t.pixels == Bytes(64000, OLD_PIXEL));
}

// The decoders taken one by one stop at their own payload's end.
TEST(Decode, DecodersKeepToThePayloadLength) {
  TestForm t(OLD_PIXEL);
  const uint8_t lcdata[] = {0, 0, 1, 0, 1, 0, 2, 5, 6};  // one row: copy 2
  EXPECT_EQ(unlccomp(lcdata, sizeof lcdata, t.form.p), 1);
  EXPECT_EQ(unlccomp(lcdata, sizeof lcdata - 1, t.form.p), 0);
  const uint8_t run[] = {1, 3, 9};
  EXPECT_EQ(unbrun(run, sizeof run, t.form.p, 1), 1);
  EXPECT_EQ(unbrun(run, sizeof run, t.form.p, 2), 0);
  const uint8_t col[] = {1, 0, 0, 1, 1, 2, 3};
  EXPECT_EQ(fcuncomp(col, sizeof col, t.form.cmap), 1);
  EXPECT_EQ(fcuncomp(col, sizeof col - 1, t.form.cmap), 0);
}

}  // namespace

#include "platform/headless/headless.h"
#include "platform/machine.h"

namespace {

// Decoding onto the visible screen starts at a retrace and loads the DAC
// registers the colour chunk changes; off screen only the map changes.
TEST(DecodeShown, ColourChunkReachesTheDacOnlyWhenShown) {
  for (int show : {0, 1}) {
    // Each round starts from a fresh machine, so colours loaded in one round cannot pass for those
    // of the other.
    hl_reset(HL_SCRIPT{});
    mach_set_video_mode(0x13);
    TestForm t(0, 0);
    Bytes f = frame({cmap_chunk(1, {255, 1, 10, 20, 30}), lc(0, 1, {1, 0, 1, 9})});
    EXPECT_EQ(decode_fli_frame(&t.form, f.data(), show), 1);
    const uint8_t* dac = mach_dac();
    Bytes want_dac(768, 0);
    if (show) want_dac[765] = 10, want_dac[766] = 20, want_dac[767] = 30;
    EXPECT_TRUE(Bytes(dac, dac + 768) == want_dac) << "show " << show;
    EXPECT_EQ(t.cmap[765], 10);
    EXPECT_EQ(t.cmap[767], 30);
    EXPECT_EQ(t.at(0, 0), 9);
    if (show) {
      EXPECT_TRUE(mach_in_retrace());
    }
  }
}

}  // namespace
