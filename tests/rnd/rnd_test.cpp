// The replay reader through its per-file steps and the frame it draws.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/rnd/replay_fixture.h"

namespace {

// Builds replay files byte by byte, runs them through the reader's two passes and checks the
// palette, the messages and the finished frame. put writes a file into the scratch folder, merge
// runs pass 0, which gathers the files' colours into the shared table, and draw runs pass 1, which
// paints into scrbuf using that palette. The merge has to come first, since a file's colour
// numbers are matched to palette entries that may have other numbers. Most tests fill scrbuf with
// 0xAA beforehand, so a pixel that was not written can be told from a blank one.
const Bytes kThree = {63, 0, 0, 0, 63, 0, 10, 10, 10};

// File rows count upwards, and file row f lands on frame row 200 - f. The triangle with file rows
// 50 to 150 therefore covers frame rows 50 to 150 with its tip on top, and the single vertex at
// file row 30 lands on frame row 170.
Bytes picture(bool long_form) {
  Bytes b = replay(long_form, kThree);
  rnd_put_poly(b, 0, rect(0, 200, 319, 101));  // top half: frame rows 0..99
  rnd_put_poly(b, 1, {{160, 150}, {200, 50}, {120, 50}});
  rnd_put_poly(b, 2, {{40, 30}});
  return b;
}

TEST_F(ReplayTest, BothHeaderFormsGiveTheSameFrame) {
  std::vector<uint8_t> frames[2];
  RNDHDR hdr[2];
  for (int form = 0; form < 2; form++) {
    put("p.rnd", picture(form == 1));
    merge({"p.rnd"});
    EXPECT_EQ(table.nshades, 3);
    std::memset(scrbuf, 0xAA, 64000);
    EXPECT_EQ(draw("p.rnd"), 1);
    EXPECT_EQ(run_ended, -1);
    frames[form].assign(scrbuf, scrbuf + 64000);
    // Copied because rndhdr is shared and the next file overwrites it.
    hdr[form] = rndhdr;
    // Empties the palette, so that the count of 3 for the second form comes from its own merge and
    // not from the first.
    table.nshades = 0;
  }
  EXPECT_EQ(frames[0], frames[1]);
  for (const RNDHDR& h : hdr) {
    EXPECT_EQ(h.xdots, 320);
    EXPECT_EQ(h.ydots, 200);
    EXPECT_EQ(h.ncolour, 256);
    EXPECT_EQ(h.maxintens, 63u);
    EXPECT_EQ(h.nshades, 64u);
    EXPECT_EQ(h.pixwid, 10000u);
    EXPECT_EQ(h.pixhgt, 13100u);
  }
  EXPECT_EQ(hdr[1].prs[27], 'W');
  const uint8_t* f = frames[0].data();
  EXPECT_EQ(f[0], 0);               // colour 0 of the file is palette entry 0
  EXPECT_EQ(f[99 * 320 + 319], 0);
  EXPECT_EQ(f[100 * 320 + 160], 1);  // the triangle, file rows 50..150
  EXPECT_EQ(f[150 * 320 + 125], 1);
  EXPECT_EQ(f[170 * 320 + 40], 2);   // the single vertex at file row 30
  EXPECT_EQ(f[199 * 320 + 0], 0);    // not covered: 0
  // Background and colour 0 both give 0, so this counts just the triangle and the single vertex.
  // The triangle is 80 wide and 100 high, about 4000 pixels.
  long coloured = 0;
  for (int i = 0; i < 64000; i++) coloured += f[i] != 0;
  EXPECT_GT(coloured, 3000);
}

// File row 200 is the top frame row and file row 0 would be frame row 200, one past the last. The
// second polygon thus loses one row, and the third, which lies wholly on that row, must leave
// column 55 blank.
TEST_F(ReplayTest, RowsAreFlippedAndFileRowZeroIsBelowTheFrame) {
  Bytes b = replay(false, kThree);
  rnd_put_poly(b, 1, rect(0, 200, 9, 195));  // frame rows 0..5
  rnd_put_poly(b, 2, rect(20, 0, 29, 3));    // frame rows 197..200
  rnd_put_poly(b, 1, {{50, 0}, {60, 0}});    // row 200 only
  put("f.rnd", b);
  merge({"f.rnd"});
  std::memset(scrbuf, 0xAA, 64000);
  ASSERT_EQ(draw("f.rnd"), 1);
  for (int y = 0; y < 200; y++) {
    EXPECT_EQ(px(0, y), y <= 5 ? 1 : 0) << y;
    EXPECT_EQ(px(25, y), y >= 197 ? 2 : 0) << y;
    EXPECT_EQ(px(55, y), 0) << y;
  }
}

// Red i % 64 with green i / 64 differs for every i, so no two entries merge and file colour i
// becomes palette entry i. The map fills 3 * 250 = 750 bytes; the remaining 18, six entries, must
// still be those of zvcmap.
TEST_F(ReplayTest, ColourMapOf250EntriesKeepsEveryEntry) {
  Bytes rgb;
  for (int i = 0; i < 250; i++) {
    rgb.push_back(uint8_t(i % 64));
    rgb.push_back(uint8_t(i / 64));
    rgb.push_back(uint8_t(63 - i % 64));
  }
  Bytes b = replay(false, rgb);
  for (int i = 0; i < 250; i++) rnd_put_poly(b, i, {{i, 100}});
  put("big.rnd", b);
  merge({"big.rnd"});
  ASSERT_EQ(table.nshades, 250);
  EXPECT_EQ(0, std::memcmp(table.ct, rgb.data(), 750));
  EXPECT_EQ(0, std::memcmp(table.ct + 750, zvcmap + 750, 18));
  ASSERT_EQ(draw("big.rnd"), 1);
  for (int i = 0; i < 250; i++) ASSERT_EQ(px(i, 100), i) << i;
}

// The stray byte stands between two map entries. Finding entry 1 with its right colour shows that
// reading went on at the correct byte and that the map was still open.
TEST_F(ReplayTest, StrayCodeIsReportedOnceAndReadingGoesOn) {
  Bytes b = rnd_header(false);
  rnd_put_code(b, 2007);
  rnd_put_cmap_entry(b, 0, 1, 2, 3);
  b.push_back(1);  // code 2001
  rnd_put_cmap_entry(b, 1, 4, 5, 6);
  rnd_put_code(b, 2006);  // a clear: nothing
  rnd_put_code(b, 2009);
  put("s.rnd", b);
  testing::internal::CaptureStderr();
  merge({"s.rnd"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Some unknown code found.\n");
  ASSERT_EQ(table.nshades, 2);
  const uint8_t want[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(0, std::memcmp(table.ct, want, 6));
}

TEST_F(ReplayTest, BandsOfFiftyLinesGiveTheSameFrame) {
  Bytes b = replay(true, kThree);
  // The triangles are tall enough to cross band edges: the first covers frame rows 10 to 180 and
  // so takes part in all four bands.
  for (int i = 0; i < 30; i++)
    rnd_put_poly(b, i % 3, {{i * 10, 190 - i * 5}, {i * 10 + 60, 170 - i * 3}, {i * 7, 20 + i}});
  put("b.rnd", b);
  merge({"b.rnd"});
  ASSERT_EQ(draw("b.rnd"), 1);
  Bytes whole(scrbuf, scrbuf + 64000);
  llimit = 50;
  // Wipes the first result, so that pixels left over from it cannot pass for the banded drawing.
  std::memset(scrbuf, 0xAA, 64000);
  ASSERT_EQ(draw("b.rnd"), 1);
  EXPECT_EQ(Bytes(scrbuf, scrbuf + 64000), whole);
}

// The head announces four vertices but a single byte follows. rnd_draw reports this with 0, yet
// the polygon before it stays in the frame and the uncovered rows are 0 rather than 0xAA.
TEST_F(ReplayTest, ShortPolygonEndsTheFrameWithWhatWasDrawn) {
  Bytes b = replay(false, kThree);
  rnd_put_poly(b, 1, rect(0, 200, 9, 191));
  rnd_put_poly_head(b, 2, 4);
  b.push_back(5);  // the vertices end here
  put("c.rnd", b);
  merge({"c.rnd"});
  EXPECT_EQ(draw("c.rnd"), 0);
  EXPECT_EQ(px(0, 0), 1);
  EXPECT_EQ(px(0, 150), 0);  // every row was still handed back
}

// Inputs this format leaves open: what is drawn and what is said.
struct BadCase {
  // Also used unchanged as the test name, so it must be unique and consist of letters, digits and
  // underscores.
  const char* name;
  Bytes (*file)();
  int drawn;              // result of rnd_draw
  const char* messages;   // the error stream of both passes
  int x, y, pixel;        // one frame pixel
  int nshades;            // palette colours after pass 0
};

// The vertices zigzag between frame rows 100 and 50. Pixel (50, 80) lies inside the tooth that
// peaks at x = 50, so it would be coloured if the polygon were drawn. The rectangle behind it
// shows that the skipped vertices were read past completely.
Bytes eleven_vertices() {
  Bytes b = replay(false, kThree);
  Verts v;
  for (int i = 0; i < 11; i++) v.push_back({i * 10, 100 + (i % 2) * 50});
  rnd_put_poly(b, 1, v);
  rnd_put_poly(b, 2, rect(0, 200, 5, 195));
  return b;
}
// Both passes read the map, so each of the two bad entries is reported twice. The good entries,
// red and blue, are already in the palette from first.rnd: nothing is added, and file colour 1 is
// drawn as palette entry 2.
Bytes entry_beyond_room() {
  Bytes b = rnd_header(false);
  rnd_put_code(b, 2007);
  rnd_put_cmap_entry(b, 0, 63, 0, 0);
  rnd_put_cmap_entry(b, 500, 0, 63, 0);
  rnd_put_cmap_entry(b, -3, 0, 63, 0);
  rnd_put_cmap_entry(b, 1, 0, 0, 63);
  rnd_put_code(b, 2009);
  rnd_put_poly(b, 1, rect(0, 200, 5, 195));
  return b;
}
// The grey entry comes before a map has been opened and is dropped. Colour 0 is then the blue of
// the real map, palette entry 2.
Bytes entry_before_map() {
  Bytes b = rnd_header(false);
  rnd_put_cmap_entry(b, 0, 1, 1, 1);
  rnd_put_cmap(b, {0, 0, 63});
  rnd_put_poly(b, 0, rect(0, 200, 5, 195));
  return b;
}
// A colour without a map entry counts as black, which is matched to entry 251 although the merged
// colours end at entry 3.
Bytes undefined_colours() {
  Bytes b = replay(false, kThree);
  rnd_put_poly(b, 7, rect(0, 200, 5, 195));      // inside the map's room, never given
  rnd_put_poly(b, -1, rect(10, 200, 15, 195));   // before the map
  rnd_put_poly(b, 30000, rect(20, 200, 25, 195));  // beyond its room
  return b;
}
Bytes no_colour_map() {
  Bytes b = rnd_header(false);
  rnd_put_code(b, 2009);
  rnd_put_poly(b, 0, rect(0, 200, 5, 195));
  return b;
}
// The map has no end code, so its one colour does not reach the palette and the count stays at the
// three of first.rnd.
Bytes ends_inside_map() {
  Bytes b = rnd_header(false);
  rnd_put_code(b, 2007);
  rnd_put_cmap_entry(b, 0, 5, 5, 5);
  return b;
}
Bytes ends_after_map() { return replay(false, kThree); }
// The wide rectangle is clipped to columns 0 to 319. The single vertices on frame row 100 must
// vanish instead of being moved to the nearest edge column.
Bytes beyond_the_sides() {
  Bytes b = replay(false, kThree);
  rnd_put_poly(b, 1, {{-500, 200}, {32000, 200}, {32000, 190}, {-500, 190}});
  rnd_put_poly(b, 2, {{-30000, 100}});
  rnd_put_poly(b, 2, {{400, 100}});
  return b;
}
// The negative count stops the drawing for good: the rectangle before it is kept, and the one
// after it, on frame rows 100 to 105, is missing.
Bytes negative_vertex_count() {
  Bytes b = replay(false, kThree);
  rnd_put_poly(b, 1, rect(0, 200, 5, 195));
  rnd_put_poly_head(b, 2, -2);
  rnd_put_poly(b, 2, rect(0, 100, 5, 95));
  return b;
}
Bytes second_map() {
  Bytes b = rnd_header(false);
  rnd_put_cmap(b, {1, 1, 1, 2, 2, 2});  // not ended: a second map follows
  // Takes off the end code that rnd_put_cmap wrote last. The two greys are then replaced by the
  // second map before anything is merged, so the palette does not grow.
  b.pop_back();
  rnd_put_cmap(b, {0, 0, 63});
  rnd_put_poly(b, 0, rect(0, 200, 5, 195));
  return b;
}

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public ReplayTest, public testing::WithParamInterface<BadCase> {};

// Merging first.rnd beforehand gives the bad file a palette whose numbers differ from its own. The
// captured text covers both passes, and run_ended staying at -1 means that none of these inputs
// may end the program.
TEST_P(BadInput, ReadsSafelyAndDrawsASoundFrame) {
  const BadCase& c = GetParam();
  // A palette without black in its first entries, so a colour taken as
  // black shows: zvcmap's only black is entry 251.
  put("first.rnd", replay(false, {63, 0, 0, 0, 63, 0, 0, 0, 63}));
  put("bad.rnd", c.file());
  testing::internal::CaptureStderr();
  merge({"first.rnd", "bad.rnd"});
  int drawn = draw("bad.rnd");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(run_ended, -1);
  EXPECT_EQ(drawn, c.drawn);
  EXPECT_EQ(err, c.messages);
  EXPECT_EQ(table.nshades, c.nshades);
  EXPECT_EQ(px(c.x, c.y), c.pixel);
}

// The small rectangles cover frame rows 0 to 5, so (2, 2) lies inside them. Files built on kThree
// give 4 colours: red and green are shared with first.rnd, and just the grey is new. Several rows
// use the same file to look at different pixels.
INSTANTIATE_TEST_SUITE_P(
    Replay, BadInput,
    testing::Values(
        // skipped, read past: the next polygon is still drawn
        BadCase{"more_than_ten_vertices", eleven_vertices, 1,
                "Polygon with 11 vertices skipped (at most 10).\n", 2, 2, 3, 4},
        BadCase{"more_than_ten_vertices_not_drawn", eleven_vertices, 1,
                "Polygon with 11 vertices skipped (at most 10).\n", 50, 80, 0, 4},
        BadCase{"entry_beyond_the_room", entry_beyond_room, 1,
                "Colour map entry 500 is outside the colour map, ignored.\n"
                "Colour map entry -3 is outside the colour map, ignored.\n"
                "Colour map entry 500 is outside the colour map, ignored.\n"
                "Colour map entry -3 is outside the colour map, ignored.\n",
                2, 2, 2, 3},
        BadCase{"entry_before_the_map", entry_before_map, 1,
                "Colour map entry 0 is outside the colour map, ignored.\n"
                "Colour map entry 0 is outside the colour map, ignored.\n",
                2, 2, 2, 3},
        BadCase{"colour_in_room_never_given", undefined_colours, 1, "", 2, 2, 251, 4},
        BadCase{"colour_before_the_map", undefined_colours, 1, "", 12, 2, 251, 4},
        BadCase{"colour_beyond_the_room", undefined_colours, 1, "", 22, 2, 251, 4},
        BadCase{"polygons_without_a_map", no_colour_map, 1, "", 2, 2, 251, 3},
        BadCase{"file_ends_inside_the_map", ends_inside_map, 1, "", 2, 2, 0, 3},
        BadCase{"file_ends_after_the_map", ends_after_map, 1, "", 160, 100, 0, 4},
        BadCase{"beyond_the_left_side", beyond_the_sides, 1, "", 0, 5, 1, 4},
        BadCase{"beyond_the_right_side", beyond_the_sides, 1, "", 319, 10, 1, 4},
        BadCase{"single_vertex_off_the_frame", beyond_the_sides, 1, "", 319, 100, 0, 4},
        BadCase{"negative_vertex_count", negative_vertex_count, 0, "", 2, 2, 1, 4},
        BadCase{"negative_vertex_count_stops", negative_vertex_count, 0, "", 2, 102, 0, 4},
        BadCase{"second_map_replaces_the_first", second_map, 1, "", 2, 2, 2, 3}),
    [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// The fixture's hook returns, so the exit code is recorded and control comes back here instead of
// leaving the test program.
TEST_F(ReplayTest, FileThatCannotBeOpenedEndsTheRunWith255) {
  testing::internal::CaptureStderr();
  rnd_begin("MISSING.RND", 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot open rendering replay file: MISSING.RND\n");
  EXPECT_EQ(run_ended, 255);
}

TEST_F(ReplayTest, FileEndingInsideTheMapIsBlankAndMergesNothing) {
  put("e.rnd", [] {
    Bytes b = rnd_header(false);
    rnd_put_code(b, 2007);
    rnd_put_cmap_entry(b, 0, 5, 5, 5);
    rnd_put_poly(b, 0, rect(0, 200, 100, 0));  // before any map end: stray codes
    return b;
  }());
  testing::internal::CaptureStderr();
  merge({"e.rnd"});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(table.nshades, 0);
  EXPECT_NE(err.find("Some unknown code found.\n"), std::string::npos);
  std::memset(scrbuf, 0xAA, 64000);
  // Keeps the messages of the second pass out of the test output; they are not compared.
  testing::internal::CaptureStderr();
  EXPECT_EQ(draw("e.rnd"), 1);
  testing::internal::GetCapturedStderr();
  for (int i = 0; i < 64000; i++) ASSERT_EQ(scrbuf[i], 0) << i;
}

// The 300 colours are distinct: i / 5 is shared by five neighbours, and those differ in red. A
// colour still in the palette must be drawn exactly, a dropped one in the entry with the smallest
// color_dif, the lowest index winning a tie. 300 - 256 = 44 dropped means that the reduction keeps
// original colours and does not blend new ones.
TEST_F(ReplayTest, ColourNotKeptAfterTheReductionIsDrawnInTheNearestKeptColour) {
  Bytes rgb;
  for (int i = 0; i < 300; i++) {
    rgb.push_back(uint8_t((i * 7) % 64));
    rgb.push_back(uint8_t((i * 13) % 64));
    rgb.push_back(uint8_t(i / 5));
  }
  Bytes b = replay(false, rgb);
  for (int i = 0; i < 300; i++) rnd_put_poly(b, i, {{i, 150}});
  put("many.rnd", b);
  testing::internal::CaptureStderr();
  merge({"many.rnd"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Total number of colors for all frames exceeds 256.\n"
            "Compressing the palette from 300 to 256 colors...\n");
  ASSERT_EQ(table.nshades, 256);
  ASSERT_EQ(draw("many.rnd"), 1);
  int dropped = 0;
  for (int i = 0; i < 300; i++) {
    const uint8_t* c = rgb.data() + 3 * i;
    int exact = -1;
    for (int k = 0; k < 256 && exact < 0; k++)
      if (std::memcmp(table.ct + 3 * k, c, 3) == 0) exact = k;
    int best = 0, bestd = 1 << 30;
    for (int k = 0; k < 256; k++) {
      int d = color_dif(c, table.ct + 3 * k);
      if (d < bestd) bestd = d, best = k;
    }
    dropped += exact < 0;
    ASSERT_EQ(px(i, 50), exact >= 0 ? exact : best) << i;
  }
  EXPECT_EQ(dropped, 44);
}

}  // namespace
