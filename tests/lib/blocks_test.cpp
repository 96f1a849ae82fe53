// Block operations, address operations and FLI record byte order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/fli.h"
#include "lib/peekpoke.h"
#include "lib/ptrseg.h"

// 769 bytes are 384 whole words and one byte over. The copy works in words, so bytes 0 to 767
// become 7 and byte 768 keeps its 1.
TEST(Blocks, CopyStructureLeavesOddLastByte) {
  std::vector<uint8_t> src(769, 7), dst(769, 1);
  copy_structure(src.data(), dst.data(), 769);
  EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.begin() + 768), std::vector<uint8_t>(768, 7));
  EXPECT_EQ(dst[768], 1);
}

// The copy must run upwards one byte at a time: each byte stored is the next one read, so the 9
// spreads through the buffer. A memmove would give 9, 9, 1, 2 and so on.
TEST(Blocks, OverlappingForwardCopyRepeatsFirstByte) {
  uint8_t buf[10] = {9, 1, 2, 3, 4, 5, 6, 7, 8, 0};
  copy_bytes(buf, buf + 1, 9);
  for (int i = 0; i < 10; i++) EXPECT_EQ(buf[i], 9) << i;
}

TEST(Blocks, OverlappingWordCopyMovesWholeWords) {
  // One byte up: each word is read before it is stored, so a byte copy's
  // smear of the first byte does not happen.
  uint8_t buf[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The count is in words, so 8 bytes move. The pair 1,2 goes to offsets 1 and 2; the next read,
  // at offset 2, finds 2,4 and puts it at 3 and 4; then 4,6 and 6,8 follow.
  copy_words(buf, buf + 1, 4);
  const uint8_t want[9] = {1, 1, 2, 2, 4, 4, 6, 6, 8};
  EXPECT_EQ(0, std::memcmp(buf, want, 9));
}

// The first bytes are checked because a loop that tested its count only after one pass would
// change them.
TEST(Blocks, CountZeroDoesNothing) {
  uint8_t a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  copy_bytes(a, b, 0);
  copy_words(a, b, 0);
  zero_bytes(b, 0);
  stuff_words(0, b, 0);
  exchange_words(a, b, 0);
  EXPECT_EQ(b[0], 5);
  EXPECT_EQ(a[0], 1);
}

TEST(Blocks, StuffAndExchangeWords) {
  uint8_t a[6] = {}, b[6] = {1, 2, 3, 4, 5, 6};
  // Three words, each stored low byte first: 0x1234 becomes 34 12.
  stuff_words(0x1234, a, 3);
  const uint8_t want[6] = {0x34, 0x12, 0x34, 0x12, 0x34, 0x12};
  EXPECT_EQ(0, std::memcmp(a, want, 6));
  // Two words are four bytes, so the last two bytes of each buffer stay put.
  exchange_words(a, b, 2);
  const uint8_t wa[6] = {1, 2, 3, 4, 0x34, 0x12}, wb[6] = {0x34, 0x12, 0x34, 0x12, 5, 6};
  EXPECT_EQ(0, std::memcmp(a, wa, 6));
  EXPECT_EQ(0, std::memcmp(b, wb, 6));
}

TEST(Addresses, EnormMovesOddUp) {
  // The alignment makes buf + 5 an odd address for certain; without it the expected rounding could
  // flip.
  alignas(2) uint8_t buf[16];
  EXPECT_EQ(enorm_pointer(buf + 5), buf + 6);
  EXPECT_EQ(enorm_pointer(buf + 6), buf + 6);
  EXPECT_EQ(pt_to_long(buf + 9) - pt_to_long(buf), 9);
  // The low half comes first in make_long; ptr_offset and ptr_seg take the low and high 16 bits
  // back out.
  EXPECT_EQ(make_long(0x5678, 0x1234), 0x12345678u);
  EXPECT_EQ(ptr_offset(0x12345678u), 0x5678);
  EXPECT_EQ(ptr_seg(0x12345678u), 0x1234);
}

TEST(FliRecords, HeaderIsLittleEndianWhateverTheHost) {
  FLI_HEAD h = {};
  h.size = 0x01020304;
  h.magic = FLI_MAGIC;
  h.frames = 3;
  h.width = 320;
  h.height = 200;
  h.depth = 8;
  h.speed = 5;
  uint8_t b[128];
  fli_head_to_bytes(&h, b);
  // Width 320 is 0x140, stored as 40 01. The two zeros before the speed are bytes 14 and 15, so
  // speed sits at offset 16.
  const uint8_t want[18] = {4, 3, 2, 1, 0x11, 0xAF, 3, 0, 0x40, 1, 200, 0, 8, 0, 0, 0, 5, 0};
  EXPECT_EQ(0, std::memcmp(b, want, 18));
  FLI_HEAD back;
  fli_head_from_bytes(b, &back);
  EXPECT_EQ(back.size, h.size);
  EXPECT_EQ(back.speed, 5);
  EXPECT_EQ(back.magic, FLI_MAGIC);

  // A negative count shows that the sign survives: -2 is stored as FE FF and must come back as -2,
  // not 65534.
  FLI_FRAME f = {16, FLI_FRAME_MAGIC, -2, {}};
  uint8_t fb[16];
  fli_frame_to_bytes(&f, fb);
  EXPECT_EQ(fb[4], 0xFA);
  EXPECT_EQ(fb[5], 0xF1);
  EXPECT_EQ(fb[6], 0xFE);
  EXPECT_EQ(fb[7], 0xFF);
  FLI_FRAME fr;
  fli_frame_from_bytes(fb, &fr);
  EXPECT_EQ(fr.chunks, -2);
}
