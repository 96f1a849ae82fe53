// The scanning primitives: the documented cases, then every result checked
// against the literal byte-by-byte rules on many small buffers that are
// allocated to their exact length, so a read past the n-th element is an
// AddressSanitizer report.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "encoder/comp.h"
#include "tests/encoder/reference.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Two buffers of equal length from a pattern: 'd' marks a position where
// they differ, '=' one where they agree.
struct Pair {
  Bytes a, b;
};
Pair pair_of(const std::string& pattern) {
  Pair p;
  for (char c : pattern) {
    p.a.push_back(7);
    p.b.push_back(c == 'd' ? 9 : 7);
  }
  return p;
}

TEST(Bsame, DocumentedCases) {
  const Bytes aaab = bytes("AAAB");
  EXPECT_EQ(bsame(aaab.data(), 4), 3);
  EXPECT_EQ(bsame(aaab.data(), 2), 2);
  EXPECT_EQ(bsame(aaab.data(), 0), 0);
  const Bytes long_run(300, 5);
  EXPECT_EQ(bsame(long_run.data(), 300), 300);
  EXPECT_EQ(bsame(long_run.data(), 127), 127);
}

TEST(Compare, DocumentedCases) {
  const Bytes x(10, 1), y(10, 2);
  EXPECT_EQ(bcompare(x.data(), x.data(), 10), 10);
  EXPECT_EQ(bcontrast(x.data(), y.data(), 10), 10);
  EXPECT_EQ(bcontrast(x.data(), y.data(), 0), 0);
  Bytes row1(320, 3), row2(320, 3);
  row2[319] = 4;
  EXPECT_EQ(fcompare(row1.data(), row2.data(), 160), 159);
  EXPECT_EQ(bcompare(row1.data(), row2.data(), 320), 319);
}

struct TnskipCase {
  const char* pattern;
  int mustmatch;
  int expected;
};

TEST(Tnskip, DocumentedCases) {
  const TnskipCase cases[] = {
      {"==========", 3, 0},  {"==========", 4, 0}, {"dd===d====", 4, 6},
      {"ddddddd=d=", 4, 10}, {"dddddddd==", 4, 8}, {"ddd===", 4, 3},
      {"ddd=", 4, 3},        {"dd=d", 4, 4},       {"", 4, 0},
      {"d", 3, 1},           {"d=d==d===", 3, 6},
  };
  for (const auto& c : cases) {
    const Pair p = pair_of(c.pattern);
    EXPECT_EQ(tnskip(p.a.data(), p.b.data(), int(p.a.size()), c.mustmatch), c.expected)
        << c.pattern << " mustmatch " << c.mustmatch;
  }
}

struct TnsameCase {
  const char* bytes;
  int mustmatch;
  int expected;
};

TEST(Tnsame, DocumentedCases) {
  const TnsameCase cases[] = {
      {"AABCCCCD", 4, 3}, {"XCCCC", 4, 1}, {"ABCDEFG", 4, 7}, {"AAA", 4, 3},
      {"", 4, 0},         {"ABBB", 3, 1},  {"ABCCCDEEEEEEEEEEEEE", 4, 6},
      // A run of 4 that ends exactly at the n-th byte counts.
      {"ABCDEFGHIJKLMNOPPPP", 4, 15}, {"ABCDEFGHIJKLMNOPPP", 4, 18},
  };
  for (const auto& c : cases) {
    const Bytes b = bytes(c.bytes);
    EXPECT_EQ(tnsame(b.data(), int(b.size()), c.mustmatch), c.expected) << c.bytes;
  }
}

// A heap block of exactly the given bytes (ASan guards both ends).
std::unique_ptr<uint8_t[]> exact(const Bytes& v) {
  std::unique_ptr<uint8_t[]> p(new uint8_t[v.size()]);
  std::copy(v.begin(), v.end(), p.get());
  return p;
}

// Buffers from a small alphabet, with long stretches of runs and of
// agreement, so that every branch of every scan is taken.
Bytes random_bytes(std::mt19937& rng, size_t n, int alphabet, const Bytes* like = nullptr) {
  Bytes v(n);
  std::uniform_int_distribution<int> pick(0, alphabet - 1), coin(0, 3);
  for (size_t i = 0; i < n; ++i) {
    if (like && coin(rng) != 0)
      v[i] = (*like)[i];
    else if (i > 0 && coin(rng) == 0)
      v[i] = v[i - 1];
    else
      v[i] = uint8_t(pick(rng));
  }
  return v;
}

TEST(Scans, MatchTheByteByByteRulesWithoutReadingPastN) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 4000; ++trial) {
    const size_t n = size_t(trial % 70);
    const int alphabet = 1 + trial % 3;
    const Bytes va = random_bytes(rng, n, alphabet);
    const Bytes vb = random_bytes(rng, n, alphabet, &va);
    const auto a = exact(va), b = exact(vb);
    const int in = int(n);
    SCOPED_TRACE("trial " + std::to_string(trial));
    ASSERT_EQ(bsame(b.get(), in), ref::bsame(b.get(), in));
    ASSERT_EQ(bcompare(a.get(), b.get(), in), ref::bcompare(a.get(), b.get(), in));
    ASSERT_EQ(bcontrast(a.get(), b.get(), in), ref::bcontrast(a.get(), b.get(), in));
    ASSERT_EQ(fsame(b.get(), in / 2), ref::fsame(b.get(), in / 2));
    ASSERT_EQ(fcompare(a.get(), b.get(), in / 2), ref::fcompare(a.get(), b.get(), in / 2));
    ASSERT_EQ(fcontrast(a.get(), b.get(), in / 2), ref::fcontrast(a.get(), b.get(), in / 2));
    for (int mm = 1; mm <= 10; ++mm) {
      ASSERT_EQ(tnskip(a.get(), b.get(), in, mm), ref::tnskip(a.get(), b.get(), in, mm)) << mm;
      ASSERT_EQ(tnsame(b.get(), in, mm), ref::tnsame(b.get(), in, mm)) << mm;
    }
  }
}

TEST(Scans, WordFormsDifferInEitherByteOfAWord) {
  // Words differing only in their high byte, and only in their low byte.
  const Bytes a = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
  const Bytes hi = {1, 2, 1, 2, 1, 2, 1, 2, 1, 9, 1, 2};
  const Bytes lo = {9, 2, 9, 2, 9, 2, 9, 2, 9, 2, 1, 2};
  EXPECT_EQ(fcompare(a.data(), hi.data(), 6), 4);
  EXPECT_EQ(fcontrast(a.data(), lo.data(), 6), 5);
  EXPECT_EQ(fsame(hi.data(), 6), 4);
  EXPECT_EQ(fsame(a.data(), 6), 6);
}

}  // namespace
