// The short-run copies and fills, and the chunk decoders built on them, at
// every length a packet can have and at every alignment, against plain
// byte-by-byte references. Bytes next to a run must stay as they were.
#include <gtest/gtest.h>

#include <string>

#include "lib/fliread.h"
#include "lib/runs.h"
#include "tests/support/fli_bytes.h"

namespace {

const uint8_t GUARD = 0xA5;

Bytes pattern(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; i++) b[i] = uint8_t((i * 37 + seed * 11 + 1) % 251);
  return b;
}

// ---------------------------------------------------------------- primitives

enum Kind { COPY, FILL, FILL_WORDS, PUT_LITERAL, PUT_RUN };

struct PrimitiveCase {
  Kind kind;
  const char* name;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }

class Primitive : public ::testing::TestWithParam<PrimitiveCase> {};

// Lengths 0 to 300 (past the point where the library takes over), each at
// destination and source offsets 0 to 31, inside guard bytes.
TEST_P(Primitive, WritesExactlyTheRunAtEveryLengthAndAlignment) {
  const Kind kind = GetParam().kind;
  const Bytes src = pattern(400, 3);
  for (size_t n = 0; n <= 300; n++) {
    for (size_t at = 0; at < 32; at++) {
      Bytes dest(at + n + 64, GUARD);
      Bytes want = dest;
      const size_t from = (at * 7) % 32;
      switch (kind) {
        case COPY:
          run_copy(dest.data() + at, src.data() + from, n);
          for (size_t i = 0; i < n; i++) want[at + i] = src[from + i];
          break;
        case FILL:
          run_fill(dest.data() + at, uint8_t(n + at), n);
          for (size_t i = 0; i < n; i++) want[at + i] = uint8_t(n + at);
          break;
        case PUT_LITERAL:
          run_put(dest.data() + at, src.data() + from, n, false);
          for (size_t i = 0; i < n; i++) want[at + i] = src[from + i];
          break;
        case PUT_RUN:
          run_put(dest.data() + at, src.data() + from, n, true);
          for (size_t i = 0; i < n; i++) want[at + i] = src[from];
          break;
        case FILL_WORDS: {
          const size_t words = n / 2;
          const uint8_t lo = uint8_t(n), hi = uint8_t(~at);
          run_fill_words(dest.data() + at, lo, hi, words);
          for (size_t i = 0; i < words; i++) want[at + 2 * i] = lo, want[at + 2 * i + 1] = hi;
          break;
        }
      }
      ASSERT_EQ(dest, want) << "length " << n << " at offset " << at;
    }
  }
}

