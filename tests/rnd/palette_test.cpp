// The animation palette: merging, look-up and the reduction to 256 colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "celbuild/celbuild.h"
#include "celbuild/ecpack.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Palette : public testing::Test {
 protected:
  void SetUp() override {
    tmap = 256;
    table.ct = static_cast<uint8_t*>(alloc(768));
    std::memcpy(table.ct, zvcmap, 768);
    table.nshades = 0;
  }
  void TearDown() override {
    alloc_free(table.ct);
    table.ct = nullptr;
    tmap = 256;
  }
  void add(Bytes& rgb) {
    MAP m{int(rgb.size() / 3), rgb.data()};
    newcolor(0, &m, 1);
  }
  int look(Bytes rgb) {
    MAP m{1, rgb.data()};
    return newcolor(0, &m, 0);
  }
};

// n distinct colours, spread over the cube.
Bytes distinct(int n, int salt = 0) {
  Bytes b;
  for (int i = 0; i < n; i++) {
    int v = i * 2654435761u % 262144u;  // a permutation of the 64^3 colours
    v = (v + salt) % 262144;
    b.push_back(uint8_t(v & 63));
    b.push_back(uint8_t((v >> 6) & 63));
    b.push_back(uint8_t(v >> 12));
  }
  return b;
}

TEST(Zvcmap, GreyRampAndSingleColours) {
  for (int i = 0; i < 32; i++) {
    int level = i < 16 ? 2 * i : 33 + 2 * (i - 16);
    for (int c = 0; c < 3; c++) ASSERT_EQ(zvcmap[3 * i + c], level) << i;
  }
  struct E {
    int index, r, g, b;
  } spots[] = {{32, 63, 51, 51},  {93, 63, 3, 3},    {131, 3, 51, 3},   {241, 39, 27, 39},
               {242, 3, 3, 3},    {247, 63, 63, 63}, {248, 63, 22, 3},  {249, 39, 7, 5},
               {250, 36, 36, 63}, {251, 0, 0, 0},    {254, 52, 52, 52}, {255, 63, 0, 0}};
  for (const E& e : spots) {
    EXPECT_EQ(zvcmap[3 * e.index], e.r) << e.index;
    EXPECT_EQ(zvcmap[3 * e.index + 1], e.g) << e.index;
    EXPECT_EQ(zvcmap[3 * e.index + 2], e.b) << e.index;
  }
  for (int i = 0; i < 768; i++) ASSERT_LE(zvcmap[i], 63);
}

TEST(ColourDistance, SumOfSquaresAndFirstOfEqualsWins) {
  const uint8_t black[3] = {0, 0, 0}, white[3] = {63, 63, 63};
  EXPECT_EQ(color_dif(black, white), 11907);
  const uint8_t a[3] = {10, 20, 30}, b[3] = {13, 16, 30};
  EXPECT_EQ(color_dif(a, b), 25);
  const uint8_t map[] = {63, 63, 63, 5, 5, 5, 15, 15, 15, 5, 5, 5};
  const uint8_t q[3] = {10, 10, 10};
  EXPECT_EQ(closestc(q, map, 4), 1);  // 1 and 2 are equally near: the first
  EXPECT_EQ(closestc(white, map, 1), 0);
  EXPECT_EQ(closestc(q, map, 1), 0);  // a lone entry always wins
}

TEST_F(Palette, TwoMapsOfTheSameTwentyColoursGiveTwentyEntries) {
  Bytes first = distinct(20);
  Bytes again = first;
  std::reverse(again.begin(), again.end());  // the same colours in another order...
  for (size_t i = 0; i < again.size(); i += 3) std::swap(again[i], again[i + 2]);
  add(first);
  add(again);
  add(first);
  ASSERT_EQ(table.nshades, 20);
  EXPECT_EQ(0, std::memcmp(table.ct, first.data(), 60));
  EXPECT_EQ(0, std::memcmp(table.ct + 60, zvcmap + 60, 768 - 60));
  for (int i = 0; i < 20; i++)
    EXPECT_EQ(look(Bytes(first.begin() + 3 * i, first.begin() + 3 * i + 3)), i);
}

