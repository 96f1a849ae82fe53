// The sample GIF writer read back by giflib: pixels and colours exactly as
// given, for pictures that fill the LZW table many times over and for ones
// that hardly use it.
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "tools/writers/gifwriter.h"

namespace {

// Encodes 320 x 200 pictures in memory and decodes them again with giflib, comparing size, colours
// and pixels. The encoded bytes and a read position travel through giflib's user pointer to the
// read callback, so no file is involved. One helper checks each picture; a fatal assertion in it
// ends that call only, and the next picture is still tried.
struct READER {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

int read_bytes(GifFileType* g, GifByteType* buf, int n) {
  READER* r = static_cast<READER*>(g->UserData);
  size_t left = r->bytes->size() - r->at;
  // Clamped to what is left: with 10 bytes remaining and 255 asked for, 10 are copied and giflib
  // sees the short count as a failed read.
  size_t take = static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left;
  std::memcpy(buf, r->bytes->data() + r->at, take);
  r->at += take;
  return static_cast<int>(take);
}

void expect_round_trip(const std::vector<uint8_t>& pixels, const uint8_t* cmap, const char* what) {
  std::vector<uint8_t> bytes = gif_encode(pixels.data(), cmap);
  READER r{&bytes, 0};
  int error = 0;
  GifFileType* g = DGifOpen(&r, read_bytes, &error);
  ASSERT_NE(g, nullptr) << what;
  ASSERT_EQ(DGifSlurp(g), GIF_OK) << what << ": " << GifErrorString(g->Error);
  EXPECT_EQ(g->SWidth, 320) << what;
  EXPECT_EQ(g->SHeight, 200) << what;
  ASSERT_EQ(g->ImageCount, 1) << what;
  ASSERT_NE(g->SColorMap, nullptr) << what;
  ASSERT_EQ(g->SColorMap->ColorCount, 256) << what;
  for (int i = 0; i < 256; i++) {
    const GifColorType& c = g->SColorMap->Colors[i];
    // Six-bit levels come back when the eight-bit value is shifted down.
    EXPECT_EQ(c.Red >> 2, cmap[3 * i]) << what << " colour " << i;
    EXPECT_EQ(c.Green >> 2, cmap[3 * i + 1]) << what << " colour " << i;
    EXPECT_EQ(c.Blue >> 2, cmap[3 * i + 2]) << what << " colour " << i;
  }
  const SavedImage& im = g->SavedImages[0];
  ASSERT_EQ(im.ImageDesc.Width, 320);
  ASSERT_EQ(im.ImageDesc.Height, 200);
  EXPECT_EQ(0, std::memcmp(im.RasterBits, pixels.data(), 64000)) << what;
  DGifCloseFile(g, &error);
}

TEST(GifWriter, GiflibReadsBackWhatWasWritten) {
  uint8_t cmap[768];
  // Modulo 64 keeps the levels within six bits: entry 10 is 70 % 64 = 6.
  for (int i = 0; i < 768; i++) cmap[i] = static_cast<uint8_t>((i * 7) % 64);
  cmap[0] = 63;

  std::vector<uint8_t> flat(64000, 5), noise(64000), bands(64000), ramp(64000);
  uint32_t seed = 12345;
  for (int i = 0; i < 64000; i++) {
    // The unsigned product wraps by design.
    seed = seed * 1103515245u + 12345u;
    noise[i] = static_cast<uint8_t>(seed >> 24);
    bands[i] = static_cast<uint8_t>((i / 320) / 8);
    // The cast wraps the sum at 256: the last pixel is 319 + 199 = 518, stored as 6.
    ramp[i] = static_cast<uint8_t>(i % 320 + i / 320);
  }
  expect_round_trip(flat, cmap, "one colour");
  expect_round_trip(noise, cmap, "noise: the table fills and is cleared often");
  expect_round_trip(bands, cmap, "bands");
  expect_round_trip(ramp, cmap, "diagonal ramp");
}

}  // namespace
