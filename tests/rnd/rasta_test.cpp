// The band rasteriser driven by callbacks of the test's own: polygons from a
// list, line buffers from vectors, finished lines gathered into a raster.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "celbuild/rasta.h"
#include "celbuild/run.h"

namespace {

// Checks how rasta fills polygons: which pixels come out in 256-colour, one-bit and three-plane
// lines, and what happens on bad arguments. A test fills the polygon list and calls draw, which
// points the global R at that run for as long as rasta works. The callbacks are plain functions
// and reach the run through R: line buffers are handed out, blanked at a rewind, painted by rasta
// and copied into the raster when they come back. The tests then compare the raster and the
// callback counts with expected values. A callback made outside draw would find R null.
struct Raster {
  int limit = 1 << 30;        // most line buffers memall hands out
  bool force = false;         // memall answers force_lines
  int force_lines = 0;
  std::vector<SPOLYGON> polys;
  std::vector<std::vector<uint8_t>> lines;
  std::vector<uint8_t> raster;  // bpline bytes per row, as handed back
  int bpline = 0;
  size_t next = 0;
  int rewinds = 0;
  int returned = 0;
  int frees = 0;
};
Raster* R;

// The buffers start as 0xEE, so a line used without a rewind would show up in the raster. A limit
// below ysize makes rasta work in bands: 50 for 200 rows gives 50 buffers. With force set, the
// answer need not match the number of buffers made, which is how the bad counts are fed in.
int t_memall(int ysize, int bpline) {
  R->bpline = bpline;
  int n = ysize < R->limit ? ysize : R->limit;
  R->lines.assign(size_t(n > 0 ? n : 0), std::vector<uint8_t>(size_t(bpline), 0xEE));
  return R->force ? R->force_lines : n;
}
// Here lineno counts buffers within the band, while in t_lineret it is a row of the raster. With
// 50 buffers, at() throws for 50 and above, so a raster row passed here by mistake is caught.
uint8_t* t_memline(int lineno) { return R->lines.at(size_t(lineno)).data(); }
void t_memfree() { R->frees++; }
// A rewind starts a pass. Reading goes back to the first polygon, and the buffers, which still
// hold the previous band or the 0xEE filling, are zeroed so that uncovered pixels come back as 0.
void t_polyrew() {
  R->rewinds++;
  R->next = 0;
  for (auto& l : R->lines) std::fill(l.begin(), l.end(), 0);
}
// The pointer goes straight into polys, so the list must not grow while rasta runs. Null marks the
// end of the list.
SPOLYGON* t_polyget() { return R->next < R->polys.size() ? &R->polys[R->next++] : nullptr; }
void t_lineret(int lineno, uint8_t* buf) {
  R->returned++;
  std::memcpy(R->raster.data() + size_t(lineno) * size_t(R->bpline), buf, size_t(R->bpline));
}

// The braces zero the whole polygon, so the second and third colour components stay 0 unless a
// test sets them. The vertex list must fit into pt, as its length is not checked here.
SPOLYGON poly(int colour, const std::vector<std::pair<int, int>>& v) {
  SPOLYGON p{};
  p.pcolour[0] = colour;
  p.npoints = int(v.size());
  for (size_t i = 0; i < v.size(); i++) p.pt[i] = SPOINT{v[i].first, v[i].second};
  // Has to come after npoints and pt are set, because pymin and pymax are worked out from them.
  rastpext(&p);
  return p;
}

// Runs rasta over a 320 x 200 raster (or the size given) and returns it.
std::vector<uint8_t> draw(Raster& run, int ncolours = 256, int xsize = 320, int ysize = 200,
                          uint8_t fill = 0xAA) {
  // Bytes per row: one per pixel for 256 colours, one bit per pixel rounded up for 1, three bytes
  // per pixel otherwise. 24 one-bit pixels give (24 + 7) / 8 = 3 bytes, 8 three-plane pixels give
  // 24.
  int bpl = ncolours == 256 ? xsize : ncolours == 1 ? (xsize + 7) / 8 : 3 * xsize;
  run.raster.assign(size_t(bpl) * size_t(ysize), fill);
  R = &run;
  rasta(xsize, ysize, ncolours, t_memall, t_memline, t_memfree, t_polyrew, t_polyget,
        t_lineret);
  R = nullptr;
  return run.raster;
}

// The spans of one row of a byte raster as "a-b,c-d" (pixels not 0).
std::string spans(const std::vector<uint8_t>& r, int y, int xsize = 320) {
  // x stops one past a run, hence the x - 1 below: pixels 0 to 3 and 7 to 10 give "0-3,7-10".
  // Colours are not told apart, so touching runs of different colours make one span.
  std::string s;
  for (int x = 0; x < xsize;) {
    if (!r[size_t(y * xsize + x)]) {
      x++;
      continue;
    }
    int a = x;
    while (x < xsize && r[size_t(y * xsize + x)]) x++;
    if (!s.empty()) s += ",";
    s += std::to_string(a) + "-" + std::to_string(x - 1);
  }
  return s;
}

long count_set(const std::vector<uint8_t>& r) {
  long n = 0;
  for (uint8_t b : r) n += b != 0;
  return n;
}

struct ShapeCase {
  const char* name;
  std::vector<std::pair<int, int>> vertices;
  std::map<std::pair<int, int>, std::string> rows;  // rows a..b: their spans
  long pixels;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class Shapes : public testing::TestWithParam<ShapeCase> {};

// The raster is filled with 0 because spans takes any other byte as painted. The row ranges are
// first spread over single rows, so a row missing from the map is checked for being blank as well.
TEST_P(Shapes, FillsExactlyTheExpectedSpans) {
  const ShapeCase& c = GetParam();
  Raster run;
  run.polys.push_back(poly(7, c.vertices));
  auto r = draw(run, 256, 320, 200, 0);
  std::map<int, std::string> want;
  for (auto& [range, s] : c.rows)
    for (int y = range.first; y <= range.second; y++) want[y] = s;
  for (int y = 0; y < 200; y++) {
    auto it = want.find(y);
    EXPECT_EQ(spans(r, y), it == want.end() ? "" : it->second) << c.name << " row " << y;
  }
  EXPECT_EQ(count_set(r), c.pixels) << c.name;
  for (uint8_t b : r) ASSERT_TRUE(b == 0 || b == 7);
}

// Both ends of a span and both end rows are filled, so the square has 11 x 11 = 121 pixels.
// Fractions are cut off: in "apex on top" row 1 runs from 4.5 to 5.5, which gives 4-5. A start
// left of the raster follows the same rule: at x = -3 + y / 2, row 4 is at -1 and stays blank,
// while row 5 is at -0.5 and paints column 0.
INSTANTIATE_TEST_SUITE_P(
    Rasta, Shapes,
    testing::Values(
        ShapeCase{"one vertex", {{17, 33}}, {{{33, 33}, "17-17"}}, 1},
        ShapeCase{"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{0, 10}, "0-10"}}, 121},
        ShapeCase{"diamond",
                  {{5, 0}, {10, 5}, {5, 10}, {0, 5}},
                  {{{0, 0}, "5-5"},
                   {{1, 1}, "4-6"},
                   {{2, 2}, "3-7"},
                   {{3, 3}, "2-8"},
                   {{4, 4}, "1-9"},
                   {{5, 5}, "0-10"},
                   {{6, 6}, "1-9"},
                   {{7, 7}, "2-8"},
                   {{8, 8}, "3-7"},
                   {{9, 9}, "4-6"},
                   {{10, 10}, "5-5"}},
                  61},
        ShapeCase{"apex on top",
                  {{5, 0}, {10, 10}, {0, 10}},
                  {{{0, 0}, "5-5"},
                   {{1, 1}, "4-5"},
                   {{2, 2}, "4-6"},
                   {{3, 3}, "3-6"},
                   {{4, 4}, "3-7"},
                   {{5, 5}, "2-7"},
                   {{6, 6}, "2-8"},
                   {{7, 7}, "1-8"},
                   {{8, 8}, "1-9"},
                   {{9, 9}, "0-9"},
                   {{10, 10}, "0-10"}},
                  66},
        ShapeCase{"apex at the bottom",
                  {{0, 0}, {10, 0}, {5, 10}},
                  {{{0, 0}, "0-10"},
                   {{1, 1}, "0-9"},
                   {{2, 2}, "1-9"},
                   {{3, 3}, "1-8"},
                   {{4, 4}, "2-8"},
                   {{5, 5}, "2-7"},
                   {{6, 6}, "3-7"},
                   {{7, 7}, "3-6"},
                   {{8, 8}, "4-6"},
                   {{9, 9}, "4-5"},
                   {{10, 10}, "5-5"}},
                  66},
        ShapeCase{"U outline",
                  {{0, 0}, {3, 0}, {3, 7}, {7, 7}, {7, 0}, {10, 0}, {10, 10}, {0, 10}},
                  {{{0, 6}, "0-3,7-10"}, {{7, 7}, "0-7"}, {{8, 10}, "0-10"}},
                  7 * 8 + 8 + 3 * 11},
        ShapeCase{"two vertices, steep",
                  {{0, 0}, {4, 8}},
                  {{{0, 1}, "0-0"},
                   {{2, 3}, "1-1"},
                   {{4, 5}, "2-2"},
                   {{6, 7}, "3-3"},
                   {{8, 8}, "4-4"}},
                  9},
        ShapeCase{"two vertices on one row", {{0, 5}, {20, 5}}, {}, 0},
        ShapeCase{"two vertices from left of the raster",  // -0.5 becomes 0
                  {{-3, 0}, {2, 10}},
                  {{{5, 7}, "0-0"}, {{8, 9}, "1-1"}, {{10, 10}, "2-2"}},
                  6},
        ShapeCase{"wholly below the raster", {{0, 200}, {10, 200}, {10, 210}, {0, 210}}, {}, 0},
        ShapeCase{"cut at the last row",
                  {{0, 195}, {10, 195}, {10, 260}, {0, 260}},
                  {{{195, 199}, "0-10"}},
                  55},
        ShapeCase{"columns beyond both sides are clipped",
                  {{-40, 2}, {400, 2}, {400, 4}, {-40, 4}},
                  {{{2, 4}, "0-319"}},
                  3 * 320},
        ShapeCase{"one vertex off the raster", {{320, 10}}, {}, 0}),
    [](const testing::TestParamInfo<ShapeCase>& i) {
      // Test names may hold only letters, digits and underscores, so spaces and commas are
      // replaced. Two case names must still differ after that.
      std::string s = i.param.name;
      for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

// A picture of many overlapping polygons, painted in order.
std::vector<SPOLYGON> busy_picture() {
  // The colours run from 1 to 40 and then 200 to 202, so a change in painting order shows where
  // shapes overlap. The last three are aimed at the band edges of a 50-line run: a diamond that
  // leaves the raster on all four sides, a nearly flat line that crosses from row 49 to row 50,
  // and a single pixel on row 149, the last of its band.
  std::vector<SPOLYGON> ps;
  for (int i = 0; i < 40; i++) {
    int x = (i * 37) % 300, y = (i * 53) % 190;
    ps.push_back(poly(1 + i, {{x, y}, {x + 45, y + 7}, {x + 20, y + 60}, {x - 10, y + 30}}));
  }
  ps.push_back(poly(200, {{160, -20}, {330, 100}, {160, 230}, {-10, 100}}));
  ps.push_back(poly(201, {{5, 48}, {300, 51}}));
  ps.push_back(poly(202, {{100, 149}}));
  return ps;
}

// 200 rows in bands of 50 take four passes, and each pass reads the whole polygon list again,
// hence four rewinds. The buffers are allocated once for all the bands, so they are freed once.
TEST(Rasta, BandsOfFiftyLinesGiveTheSinglePassPicture) {
  Raster one;
  one.polys = busy_picture();
  auto whole = draw(one);
  EXPECT_EQ(one.rewinds, 1);
  EXPECT_EQ(one.returned, 200);

  Raster banded;
  banded.limit = 50;
  banded.polys = busy_picture();
  auto bands = draw(banded);
  EXPECT_EQ(banded.rewinds, 4);
  EXPECT_EQ(banded.returned, 200);
  EXPECT_EQ(banded.frees, 1);
  EXPECT_EQ(bands, whole);
}

// The empty polygon sits second, so next stops at 2 and the third is not fetched. The first one
// has already been read by then, yet no row is handed back, though the buffers are still freed.
TEST(Rasta, APolygonWithoutVerticesStopsEverything) {
  Raster run;
  run.polys = {poly(5, {{0, 0}, {10, 0}, {10, 10}}), SPOLYGON{}, poly(6, {{0, 0}, {3, 3}})};
  auto r = draw(run);
  EXPECT_EQ(run.returned, 0);
  EXPECT_EQ(run.frees, 1);
  EXPECT_EQ(run.next, 2u);  // nothing after it is read
  for (uint8_t b : r) ASSERT_EQ(b, 0xAA);  // the caller's raster is untouched
}

// Polygons paint in list order, and colour 0 clears bits. In row 1 the first byte starts as 0x1F
// for pixels 3 to 7; clearing 5 and 6 takes out 0x04 and 0x02 and leaves 0x19.
TEST(Rasta, OneBitLinesSetAndClearBitsLeftmostInTheTopBit) {
  Raster run;
  run.polys = {poly(1, {{3, 0}, {20, 0}, {20, 1}, {3, 1}}), poly(0, {{5, 1}, {6, 1}, {6, 2}, {5, 2}}),
               poly(1, {{9, 4}, {10, 4}, {10, 5}, {9, 5}})};
  auto r = draw(run, 1, 24, 6);
  ASSERT_EQ(run.bpline, 3);
  // row 0: pixels 3..20 set; row 1 the same with 5 and 6 cleared again.
  EXPECT_EQ(r[0], 0x1F);
  EXPECT_EQ(r[1], 0xFF);
  EXPECT_EQ(r[2], 0xF8);
  EXPECT_EQ(r[3], 0x19);
  EXPECT_EQ(r[4], 0xFF);
  EXPECT_EQ(r[5], 0xF8);
  EXPECT_EQ(r[6], 0x00);  // row 2: the clearing span on a blank row
  EXPECT_EQ(r[7], 0x00);
  EXPECT_EQ(r[12], 0x00);  // row 4: pixels 9 and 10 only
  EXPECT_EQ(r[13], 0x60);
  EXPECT_EQ(r[14], 0x00);
}

// A row is eight bytes of red, then eight of green, then eight of blue, so row 1 starts at byte
// 24. The blue value 300 does not fit a byte and comes out as 300 - 256 = 44.
TEST(Rasta, ThreePlaneLinesHoldRedGreenBlue) {
  SPOLYGON p = poly(0, {{2, 1}, {4, 1}, {4, 2}, {2, 2}});
  p.pcolour[0] = 10;
  p.pcolour[1] = 20;
  p.pcolour[2] = 300;  // the low byte
  Raster run;
  run.polys = {p};
  auto r = draw(run, 0, 8, 3, 0);
  ASSERT_EQ(run.bpline, 24);
  const uint8_t* row1 = r.data() + 24;
  for (int x = 0; x < 8; x++) {
    bool in = x >= 2 && x <= 4;
    EXPECT_EQ(row1[x], in ? 10 : 0) << x;
    EXPECT_EQ(row1[8 + x], in ? 20 : 0) << x;
    EXPECT_EQ(row1[16 + x], in ? 44 : 0) << x;
  }
}

TEST(Rasta, IntersectionIsTruncatedFromAnUnfusedProductAndDifference) {
  // The edge from (2, 150) down to (0, 0) has the slope 1/75; on row 75 the
  // exact x is 1. The rounded product 75 * slope is exactly 1, so 2 - 1
  // gives 1; a fused multiply-add keeps the product's error and gives
  // 0.99999..., which truncates to 0.
  EDG e{150, 0, 2, 0, (0.0 - 2.0) / (0.0 - 150.0)};
  // volatile makes the operands be read at run time, so the compiler cannot fold the fma away
  // beforehand.
  volatile double slope = e.slope, dy = 75.0, x = 2.0;
  ASSERT_EQ(int(std::fma(-slope, dy, x)), 0);  // the case is one where it matters
  EXPECT_EQ(rast_intersect(&e, 75), 1);
  EXPECT_EQ(rast_intersect(&e, 0), 0);    // the lower end is xend itself
  EXPECT_EQ(rast_intersect(&e, 150), 2);  // the upper end is xpos

  // The same edge once more through rasta itself, so that the filling code is held to the same
  // rounding as the direct call.
  Raster run;
  run.polys = {poly(3, {{2, 150}, {0, 0}})};
  auto r = draw(run, 256, 320, 200, 0);
  EXPECT_EQ(spans(r, 75), "1-1");
}

// Without vertices the starting values are left in place, and pymin above pymax marks an extent
// that covers no row.
TEST(Rastpext, ExtentOfTheVertices) {
  SPOLYGON p = poly(0, {{0, 40}, {5, -3}, {9, 12}});
  EXPECT_EQ(p.pymin, -3);
  EXPECT_EQ(p.pymax, 40);
  SPOLYGON none{};
  rastpext(&none);
  EXPECT_EQ(none.pymin, 32767);
  EXPECT_EQ(none.pymax, -1);
}

// The aborts end the program; with the hook set they are recorded instead.
class RastaAborts : public testing::Test {
 protected:
  void SetUp() override {
    run_ended = -1;
    // The hook returns, so code that asked to end the program carries on after it. The tests
    // therefore also check that nothing was drawn after the abort.
    run_exit_hook = [](int) {};
  }
  void TearDown() override {
    run_exit_hook = nullptr;
    run_ended = -1;
  }
};

TEST_F(RastaAborts, InvalidColourModeAndBadLineCounts) {
  struct Case {
    int ncolours, lines;
    const char* message;
  } cases[] = {
      {2, -1, "\nRASTA - Invalid ncolours argument: 2\nAbnormal program termination\n"},
      {256, 0, "\nRASTA - MEMALL returned no lines.\nAbnormal program termination\n"},
      {256, 201, "\nRASTA - MEMALL returned too many (201) lines.\nAbnormal program termination\n"},
      {256, -5,
       "Assertion failed: passes > 0, file rasta.cpp, line "},
  };
  // The unknown colour mode is reported before the line count of -1 can matter. 201 is one more
  // than the 200 rows, and -5 gets past the check for zero and fails on the number of passes. No
  // case may reach the first rewind.
  for (const Case& c : cases) {
    run_ended = -1;
    Raster run;
    run.force = true;
    run.force_lines = c.lines;
    run.polys = {poly(1, {{0, 0}, {5, 5}, {0, 5}})};
    testing::internal::CaptureStderr();
    draw(run, c.ncolours);
    std::string err = testing::internal::GetCapturedStderr();
    // Only the beginning is compared, because the assertion text goes on with a source line number
    // that changes with edits.
    EXPECT_EQ(err.substr(0, std::strlen(c.message)), c.message) << c.ncolours << "/" << c.lines;
    EXPECT_EQ(run_ended, 3);
    EXPECT_EQ(run.returned, 0);
    EXPECT_EQ(run.rewinds, 0);
  }
}

}  // namespace