TEST_F(Palette, DuplicatesWithinAMapAreKeptOnceInOrderOfFirstAppearance) {
  Bytes m = {9, 9, 9, 1, 2, 3, 9, 9, 9, 4, 5, 6, 1, 2, 3};
  add(m);
  ASSERT_EQ(table.nshades, 3);
  const uint8_t want[9] = {9, 9, 9, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(0, std::memcmp(table.ct, want, 9));
}

TEST_F(Palette, MergingBeyondTheBlockGrowsItAndKeepsEverything) {
  Bytes many = distinct(600);
  add(many);
  ASSERT_EQ(table.nshades, 600);
  EXPECT_EQ(tmap, 768);  // grown when the 256th and the 512th arrived
  EXPECT_EQ(0, std::memcmp(table.ct, many.data(), many.size()));
}

TEST_F(Palette, LookUpGivesTheFirstExactEntryElseTheNearestOfAll256) {
  Bytes m = {40, 0, 0, 0, 40, 0};
  add(m);
  EXPECT_EQ(look({0, 40, 0}), 1);
  // zvcmap's entry 2 (4, 4, 4) and beyond stand behind the two colours.
  EXPECT_EQ(look({4, 4, 4}), 2);
  EXPECT_EQ(look({63, 1, 1}), 255);   // zvcmap entry 255 is 63 0 0
  EXPECT_EQ(look({39, 1, 0}), 0);
  EXPECT_EQ(look({0, 0, 0}), 251);    // the first black left
}

TEST_F(Palette, ThreeHundredColoursAreReducedTo256OfThem) {
  Bytes src = distinct(300, 77);
  add(src);
  ASSERT_EQ(table.nshades, 300);
  testing::internal::CaptureStderr();
  compress_colors();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Total number of colors for all frames exceeds 256.\n"
            "Compressing the palette from 300 to 256 colors...\n");
  ASSERT_EQ(table.nshades, 256);
  EXPECT_EQ(0, std::memcmp(table.ct, src.data(), 3));  // the colour first met is entry 0
  std::set<std::tuple<int, int, int>> from, kept;
  for (size_t i = 0; i < src.size(); i += 3) from.insert({src[i], src[i + 1], src[i + 2]});
  for (int i = 0; i < 256; i++) {
    const uint8_t* c = table.ct + 3 * i;
    auto t = std::make_tuple(int(c[0]), int(c[1]), int(c[2]));
    EXPECT_TRUE(from.count(t)) << i;
    kept.insert(t);
  }
  EXPECT_EQ(kept.size(), 256u);
}

TEST_F(Palette, ThresholdSearchTakesColoursStrictlyFartherThanTheThreshold) {
  // Worked through by hand: the search ends with the threshold 400, at
  // which C (exactly 400 from A) is not let in; the rescan at 200 takes it
  // after D.
  const uint8_t src[] = {0, 0, 0, 0, 0, 10, 0, 0, 20, 63, 63, 63};
  uint8_t dest[768];
  std::memset(dest, 0x55, sizeof dest);
  pack_cmap(src, 4, dest, 3);
  const uint8_t want[9] = {0, 0, 0, 63, 63, 63, 0, 0, 20};
  EXPECT_EQ(0, std::memcmp(dest, want, 9));
  for (int i = 9; i < 768; i++) ASSERT_EQ(dest[i], 0) << i;
}

TEST_F(Palette, FewerSourceColoursThanPlacesAreCopiedAndTheRestKept) {
  Bytes src = distinct(200);
  uint8_t dest[768];
  std::memset(dest, 0x55, sizeof dest);
  pack_cmap(src.data(), 200, dest, 256);
  EXPECT_EQ(0, std::memcmp(dest, src.data(), 600));
  for (int i = 600; i < 768; i++) ASSERT_EQ(dest[i], 0x55);
}

