// The line and stream deltas against a plain model of the format, on many
// made-up chunks: well-formed ones of every shape (empty lines, lines near
// the picture's end, long skips and counts), the same cut short anywhere,
// and random bytes. Whatever way the decoder takes for speed, its result
// and every pixel must be the model's, and nothing outside the chunk or
// the picture may be touched (the chunk and the picture are heap blocks of
// exactly their size, watched by the sanitizer build).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lib/fliread.h"
#include "tests/support/fli_bytes.h"

namespace {

struct Random {
  uint64_t state;
  unsigned below(unsigned n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return unsigned((state >> 33) % n);
  }
};

// One packet at `i`: false where the format's reader stops (data run out,
// or pixels that do not fit the picture).
bool model_packet(const Bytes& c, size_t* i, size_t* pos, Bytes& px) {
  if (c.size() - *i < 2) return false;
  *pos += c[*i];
  const int count = int8_t(c[*i + 1]);
  *i += 2;
  const size_t n = size_t(count < 0 ? -count : count), used = count < 0 ? 1 : n;
  if (c.size() - *i < used || *pos > px.size() || n > px.size() - *pos) return false;
  for (size_t k = 0; k < n; k++) px[*pos + k] = count < 0 ? c[*i] : c[*i + k];
  *i += used;
  *pos += n;
  return true;
}

int model_lc(const Bytes& c, Bytes& px) {
  if (c.size() < 4) return 0;
  size_t row = size_t(c[0] | c[1] << 8) * 320, i = 4;
  const unsigned lines = c[2] | c[3] << 8;
  for (unsigned y = 0; y < lines; y++, row += 320) {
    if (i >= c.size()) return 0;
    const unsigned packets = c[i++];
    size_t pos = row;
    for (unsigned k = 0; k < packets; k++)
      if (!model_packet(c, &i, &pos, px)) return 0;
  }
  return 1;
}

int model_sbsrsc(const Bytes& c, Bytes& px) {
  if (c.size() < 4) return 0;
  size_t pos = size_t(c[0] | c[1] << 8), i = 4;
  const unsigned packets = c[2] | c[3] << 8;
  for (unsigned k = 0; k < packets; k++)
    if (!model_packet(c, &i, &pos, px)) return 0;
  return 1;
}

// One packet: its skip, then a run of n copies of a random byte or n
// random literal bytes.
void push_packet(Bytes& b, unsigned skip, unsigned n, bool run, Random& r) {
  b.push_back(uint8_t(skip));
  if (run) {
    b.push_back(uint8_t(-int(n)));
    b.push_back(uint8_t(r.below(256)));
  } else {
    b.push_back(uint8_t(n));
    for (unsigned k = 0; k < n; k++) b.push_back(uint8_t(r.below(256)));
  }
}

// A packet of the kinds the encoder and damaged files give: mostly short,
// now and then the longest skip or count.
void add_packet(Bytes& b, Random& r) {
  const unsigned skip = r.below(4) == 0 ? r.below(256) : r.below(8);
  unsigned n = r.below(8) == 0 ? 1 + r.below(128) : 1 + r.below(4);
  if (r.below(16) == 0) n = r.below(2) ? 128 : 0;
  const bool run = n == 128 || (n > 0 && r.below(2));
  push_packet(b, skip, run || n < 128 ? n : 127, run, r);
}

Bytes made_lc(Random& r) {
  Bytes b;
  const unsigned first = r.below(3) == 0 ? 190 + r.below(12) : r.below(200);
  const unsigned lines = 1 + r.below(r.below(2) ? 12 : 200);
  add16(b, first), add16(b, lines);
  for (unsigned y = 0; y < lines; y++) {
    const unsigned packets = r.below(4) == 0 ? 0 : r.below(12);
    b.push_back(uint8_t(packets));
    for (unsigned k = 0; k < packets; k++) add_packet(b, r);
  }
  return b;
}

// A line delta that changes most of its lines, as a whole-picture change
// does: packets of 1 to 64 pixels, now and then longer, most without a
// skip; some lines run on past their row into the next ones.
Bytes made_dense_lc(Random& r) {
  Bytes b;
  const unsigned first = r.below(3) == 0 ? 150 + r.below(60) : r.below(20);
  const unsigned lines = 1 + r.below(200);
  add16(b, first), add16(b, lines);
  for (unsigned y = 0; y < lines; y++) {
    const size_t at = b.size();
    b.push_back(0);
    unsigned packets = 0, x = 0;
    const unsigned width = r.below(8) == 0 ? 320 + r.below(600) : 320;
    while (x < width && packets < 255) {
      const unsigned skip = r.below(6) == 0 ? r.below(r.below(4) == 0 ? 256 : 8) : 0;
      const unsigned n = r.below(10) == 0 ? 1 + r.below(128) : 1 + r.below(64);
      const bool run = n == 128 || r.below(2);
      push_packet(b, skip, n, run, r);
      x += skip + n;
      packets++;
    }
    b[at] = uint8_t(packets);
  }
  return b;
}

// A line delta of a few short packets a line, as line drawings give where
// few lines cross a row: under 16 bytes a line, which the decoder walks
// its other usual way.
Bytes made_sparse_lc(Random& r) {
  Bytes b;
  const unsigned first = r.below(3) == 0 ? 180 + r.below(20) : r.below(200);
  const unsigned lines = 1 + r.below(200);
  add16(b, first), add16(b, lines);
  for (unsigned y = 0; y < lines; y++) {
    const unsigned packets = r.below(3);
    b.push_back(uint8_t(packets));
    for (unsigned k = 0; k < packets; k++) {
      const unsigned n = 1 + r.below(3);
      const unsigned skip = r.below(r.below(8) == 0 ? 256 : 40);
      push_packet(b, skip, n, r.below(2) != 0, r);
    }
  }
  return b;
}

Bytes made_sbsrsc(Random& r) {
  Bytes b;
  const unsigned start = r.below(2) ? 64000 - r.below(2000) : r.below(65536);
  const unsigned packets = r.below(300);
  add16(b, start), add16(b, packets);
  for (unsigned k = 0; k < packets; k++) add_packet(b, r);
  return b;
}

// Well-formed, cut short at a random place, random bytes after the
// made-up chunk's first four, or well-formed with bytes past what its
// header says (which are not read).
Bytes variant(Bytes b, unsigned kind, Random& r) {
  if (kind == 1 && !b.empty()) b.resize(r.below(unsigned(b.size())));
  if (kind == 2)
    for (size_t i = 4; i < b.size(); i++) b[i] = uint8_t(r.below(256));
  if (kind == 3)
    for (unsigned i = r.below(400); i > 0; i--) b.push_back(uint8_t(r.below(256)));
  return b;
}

// The dense way of line deltas with 16-byte stores, as on processors
// without 32-byte ones.
int unlccomp_narrow(const uint8_t* payload, unsigned length, uint8_t* pixels) {
  const int wide = fli_wide_stores(0);
  const int ok = unlccomp(payload, length, pixels);
  fli_wide_stores(wide);
  return ok;
}

struct DeltaCase {
  const char* name;
  int (*decode)(const uint8_t*, unsigned, uint8_t*);
  int (*model)(const Bytes&, Bytes&);
  Bytes (*make)(Random&);
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const DeltaCase& c, std::ostream* os) { *os << c.name; }

class DeltaModel : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(DeltaModel, DecoderAgreesWithTheModel) {
  const DeltaCase& c = GetParam();
  Random r{7};
  for (int t = 0; t < 4000; t++) {
    const Bytes chunk = variant(c.make(r), unsigned(t % 4), r);
    Bytes want(64000), got(64000);
    for (size_t i = 0; i < want.size(); i++) want[i] = got[i] = uint8_t(i * 7);
    const int want_ok = c.model(chunk, want);
    const Bytes payload(chunk);  // exactly its size
    const int got_ok = c.decode(payload.data(), unsigned(payload.size()), got.data());
    ASSERT_EQ(got_ok, want_ok) << "chunk " << t;
    ASSERT_TRUE(got == want) << "chunk " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(Deltas, DeltaModel,
                         ::testing::Values(DeltaCase{"Line", unlccomp, model_lc, made_lc},
                                           DeltaCase{"DenseLine", unlccomp, model_lc, made_dense_lc},
                                           DeltaCase{"DenseLineNarrow", unlccomp_narrow, model_lc, made_dense_lc},
                                           DeltaCase{"SparseLine", unlccomp, model_lc, made_sparse_lc},
                                           DeltaCase{"Stream", unsbsrsccomp, model_sbsrsc, made_sbsrsc}),
                         [](const ::testing::TestParamInfo<DeltaCase>& i) { return std::string(i.param.name); });

}  // namespace
