// The shared GIF decoder read from memory, against pictures giflib wrote:
// any width, the sink's early end, and data cut short.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/gifdec.h"
#include "tests/support/gif_code_size.h"

namespace {

using Bytes = std::vector<uint8_t>;

// giflib's output callback: UserData is the vector given to EGifOpen. The full count has to be
// returned, since giflib takes a different one as a write error.
int append(GifFileType* g, const GifByteType* data, int n) {
  static_cast<Bytes*>(g->UserData)->insert(static_cast<Bytes*>(g->UserData)->end(), data, data + n);
  return n;
}

// A w x h picture of 256 colours in giflib's coding.
Bytes giflib_picture(int w, int h, const Bytes& pixels) {
  // giflib writes into out through append during the calls below, so out is complete only after
  // EGifCloseFile has added the trailer.
  Bytes out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, append, &err);
  std::vector<GifColorType> colours(256);
  for (int i = 0; i < 256; i++) colours[i] = GifColorType{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  bool ok = EGifPutScreenDesc(g, w, h, 8, 0, map) == GIF_OK && EGifPutImageDesc(g, 0, 0, w, h, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < h; y++) ok = EGifPutLine(g, const_cast<GifPixelType*>(&pixels[size_t(y) * w]), w) == GIF_OK;
  EGifCloseFile(g, &err);
  // giflib works from its own copy of the colour map, so the one made here is freed here.
  GifFreeMapObject(map);
  EXPECT_TRUE(ok);
  return out;
}

// Mixes short runs with changing values, wrapping at 256. Pixel (6, 2) is 6/3 + 2*5 + 12%7 = 2 +
// 10 + 5 = 17.
Bytes pattern(int w, int h) {
  Bytes p(size_t(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p[size_t(y) * w + x] = uint8_t((x / 3 + y * 5 + (x * y) % 7) & 0xFF);
  return p;
}

// Shared by take_line, which fills it, and the test, which reads it afterwards. The default for
// want is far beyond the height of any picture here, so such a sink never ends early.
struct Lines {
  Bytes pixels;
  int lines = 0;
  int want = 1 << 30;  // GIF_LINES_WHOLE after this many lines
};

int take_line(void* self, const uint8_t* pixels, int length) {
  Lines* l = static_cast<Lines*>(self);
  l->pixels.insert(l->pixels.end(), pixels, pixels + length);
  // The count includes the line just taken: with want at 10 the ninth call returns 0, meaning go
  // on, and the tenth returns GIF_LINES_WHOLE.
  return ++l->lines >= l->want ? GIF_LINES_WHOLE : 0;
}

// Reads the records up to the image data and decodes it.
int decode(const Bytes& file, Lines* lines, int* width, const uint8_t** stopped_at = nullptr,
           int largest_code_size = GIF_CODE_SIZE_CLASSIC) {
  // m is the read position behind src, so it has to outlive src; after decoding, m.p shows how far
  // the data was read.
  GIF_MEMORY m{file.data(), file.data() + file.size()};
  GIF_SOURCE src = gif_memory_source(&m);
  uint8_t header[GIF_HEADER_BYTES];
  // -100 is this helper's own result for records that are not as expected, apart from the decoder
  // results tested below.
  if (src.read(src.self, header, GIF_HEADER_BYTES) != GIF_HEADER_BYTES) return -100;
  GIF_SCREEN screen = gif_screen(header);
  uint8_t table[768];
  // The colours are read only to get past them; the tests compare pixel indices. 768 bytes hold
  // the largest table, 256 entries of 3.
  if (screen.global_table) src.read(src.self, table, screen.table_size * 3);
  if (src.getc(src.self) != ',') return -100;
  uint8_t desc[GIF_IMAGE_BYTES];
  src.read(src.self, desc, GIF_IMAGE_BYTES);
  GIF_IMAGE image = gif_image(desc);
  *width = image.width;
  // The decoder works in memory supplied by its caller, and the buffer's size depends on the
  // picture's width.
  std::vector<uint8_t> tables(gif_lzw_table_bytes()), buffer(gif_lzw_buffer_bytes(image.width));
  int r = gif_lzw_decode(src, image.width, tables.data(), buffer.data(), take_line, lines, nullptr,
                         largest_code_size);
  if (stopped_at) *stopped_at = m.p;
  return r;
}

TEST(GifDecoder, DecodesPicturesOfAnyWidthFromMemory) {
  const int sizes[][2] = {{1, 1}, {7, 5}, {320, 200}, {1000, 30}, {5000, 3}};
  for (auto& s : sizes) {
    const Bytes want = pattern(s[0], s[1]);
    Lines got;
    int width = 0;
    ASSERT_EQ(decode(giflib_picture(s[0], s[1], want), &got, &width), 0) << s[0] << "x" << s[1];
    EXPECT_EQ(width, s[0]);
    EXPECT_EQ(got.lines, s[1]);
    EXPECT_TRUE(got.pixels == want) << s[0] << "x" << s[1];
  }
}

TEST(GifDecoder, AWholePictureReadsThroughToTheEndCodeWithoutMoreLines) {
  const Bytes file = giflib_picture(64, 64, pattern(64, 64));
  Lines got;
  got.want = 10;
  int width = 0;
  const uint8_t* stopped = nullptr;
  EXPECT_EQ(decode(file, &got, &width, &stopped), 0);
  EXPECT_EQ(got.lines, 10);
  // The data was read up to its terminating sub-block: the trailer is next.
  ASSERT_NE(stopped, nullptr);
  // The sink was satisfied after 10 of 64 lines, yet reading went on through the remaining data,
  // so a caller can carry on with the next record.
  EXPECT_EQ(*stopped, ';');
}

TEST(GifDecoder, DataCutShortEndsWithMinusOneAndKeepsTheLinesBefore) {
  Bytes file = giflib_picture(200, 100, pattern(200, 100));
  // Half the file must still reach past the 13 header bytes and the colour table into the image
  // data; the two line-count checks below confirm that it does.
  file.resize(file.size() / 2);
  Lines got;
  int width = 0;
  EXPECT_EQ(decode(file, &got, &width), -1);
  EXPECT_GT(got.lines, 0);
  EXPECT_LT(got.lines, 100);
  const Bytes want = pattern(200, 100);
  EXPECT_TRUE(std::equal(got.pixels.begin(), got.pixels.end(), want.begin()));
}

// Initial code sizes past 9 are taken only when the caller allows them,
// up to 11 whatever it asks; the codes still stop growing at 12 bits.
TEST(GifDecoder, LargerInitialCodeSizesAreTheCallersChoice) {
  const int w = 150, h = 90;
  const Bytes want = pattern(w, h);
  const struct {
    int code_size, largest, result;
  } cases[] = {
      {2, GIF_CODE_SIZE_CLASSIC, 0},  {8, GIF_CODE_SIZE_CLASSIC, 0},   {9, GIF_CODE_SIZE_CLASSIC, 0},
      {10, GIF_CODE_SIZE_CLASSIC, -20}, {11, GIF_CODE_SIZE_CLASSIC, -20}, {10, GIF_CODE_SIZE_MOST, 0},
      {11, GIF_CODE_SIZE_MOST, 0},    {11, 15, 0},                     {12, 15, -20},
      {1, GIF_CODE_SIZE_MOST, -20},
  };
  for (const auto& c : cases) {
    // Code size 2 holds pixels 0 to 3 only, 1 none: those take the low bits.
    Bytes pixels = want;
    // For code size 2 the mask is (1 << 2) - 1 = 3, so a pixel of 17 becomes 1. Code size 1
    // borrows that mask just to have a picture to encode, as its decoding is refused with -20.
    // From 8 up a byte fits unchanged.
    if (c.code_size < 8)
      for (auto& p : pixels) p &= uint8_t((1 << (c.code_size > 1 ? c.code_size : 2)) - 1);
    Lines got;
    int width = 0;
    const Bytes file = gif_with_code_size(w, h, pixels, c.code_size);
    EXPECT_EQ(decode(file, &got, &width, nullptr, c.largest), c.result) << c.code_size << " up to " << c.largest;
    if (c.result == 0) {
      EXPECT_EQ(got.lines, h) << c.code_size;
      EXPECT_TRUE(got.pixels == pixels) << c.code_size;
    }
  }
}

TEST(GifDecoder, RecordsAreReadAsTheFormatLaysThemOut) {
  // Sizes are stored low byte first: 0x40, 0x01 is 0x0140 = 320. In 0x85 the top bit announces a
  // global table and the low three bits, 5, give 2 << 5 = 64 entries.
  const uint8_t header[13] = {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xC8, 0x00, 0x85, 7, 0};
  GIF_SCREEN s = gif_screen(header);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 200);
  EXPECT_TRUE(s.global_table);
  EXPECT_EQ(s.table_size, 64);
  EXPECT_EQ(s.background, 7);
  // The top is 4 + 1 * 256 = 260. 0x47 has bit 7 clear (no local table), bit 6 set (interlaced)
  // and 7 in its low bits: 2 << 7 = 256, reported even though there is no table.
  const uint8_t desc[9] = {3, 0, 4, 1, 10, 0, 20, 0, 0x47};
  GIF_IMAGE m = gif_image(desc);
  EXPECT_EQ(m.left, 3);
  EXPECT_EQ(m.top, 260);
  EXPECT_EQ(m.width, 10);
  EXPECT_EQ(m.height, 20);
  EXPECT_FALSE(m.local_table);
  EXPECT_TRUE(m.interlaced);
  EXPECT_EQ(m.table_size, 256);
  // The first byte is 13: disposal 3 sits from bit 2 up, and bit 0 marks transparency. The delay
  // is 10, low byte first.
  const uint8_t gce[4] = {(3 << 2) | 1, 10, 0, 42};
  GIF_CONTROL c{};
  ASSERT_TRUE(gif_control(gce, 4, &c));
  EXPECT_EQ(c.disposal, 3);
  EXPECT_TRUE(c.transparent);
  EXPECT_EQ(c.transparent_index, 42);
  EXPECT_EQ(c.delay, 10);
  EXPECT_FALSE(gif_control(gce, 3, &c));
}

TEST(GifDecoder, MemorySourceNeverReadsPastItsEnd) {
  const uint8_t bytes[3] = {1, 2, 3};
  // The end is set one byte before the array's own, so a read too far would put 3 into out[2],
  // which must stay 0.
  GIF_MEMORY m{bytes, bytes + 2};
  GIF_SOURCE src = gif_memory_source(&m);
  uint8_t out[8] = {};
  EXPECT_EQ(src.read(src.self, out, 8), 2);
  EXPECT_EQ(src.getc(src.self), -1);
  EXPECT_EQ(out[2], 0);
  // Sub-blocks: one of 1 byte, then one that claims 3 bytes of which none is there.
  m = GIF_MEMORY{bytes, bytes + 3};
  EXPECT_FALSE(gif_skip_sub_blocks(src));
  // A length of 2, two data bytes, then the 0 that ends the chain; the source must be left exactly
  // on the ';' after it.
  const uint8_t blocks[5] = {2, 9, 9, 0, ';'};
  m = GIF_MEMORY{blocks, blocks + 5};
  EXPECT_TRUE(gif_skip_sub_blocks(src));
  EXPECT_EQ(src.getc(src.self), ';');
}

}  // namespace
