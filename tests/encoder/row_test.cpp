// sbrc_line, one changed row at a time, against the literal rules of
// tests/encoder/reference.h. The two rows and the output are heap blocks of
// exactly their length, so reading past either row or writing one byte
// more than the rules do is an AddressSanitizer report.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "encoder/writefli.h"
#include "tests/encoder/reference.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::unique_ptr<uint8_t[]> exact(const Bytes& v) {
  std::unique_ptr<uint8_t[]> p(new uint8_t[v.size()]);
  std::copy(v.begin(), v.end(), p.get());
  return p;
}

// The row encoded both ways; the first difference is reported.
void expect_row(const Bytes& old_row, const Bytes& new_row, const std::string& what) {
  ASSERT_EQ(old_row.size(), new_row.size());
  const int n = int(new_row.size());
  Bytes want;
  ref::sbrc_line(old_row.data(), new_row.data(), want, n);
  const auto a = exact(old_row), b = exact(new_row);
  std::unique_ptr<uint8_t[]> out(new uint8_t[want.size()]);
  const uint8_t* end = sbrc_line(a.get(), b.get(), out.get(), n);
  ASSERT_EQ(end - out.get(), long(want.size())) << what;
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(out[i], want[i]) << what << ", byte " << i;
}

// Rows built from a pattern: for each position, '.' the old pixel kept,
// 'r' a run value (the same new pixel, which the old row also holds where
// the pattern says '='), 'x' a new pixel unlike its neighbours.
struct PatternCase {
  const char* name;
  std::string pattern;
};

void from_pattern(const std::string& pat, Bytes& old_row, Bytes& new_row) {
  old_row.assign(pat.size(), 0);
  new_row.assign(pat.size(), 0);
  for (size_t i = 0; i < pat.size(); ++i) {
    old_row[i] = uint8_t(40 + i % 7);  // no runs of its own
    switch (pat[i]) {
      case '.': new_row[i] = old_row[i]; break;
      case 'r': new_row[i] = 9; break;
      case '=': new_row[i] = old_row[i] = 9; break;
      default: new_row[i] = uint8_t(100 + i % 5); break;
    }
  }
}

std::string rep(char c, int n) { return std::string(size_t(n), c); }

TEST(SbrcLine, PatternsAtTheEdgesOfTheChanges) {
  const PatternCase cases[] = {
      {"one pixel at the start", "x" + rep('.', 319)},
      {"one pixel at the end", rep('.', 319) + "x"},
      {"the whole row", rep('x', 320)},
      {"a run into unchanged pixels of its value", rep('.', 100) + "xxrrrr" + rep('=', 6) + rep('.', 208)},
      {"a run of 4 whose last 2 are unchanged", rep('.', 100) + "xxrr==" + rep('.', 214)},
      {"a run of 4 whose last 3 are unchanged", rep('.', 100) + "xxr===" + rep('.', 214)},
      {"a run reaching the row end", rep('.', 310) + "xrrrrrr==="},
      {"a literal up to 3 before the end", rep('.', 300) + rep('x', 17) + "..."},
      {"a literal up to 2 before the end", rep('.', 300) + rep('x', 18) + ".."},
      {"islands of agreement in a literal", rep('.', 50) + "xx.xx..xx.x..x...xx" + rep('.', 251)},
      {"runs of 3 inside a literal", rep('.', 60) + "xrrrxrrrxrrrrx" + rep('.', 246)},
      {"changes across a 64-pixel boundary", rep('.', 60) + rep('x', 8) + rep('.', 252)},
      {"a change 60 pixels long", rep('.', 30) + rep('x', 60) + rep('.', 230)},
      {"a change 61 pixels long", rep('.', 30) + rep('x', 61) + rep('.', 229)},
      {"a run longer than 127", rep('.', 10) + rep('r', 200) + rep('.', 110)},
      {"a literal longer than 127", rep('.', 10) + rep('x', 200) + rep('.', 110)},
      {"a skip of 256", rep('.', 256) + "xx" + rep('.', 62)},
      {"a skip of 255 then 257", rep('.', 255) + "x" + rep('.', 257) + "x" + rep('.', 30)},
      {"a skip of 700", rep('.', 700) + "xrrrrx" + rep('.', 318)},
      {"four pixels left after a skip", rep('.', 316) + "x..x"},
      {"five pixels left after a skip", rep('.', 315) + "xrrrr"},
      {"a short row", "xrr="},
      {"one pixel", "x"},
      {"a row wider than any picture", rep('.', 1500) + rep('x', 40) + rep('.', 60)},
  };
  for (const auto& c : cases) {
    Bytes a, b;
    from_pattern(c.pattern, a, b);
    expect_row(a, b, c.name);
  }
}

// A new row made from the old one by a few edits of the kinds a frame
// brings: a flat fill, a sprite moved by a few pixels, scattered pixels.
Bytes edited(std::mt19937& rng, const Bytes& old_row, int alphabet) {
  Bytes b = old_row;
  const int n = int(b.size());
  std::uniform_int_distribution<int> pick(0, alphabet - 1);
  const int edits = 1 + int(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    const int at = int(rng() % unsigned(n));
    const int len = 1 + int(rng() % unsigned(std::min(n - at, 1 + int(rng() % 150))));
    switch (rng() % 4) {
      case 0:
        std::fill(b.begin() + at, b.begin() + at + len, uint8_t(pick(rng)));
        break;
      case 1: {  // moved: the old pixels shifted along the stretch
        const int by = 1 + int(rng() % 12);
        for (int i = at + len - 1; i >= at; --i) b[size_t(i)] = i - by >= 0 ? old_row[size_t(i - by)] : 0;
        break;
      }
      case 2:
        for (int i = at; i < at + len; ++i)
          if (rng() % 3 == 0) b[size_t(i)] = uint8_t(pick(rng));
        break;
      default:
        for (int i = at; i < at + len; ++i) b[size_t(i)] = uint8_t(pick(rng));
        break;
    }
  }
  return b;
}

TEST(SbrcLine, AgreesWithTheLiteralRulesOnEditedRows) {
  std::mt19937 rng(777);
  const int widths[] = {1, 3, 5, 8, 17, 63, 64, 65, 100, 129, 320, 320, 320, 511, 1024, 1100};
  for (int trial = 0; trial < 6000; ++trial) {
    const int n = widths[trial % std::size(widths)];
    const int alphabet = 2 + trial % 5;
    Bytes a(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)  // flat stretches with some texture
      a[size_t(i)] = i > 0 && rng() % 4 ? a[size_t(i - 1)] : uint8_t(rng() % unsigned(alphabet));
    const Bytes b = edited(rng, a, alphabet);
    expect_row(a, b, "trial " + std::to_string(trial) + ", width " + std::to_string(n));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