// Source and destination of exactly the run's length on the heap: a read or
// write one byte outside either is caught by the sanitizer build.
TEST_P(Primitive, StaysInsideBuffersOfExactlyTheRunsLength) {
  const Kind kind = GetParam().kind;
  for (size_t n = 1; n <= 300; n++) {
    const Bytes src = pattern(n, unsigned(n));
    Bytes dest(n, GUARD);
    switch (kind) {
      case COPY:
        run_copy(dest.data(), src.data(), n);
        EXPECT_EQ(dest, src) << "length " << n;
        break;
      case FILL:
        run_fill(dest.data(), 9, n);
        EXPECT_EQ(dest, Bytes(n, 9)) << "length " << n;
        break;
      case PUT_LITERAL:
        run_put(dest.data(), src.data(), n, false);
        EXPECT_EQ(dest, src) << "length " << n;
        break;
      case PUT_RUN:
        run_put(dest.data(), src.data(), n, true);
        EXPECT_EQ(dest, Bytes(n, src[0])) << "length " << n;
        break;
      case FILL_WORDS:
        if (n % 2) break;
        run_fill_words(dest.data(), 1, 2, n / 2);
        for (size_t i = 0; i < n; i++) ASSERT_EQ(dest[i], i % 2 ? 2 : 1) << "length " << n;
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, Primitive,
                         ::testing::Values(PrimitiveCase{COPY, "Copy"}, PrimitiveCase{FILL, "Fill"},
                                           PrimitiveCase{FILL_WORDS, "FillWords"},
                                           PrimitiveCase{PUT_LITERAL, "PacketLiteral"},
                                           PrimitiveCase{PUT_RUN, "PacketRun"}),
                         [](const ::testing::TestParamInfo<PrimitiveCase>& i) {
                           return std::string(i.param.name);
                         });

// ---------------------------------------------------------------- decoders

// One packet of each kind the chunks have, by its length in pixels.
enum Packet { LC_LITERAL, LC_RUN, BRUN_RUN, BRUN_LITERAL, SBSRSC_LITERAL, SBSRSC_RUN, WRUN_FILL, WRUN_LITERAL };

struct PacketCase {
  Packet packet;
  const char* name;
  int min, max;  // the lengths the format allows (words for WRUN)
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const PacketCase& c, std::ostream* os) { *os << c.name; }

// What the packet must do, byte by byte: the run's pixels from `at` on.
Bytes reference(const PacketCase& c, int n, size_t at, const Bytes& data) {
  Bytes want(64000, GUARD);
  switch (c.packet) {
    case LC_RUN:
    case SBSRSC_RUN:
    case BRUN_RUN:
      for (int i = 0; i < n; i++) want[at + size_t(i)] = data[0];
      break;
    case WRUN_FILL:
      for (int i = 0; i < n; i++) want[at + 2 * size_t(i)] = data[0], want[at + 2 * size_t(i) + 1] = data[1];
      break;
    case WRUN_LITERAL:
      for (int i = 0; i < 2 * n; i++) want[at + size_t(i)] = data[size_t(i)];
      break;
    default:
      for (int i = 0; i < n; i++) want[at + size_t(i)] = data[size_t(i)];
      break;
  }
  return want;
}

// Packets that change nothing (no skip, no pixels), 2 bytes each: after
// the packet under test they leave the decoder more than a whole packet's
// bytes to go, the case the line and stream deltas take a faster way for.
const int PADDING_PACKETS = 80;

// The chunk that writes the packet at pixel `at` (within row 0, or from the
// stream's start), in a payload of exactly its own length; `padded` adds
// packets that change nothing after it (a line of them for the line delta).
Bytes packet_payload(const PacketCase& c, int n, size_t at, const Bytes& data, bool padded = false) {
  Bytes p;
  const bool line = c.packet == LC_LITERAL || c.packet == LC_RUN;
  const bool stream = c.packet == SBSRSC_LITERAL || c.packet == SBSRSC_RUN;
  if (padded && (line || stream)) {
    p = packet_payload(c, n, at, data);
    p[2] = uint8_t(line ? 2 : 1 + PADDING_PACKETS);  // lines, or packets
    if (line) p.push_back(uint8_t(PADDING_PACKETS));
    for (int i = 0; i < PADDING_PACKETS; i++) add(p, {0, 0});
    return p;
  }
  auto literal = [&](int count) { p.insert(p.end(), data.begin(), data.begin() + count); };
  switch (c.packet) {
    case LC_LITERAL:
    case LC_RUN:
      add16(p, 0), add16(p, 1);
      add(p, {2, 0, 0});  // two packets: an empty one, then the run after a skip
      p.push_back(uint8_t(at));
      if (c.packet == LC_LITERAL) p.push_back(uint8_t(n)), literal(n);
      else p.push_back(uint8_t(-n)), p.push_back(data[0]);
      break;
    case SBSRSC_LITERAL:
    case SBSRSC_RUN:
      add16(p, unsigned(at)), add16(p, 1);
      p.push_back(0);
      if (c.packet == SBSRSC_LITERAL) p.push_back(uint8_t(n)), literal(n);
      else p.push_back(uint8_t(-n)), p.push_back(data[0]);
      break;
    case BRUN_RUN:
    case BRUN_LITERAL: {
      // Row 0: the guard colour up to `at`, the packet, the guard colour to
      // the row's end; the other rows keep their guard bytes through runs.
      Bytes row;
      int packets = 0;
      auto guard = [&](int count) {
        for (; count > 0; count -= 127, packets++) row.push_back(uint8_t(count > 127 ? 127 : count)), row.push_back(GUARD);
      };
      guard(int(at));
      if (c.packet == BRUN_RUN) row.push_back(uint8_t(n)), row.push_back(data[0]);
      else row.push_back(uint8_t(-n)), row.insert(row.end(), data.begin(), data.begin() + n);
      packets++;
      guard(320 - int(at) - n);
      p.push_back(uint8_t(packets));
      add(p, row);
      for (int y = 1; y < 200; y++) add(p, {3, 127, GUARD, 127, GUARD, 66, GUARD});
      break;
    }
    case WRUN_FILL:
    case WRUN_LITERAL:
      // Words start at even pixels: the guard words up to `at` as literals.
      add16(p, at ? 2 : 1);
      if (at) add16(p, unsigned(-int(at / 2)) & 0xFFFF), add(p, Bytes(at, GUARD));
      if (c.packet == WRUN_FILL) add16(p, unsigned(n)), p.push_back(data[0]), p.push_back(data[1]);
      else add16(p, unsigned(-n) & 0xFFFF), literal(2 * n);
      break;
  }
  return p;
}

// The payload is copied into a heap block of exactly its length, so that a
// read one byte past it is caught by the sanitizer build.
int decode(const PacketCase& c, const Bytes& bytes, uint8_t* pixels) {
  const Bytes payload(bytes.begin(), bytes.end());
  switch (c.packet) {
    case LC_LITERAL:
    case LC_RUN:
      return unlccomp(payload.data(), unsigned(payload.size()), pixels);
    case SBSRSC_LITERAL:
    case SBSRSC_RUN:
      return unsbsrsccomp(payload.data(), unsigned(payload.size()), pixels);
    case BRUN_RUN:
    case BRUN_LITERAL:
      return unbrun(payload.data(), unsigned(payload.size()), pixels, 200);
    default:
      return unrun(payload.data(), unsigned(payload.size()), pixels);
  }
}

class PacketLengths : public ::testing::TestWithParam<PacketCase> {};

TEST_P(PacketLengths, EveryLengthAtEveryAlignmentMatchesTheReference) {
  const PacketCase& c = GetParam();
  const Bytes data = pattern(640, 5);  // enough for the longest word literal
  for (bool padded : {false, true})
    for (int n = c.min; n <= c.max; n++) {
      for (size_t at = 0; at < 32; at += (c.packet == WRUN_FILL || c.packet == WRUN_LITERAL) ? 2 : 1) {
        Bytes pixels(64000, GUARD);
        const Bytes payload = packet_payload(c, n, at, data, padded);
        ASSERT_EQ(decode(c, payload, pixels.data()), 1) << "length " << n << " at " << at << " padded " << padded;
        ASSERT_TRUE(pixels == reference(c, n, at, data)) << "length " << n << " at " << at << " padded " << padded;
      }
    }
}

// Stream packets of the longest skip and count from every start near the
// picture's end, with packets that change nothing after them: whichever
// way the decoder takes, the pixels are the reference's, a packet ending on
// the last pixel is kept and one reaching past it is refused untouched.
TEST(PacketNearTheEnd, LongestPacketsFromEveryStartNearTheEnd) {
  const Bytes data = pattern(256, 3);
  for (bool run : {false, true}) {
    const int n = run ? 128 : 127;
    for (size_t start = 64000 - 255 - 128 - 40; start <= 64000 - 255 - size_t(n) + 1; start++) {
      Bytes payload;
      add16(payload, unsigned(start)), add16(payload, 1 + PADDING_PACKETS);
      payload.push_back(255);
      if (run) payload.push_back(uint8_t(-n)), payload.push_back(data[0]);
      else payload.push_back(uint8_t(n)), add(payload, Bytes(data.begin(), data.begin() + n));
      for (int i = 0; i < PADDING_PACKETS; i++) add(payload, {0, 0});
      Bytes pixels(64000, GUARD);
      const int ok = unsbsrsccomp(Bytes(payload).data(), unsigned(payload.size()), pixels.data());
      const size_t at = start + 255;
      if (at + size_t(n) <= 64000) {
        ASSERT_EQ(ok, 1) << "start " << start << " run " << run;
        Bytes want(64000, GUARD);
        for (int i = 0; i < n; i++) want[at + size_t(i)] = run ? data[0] : data[size_t(i)];
        ASSERT_TRUE(pixels == want) << "start " << start << " run " << run;
      } else {
        ASSERT_EQ(ok, 0) << "start " << start << " run " << run;
        ASSERT_TRUE(pixels == Bytes(64000, GUARD)) << "start " << start << " run " << run;
      }
    }
  }
}

// The line and stream packets ending on the last pixel of the picture: the
// fast paths must not reach past it, and one pixel more is refused.
class PacketAtTheEnd : public PacketLengths {};

TEST_P(PacketAtTheEnd, RunsEndingOnTheLastPixelStayInside) {
  const PacketCase& c = GetParam();
  const Bytes data = pattern(512, 9);
  for (int n = c.min; n <= c.max; n++) {
    const size_t bytes = (c.packet == WRUN_FILL || c.packet == WRUN_LITERAL) ? 2 * size_t(n) : size_t(n);
    if (bytes == 0) continue;
    Bytes payload;
    size_t last_skip = 0;
    switch (c.packet) {
      case LC_LITERAL:
      case LC_RUN:
        // Row 199, skipped up to the run's start (an empty packet first when
        // the skip is above 255); `last_skip` is where the run's skip is.
        add16(payload, 199), add16(payload, 1);
        if (320 - bytes >= 255) add(payload, {2, 255, 0});
        else payload.push_back(1);
        last_skip = payload.size();
        payload.push_back(uint8_t(320 - bytes >= 255 ? 320 - 255 - bytes : 320 - bytes));
        if (c.packet == LC_LITERAL) payload.push_back(uint8_t(n)), add(payload, Bytes(data.begin(), data.begin() + n));
        else payload.push_back(uint8_t(-n)), payload.push_back(data[0]);
        break;
      case SBSRSC_LITERAL:
      case SBSRSC_RUN:
        add16(payload, unsigned(64000 - bytes)), add16(payload, 1);
        payload.push_back(0);
        if (c.packet == SBSRSC_LITERAL) payload.push_back(uint8_t(n)), add(payload, Bytes(data.begin(), data.begin() + n));
        else payload.push_back(uint8_t(-n)), payload.push_back(data[0]);
        break;
      default:
        FAIL() << "no such case";
    }
    // An exact 64000-byte heap buffer: the sanitizer watches its end.
    Bytes pixels(64000, GUARD);
    ASSERT_EQ(decode(c, payload, pixels.data()), 1) << "length " << n;
    ASSERT_TRUE(pixels == reference(c, n, 64000 - bytes, data)) << "length " << n;
    // One pixel more does not fit: the packet is refused and nothing written.
    Bytes longer = payload;
    if (c.packet == LC_LITERAL || c.packet == LC_RUN) longer[last_skip]++;
    else longer[0] = uint8_t(64001 - bytes), longer[1] = uint8_t((64001 - bytes) >> 8);  // the start
    Bytes untouched(64000, GUARD);
    EXPECT_EQ(decode(c, longer, untouched.data()), 0) << "length " << n;
    EXPECT_TRUE(untouched == Bytes(64000, GUARD)) << "length " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Packets, PacketLengths,
    ::testing::Values(PacketCase{LC_LITERAL, "LineLiteral", 0, 127}, PacketCase{LC_RUN, "LineRun", 1, 128},
                      PacketCase{BRUN_RUN, "ByteRunRun", 0, 127}, PacketCase{BRUN_LITERAL, "ByteRunLiteral", 1, 128},
                      PacketCase{SBSRSC_LITERAL, "StreamLiteral", 0, 127},
                      PacketCase{SBSRSC_RUN, "StreamRun", 1, 128}, PacketCase{WRUN_FILL, "WordRunFill", 0, 300},
                      PacketCase{WRUN_LITERAL, "WordRunLiteral", 1, 300}),
    [](const ::testing::TestParamInfo<PacketCase>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Packets, PacketAtTheEnd,
    ::testing::Values(PacketCase{LC_LITERAL, "LineLiteral", 0, 127}, PacketCase{LC_RUN, "LineRun", 1, 128},
                      PacketCase{SBSRSC_LITERAL, "StreamLiteral", 0, 127},
                      PacketCase{SBSRSC_RUN, "StreamRun", 1, 128}),
    [](const ::testing::TestParamInfo<PacketCase>& i) { return std::string(i.param.name); });

}  // namespace