TEST_F(Palette, SourceOfFewerDifferentColoursThanPlacesEndsTheReduction) {
  // 300 entries but only 10 different colours: every colour is taken once
  // and the scans end; the places left stay 0.
  Bytes ten = distinct(10), src;
  for (int i = 0; i < 30; i++) src.insert(src.end(), ten.begin(), ten.end());
  uint8_t dest[768];
  pack_cmap(src.data(), 300, dest, 256);
  EXPECT_EQ(0, std::memcmp(dest, ten.data(), 30));
  for (int i = 30; i < 768; i++) ASSERT_EQ(dest[i], 0) << i;
}

// The reduction step by step as written: a colour is let in when the
// distance to its nearest colour among those taken exceeds the threshold.
struct ReferenceReduction {
  const uint8_t* src;
  long count;
  uint8_t dest[768] = {};
  int taken = 0;

  static int dif(const uint8_t* a, const uint8_t* b) {
    int d = 0;
    for (int k = 0; k < 3; k++) d += (a[k] - b[k]) * (a[k] - b[k]);
    return d;
  }
  int scan(int maxnew, int threshold) {
    int n = 0;
    for (long i = 0; i < count && n < maxnew; i++) {
      const uint8_t* c = src + 3 * i;
      int nearest = 1 << 30;
      for (int j = 0; j < taken; j++) nearest = std::min(nearest, dif(c, dest + 3 * j));
      if (taken == 0 || nearest > threshold) {
        std::memcpy(dest + 3 * taken++, c, 3);
        n++;
      }
    }
    return n;
  }
  void run(int places) {
    int hi = places < 128 ? 3969 : 100, lo = 0, threshold = 50;
    do {
      taken = 0;
      (scan(places, threshold) >= places ? lo : hi) = threshold;
      threshold = (hi + lo) / 2;
    } while (hi - lo > 1);
    taken = 0;
    std::memset(dest, 0, sizeof dest);
    scan(places, hi);
    while (taken < places && hi >= 0) {
      scan(places - taken, hi);
      if (hi == 0) break;
      hi /= 2;
    }
  }
};

TEST_F(Palette, ReductionTakesTheColoursTheStepsAsWrittenTake) {
  Bytes clustered;  // shades crowded round a few colours, where thresholds bite
  for (int i = 0; i < 900; i++) {
    int base = (i % 6) * 10;
    clustered.push_back(uint8_t(base + i % 4));
    clustered.push_back(uint8_t(63 - base - (i / 4) % 4));
    clustered.push_back(uint8_t((i / 16) % 64));
  }
  Bytes lattice;  // every colour of a small cube: distances tie with the thresholds
  for (int r = 0; r < 8; r++)
    for (int g = 0; g < 8; g++)
      for (int b = 0; b < 8; b++) lattice.insert(lattice.end(), {uint8_t(r * 2), uint8_t(g * 3), uint8_t(b)});
  const struct {
    Bytes src;
    int places;
  } cases[] = {{distinct(300, 77), 256}, {distinct(2000), 256}, {clustered, 256},
               {distinct(700, 5), 100},  {lattice, 256},        {lattice, 100}};
  for (const auto& c : cases) {
    ReferenceReduction ref{c.src.data(), long(c.src.size() / 3)};
    ref.run(c.places);
    uint8_t dest[768];
    pack_cmap(c.src.data(), long(c.src.size() / 3), dest, c.places);
    EXPECT_EQ(0, std::memcmp(dest, ref.dest, 3 * size_t(c.places)))
        << c.src.size() / 3 << " colours into " << c.places;
  }
}

TEST(ZeroStructure, ClearsExactlyTheBytesGiven) {
  uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  zero_structure(b + 2, 4);
  const uint8_t want[8] = {1, 2, 0, 0, 0, 0, 7, 8};
  EXPECT_EQ(0, std::memcmp(b, want, 8));
}

}  // namespace
