// The slide reader: headers of both levels and byte orders, scaling, the
// record kinds, the line drawer, fills, libraries and every failure message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "celbuild/celbuild.h"
#include "celbuild/slide.h"
#include "tools/writers/slidewriter.h"

namespace fs = std::filesystem;

namespace {

using Pixels = std::set<std::pair<int, int>>;  // (x, y) with y counted upward

// Messages are built in an 80-byte buffer; the test folder's name may be
// long enough to reach the cut.
std::string cut79(const std::string& s) { return s.substr(0, 79); }

// Both sides match the 320x200 frame, so a level-1 slide is drawn at scale 1. At level 2 the
// stored ratio puts x a hair below 1. No end word is written yet; put() adds it.
SLIDE_OUT frame_slide(int level = 1, bool big_endian = false) {
  SLIDE_OUT s;
  slide_begin(&s, level, big_endian, 320, 200, SLIDE_FRAME_ASPECT);
  return s;
}

// Each test gets its own folder and its own frame. The reader is reached through globals: it draws
// into scrbuf and reports failures through broken and brokmsg, so SetUp has to set all three
// before slider runs.
class SlideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("sl" + std::to_string(rd()));
    fs::create_directories(dir);
    frame.assign(64000, 0);
    // scrbuf points into the vector's storage. Tests clear the frame with assign(64000, 0), which
    // keeps that storage because the size is unchanged; growing the vector would leave scrbuf
    // dangling.
    scrbuf = frame.data();
    broken = 0;
    brokmsg = nullptr;
  }
  void TearDown() override {
    // The vector dies with the fixture, so the global must not go on pointing at it.
    scrbuf = nullptr;
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    fs::remove_all(dir, ec);
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  void put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // Names may hold a folder, as in "v1.0/PIC.SLD", so the parent is created first. The assertion
    // below returns only from put(); the calling test carries on.
    fs::create_directories(fs::path(path(name)).parent_path());
    ASSERT_TRUE(slide_write_file(path(name), bytes));
  }
  // The slide is taken by value, so the end word goes onto a copy and the caller can still append
  // records to its own. Pass end = false when the slide already holds its end word.
  void put(const std::string& name, SLIDE_OUT s, bool end = true) const {
    if (end) slide_end(&s);
    put(name, s.bytes);
  }

  // slider on a copy of the argument, which it cuts in place.
  int run(const std::string& arg) {
    std::vector<char> text(arg.begin(), arg.end());
    text.push_back('\0');
    return slider(text.data());
  }
  // Each call overwrites the same T.SLD. The result is 1 for a slide read to its end and 0 for a
  // failure.
  int run_slide(SLIDE_OUT s) {
    put("T.SLD", std::move(s));
    return run(path("T.SLD"));
  }

  // The frame stores its top row first, so y 0 is row 199: (0, 0) is byte 63680 and (319, 199) is
  // byte 319. Nothing checks the range, and x 320 would silently read the next row.
  uint8_t at(int x, int y) const { return frame[(199 - y) * 320 + x]; }
  // Colour 0 cannot be told from an untouched pixel, so slides have to draw in another colour to
  // be seen here. The set also drops the colour itself; tests that care about it use at().
  Pixels lit() const {
    Pixels p;
    for (int i = 0; i < 64000; i++)
      if (frame[i]) p.insert({i % 320, 199 - i / 320});
    return p;
  }
  // brokmsg is null until something fails, and a std::string must not be built from a null
  // pointer.
  std::string message() const { return brokmsg ? brokmsg : "(none)"; }

  fs::path dir;
  std::vector<uint8_t> frame;
};

// ---- the line drawer, seen through unscaled vectors ----

struct LineCase {
  // A vector from (fx, fy) to (tx, ty) and the exact set of pixels it must light; missing and
  // extra pixels both fail.
  const char* what;
  int fx, fy, tx, ty;
  Pixels want;
};

// The lesser coordinate keeps the value it has at the upper end: from (10, 10) to (13, 11) all
// four pixels lie at y 11, and (10, 10) stays dark. A drawer that hits both ends exactly would
// fail here.
TEST_F(SlideTest, VectorsLightTheTruncatedSteps) {
  const LineCase cases[] = {
      // Drawn from the end with the greater y: the steps never reach y 10.
      {"x-major up", 10, 10, 13, 11, {{13, 11}, {12, 11}, {11, 11}, {10, 11}}},
      {"x-major, ends swapped", 13, 11, 10, 10, {{13, 11}, {12, 11}, {11, 11}, {10, 11}}},
      {"y-major", 5, 0, 6, 3, {{6, 3}, {6, 2}, {6, 1}, {6, 0}}},
      {"equal spans are y-major", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"one point", 7, 7, 7, 7, {{7, 7}}},
      {"horizontal", 4, 9, 1, 9, {{1, 9}, {2, 9}, {3, 9}, {4, 9}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Pixels pile up from one run to the next, so each case needs a blank frame.
    frame.assign(64000, 0);
    SLIDE_OUT s = frame_slide();
    slide_color(&s, 3);
    slide_vector(&s, c.fx, c.fy, c.tx, c.ty);
    ASSERT_EQ(run_slide(s), 1) << message();
    EXPECT_EQ(lit(), c.want);
  }
}

TEST_F(SlideTest, FrameSlideIsDrawnUnscaledWithYUp) {
  SLIDE_OUT s = frame_slide();
  slide_color(&s, 5);
  slide_vector(&s, 0, 0, 319, 0);
  slide_vector(&s, 0, 199, 0, 199);
  ASSERT_EQ(run_slide(s), 1) << message();
  for (int x = 0; x < 320; x++) ASSERT_EQ(frame[199 * 320 + x], 5) << x;  // the bottom row
  EXPECT_EQ(frame[0], 5);                                                 // top left
  // 320 pixels of the bottom row plus the one at the top left; a larger count would mean stray
  // pixels.
  EXPECT_EQ(lit().size(), 321u);
}

TEST_F(SlideTest, LinesReachingOutsideTheFrameAreClipped) {
  SLIDE_OUT s = frame_slide();
  slide_color(&s, 1);
  slide_vector(&s, -30000, 5, 30000, 5);      // across the frame
  // The span is 32767 - (-32768) = 65535, which does not fit a signed 16-bit number.
  slide_vector(&s, 100, -32768, 100, 32767);  // the whole 16-bit range upward
  slide_vector(&s, 400, 10, 500, 20);         // wholly to the right
  slide_vector(&s, -5, -5, -1, -9);           // wholly below left
  slide_vector(&s, 319, 199, 330, 210);       // leaves at the top right corner
  ASSERT_EQ(run_slide(s), 1) << message();
  // 520 pixels in all: 320 in the row and 200 in the column, less the shared (100, 5), plus the
  // corner. The two vectors wholly outside add nothing.
  Pixels want;
  for (int x = 0; x < 320; x++) want.insert({x, 5});
  for (int y = 0; y < 200; y++) want.insert({100, y});
  want.insert({319, 199});
  EXPECT_EQ(lit(), want);
}

// ---- scaling ----

struct ScaleCase {
  // The slide's header values, one point in slide coordinates and the pixel it must light.
  const char* what;
  int level;
  int xdots, ydots;
  double aspect;
  int px, py;  // a point of the slide
  int wx, wy;  // where it lands in the frame
};

TEST_F(SlideTest, SlidesAreScaledToTheFrame) {
  // Results are truncated, not rounded: 639 x 0.5 = 319.5 gives 319. For the top edge of the wide
  // slide, 200/350 x 1.213446619/1.333 is about 0.5202, and 349 times that is 181.5, giving 181.
  // For the narrow slide x is 0.5/1.213446619, about 0.4120, and 639 times that is 263.3, giving
  // 263.
  const ScaleCase cases[] = {
      {"twice the frame", 1, 640, 400, SLIDE_FRAME_ASPECT, 639, 399, 319, 199},
      {"twice the frame, origin", 1, 640, 400, SLIDE_FRAME_ASPECT, 0, 0, 0, 0},
      // Wider than the frame: x by 0.5, y by 200/350 x 1.213446619/1.333.
      {"wide slide, right edge", 1, 640, 350, 1.333, 639, 0, 319, 0},
      {"wide slide, top edge", 1, 640, 350, 1.333, 0, 349, 0, 181},
      // Taller than the frame: y fills it, x shrinks by the aspect ratio.
      {"narrow slide", 2, 640, 400, 1.0, 639, 399, 263, 199},
      // The stored ratio 12134466 is not the frame's: x comes out below 1.
      {"level-2 frame size", 2, 320, 200, SLIDE_FRAME_ASPECT, 319, 10, 318, 10},
      {"level-2 frame size, origin", 2, 320, 200, SLIDE_FRAME_ASPECT, 0, 199, 0, 199},
      {"level-1 frame size", 1, 320, 200, SLIDE_FRAME_ASPECT, 319, 10, 319, 10},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    frame.assign(64000, 0);
    SLIDE_OUT s;
    slide_begin(&s, c.level, false, c.xdots, c.ydots, c.aspect);
    slide_color(&s, 9);
    // A vector of no length lights one pixel, so the scaling is seen without the steps of the line
    // drawer.
    slide_vector(&s, c.px, c.py, c.px, c.py);
    ASSERT_EQ(run_slide(s), 1) << message();
    EXPECT_EQ(lit(), (Pixels{{c.wx, c.wy}}));
  }
}

TEST_F(SlideTest, LevelTwoBottomRowStopsShortOfTheRightEdge) {
  SLIDE_OUT s = frame_slide(2);
  slide_color(&s, 2);
  slide_vector(&s, 0, 0, 319, 0);
  ASSERT_EQ(run_slide(s), 1) << message();
  // The right end, 319, scales to just under 319 and is cut to 318, so the row covers x 0 to 318.
  EXPECT_EQ(lit().size(), 319u);
  EXPECT_EQ(at(318, 0), 2);
  EXPECT_EQ(at(319, 0), 0);
}

// The same drawing in every header form gives the same frame. The ratio 1.5
// (stored exactly at level 2) makes the y factor depend on the 4-byte
// ratio, which is low byte first even in a slide of the other byte order.
TEST_F(SlideTest, BothLevelsAndByteOrdersReadAlike) {
  auto drawing = [](int level, bool big) {
    SLIDE_OUT s;
    slide_begin(&s, level, big, 500, 300, 1.5);
    slide_color(&s, 0x1C);
    slide_vector(&s, 20, 30, 480, 290);
    slide_vector(&s, 499, 0, 0, 299);
    // The last point is (499, 0), so this vector runs from (502, -2) to (539, 10). At 0.64 that
    // lies right of the frame, as does the next one. Both light nothing, but they must be read at
    // their right length or the records after them are lost.
    slide_offset_vector(&s, 3, -2, 40, 10);
    slide_common_vector(&s, 100, 50);
    slide_fill_start(&s, 4);
    for (int i = 0; i < 3; i++) slide_fill_vertex(&s, 10 * i, 20);
    slide_fill_end(&s);
    // A new colour after the fill shows that the reader is still in step once the fill has been
    // passed over.
    slide_color(&s, 0x2D);
    slide_vector(&s, 250, 0, 250, 299);
    return s;
  };
  SLIDE_OUT l1 = drawing(1, false), le = drawing(2, false), be = drawing(2, true);
  // If the byte order did not change the file, equal frames would prove nothing.
  ASSERT_NE(le.bytes, be.bytes);
  ASSERT_EQ(run_slide(l1), 1) << message();
  // A copy, because the runs below clear and redraw the same frame.
  std::vector<uint8_t> want = frame;
  // Guards against three blank frames comparing equal.
  EXPECT_GT(lit().size(), 300u);
  // The exact product is 160 and the expected column is 159, so a reader that rounds to the
  // nearest pixel fails here.
  EXPECT_EQ(at(159, 0), 0x2D);  // x 250 at 320/500; the ratio shrinks y only
  for (SLIDE_OUT* s : {&le, &be}) {
    frame.assign(64000, 0);
    ASSERT_EQ(run_slide(*s), 1) << message();
    EXPECT_EQ(frame, want) << (s == &be ? "big-endian" : "little-endian");
  }
}

// Hostile headers must not reach undefined arithmetic or outside the frame.
TEST_F(SlideTest, ExtremeHeadersStayInsideTheFrame) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Sizes at both ends of the 16-bit range, with ratios that are zero, negative, huge, infinite or
  // not a number. Only the result is compared; no pixel is expected, so the frame is not cleared
  // between cases.
  struct {
    int xdots, ydots;
    double aspect;
  } cases[] = {{1, 1, 1.0}, {1, 32767, 1e300}, {32767, 1, -1e300}, {3, 3, nan},
               {5, 7, inf}, {7, 5, -inf},    {2, 2, 0.0},         {1, 1, -1.0}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.xdots) + "x" + std::to_string(c.ydots) + " " + std::to_string(c.aspect));
    SLIDE_OUT s;
    slide_begin(&s, 1, false, c.xdots, c.ydots, c.aspect);
    slide_color(&s, 1);
    slide_vector(&s, -32768, -32768, 32767, 32767);
    slide_vector(&s, 32767, -32768, -32768, 32767);
    // The last point is (32767, -32768), so adding (127, -128) gives (32894, -32896), beyond the
    // 16-bit range on both axes.
    slide_offset_vector(&s, 127, -128, -128, 127);
    slide_common_vector(&s, -128, 127);
    EXPECT_EQ(run_slide(s), 1) << message();
  }
}

// ---- record kinds ----

TEST_F(SlideTest, OffsetAndCommonEndpointVectorsFollowTheLastPoint) {
  SLIDE_OUT s = frame_slide();
  slide_color(&s, 4);
  slide_vector(&s, 10, 20, 14, 20);   // last = (10, 20)
  slide_common_vector(&s, 0, 3);      // (10, 23) to (10, 20); last = (10, 23)
  slide_color(&s, 6);
  // The colour record in between leaves the last point alone: (10, 23) plus (5, 0) is (15, 23).
  slide_offset_vector(&s, 5, 0, 5, -2);  // (15, 23) to (15, 21); last = (15, 23)
  slide_common_vector(&s, 2, 0);         // (17, 23) to (15, 23)
  ASSERT_EQ(run_slide(s), 1) << message();
  Pixels want = {{10, 20}, {11, 20}, {12, 20}, {13, 20}, {14, 20}, {10, 21}, {10, 22}, {10, 23},
                 {15, 21}, {15, 22}, {15, 23}, {16, 23}, {17, 23}};
  EXPECT_EQ(lit(), want);
  EXPECT_EQ(at(14, 20), 4);
  EXPECT_EQ(at(10, 23), 4);
  EXPECT_EQ(at(15, 21), 6);
  EXPECT_EQ(at(17, 23), 6);
}

// The last point starts at (32000, 32000), so the first vector runs from (31900, 31900) to (32100,
// 32100) and the second from (31850, 31850) to (31900, 31900), all far outside a 320x200 slide.
TEST_F(SlideTest, RelativeVectorsBeforeAnyPointStartFarOutside) {
  SLIDE_OUT s = frame_slide();
  slide_color(&s, 4);
  slide_offset_vector(&s, -100, -100, 100, 100);
  slide_common_vector(&s, -50, -50);
  ASSERT_EQ(run_slide(s), 1) << message();
  EXPECT_TRUE(lit().empty());
}

// Near (32000, 32000) is inside the frame when the slide is that big: a
// leading common-endpoint vector draws nothing, but the next one connects
// to its from-point.
TEST_F(SlideTest, LeadingCommonEndpointVectorOnlyAnchorsTheNext) {
  // At this size (32000, 32000) lands near (199, 199). A vector drawn there would show, so an
  // empty frame means it was not drawn rather than clipped away.
  auto big = [] {
    SLIDE_OUT s;
    slide_begin(&s, 1, false, 32100, 32100, SLIDE_FRAME_ASPECT);
    slide_color(&s, 8);
    return s;
  };
  SLIDE_OUT one = big();
  slide_common_vector(&one, -20, -30);
  ASSERT_EQ(run_slide(one), 1) << message();
  EXPECT_TRUE(lit().empty());

  // The slide can be extended because run_slide() put the end word on its own copy. The first
  // vector left (32000 - 20, 32000 - 30) = (31980, 31970) as the last point, and the second adds
  // (-120, -110) to it.
  SLIDE_OUT two = one;
  slide_common_vector(&two, -120, -110);  // (31860, 31860) to (31980, 31970)
  frame.assign(64000, 0);
  ASSERT_EQ(run_slide(two), 1) << message();
  Pixels got = lit();
  EXPECT_FALSE(got.empty());

  SLIDE_OUT ref = big();
  slide_vector(&ref, 31860, 31860, 31980, 31970);
  frame.assign(64000, 0);
  ASSERT_EQ(run_slide(ref), 1) << message();
  EXPECT_EQ(got, lit());
}

TEST_F(SlideTest, ColourCarriesOverToTheNextSlide) {
  SLIDE_OUT a = frame_slide();
  slide_color(&a, 0xC7);
  slide_vector(&a, 1, 1, 1, 1);
  ASSERT_EQ(run_slide(a), 1) << message();
  // This slide has no colour record, so its pixel can only take the colour left by the call
  // before. A test that depends on its colour should therefore set one.
  SLIDE_OUT b = frame_slide();
  slide_vector(&b, 2, 2, 2, 2);
  ASSERT_EQ(run_slide(b), 1) << message();
  EXPECT_EQ(at(2, 2), 0xC7);
}

TEST_F(SlideTest, OnlyTheExactEndWordEndsTheSlide) {
  SLIDE_OUT s = frame_slide();
  slide_color(&s, 1);
  // Skipping must take exactly this word; stopping here, or taking more, would lose the vector at
  // (3, 4).
  slide_word(&s, 0xFC01);  // not the end: skipped
  slide_vector(&s, 3, 4, 3, 4);
  slide_end(&s);
  slide_vector(&s, 5, 6, 5, 6);  // after the end: not read
  // The slide ends itself above, and a second end word would follow the trailing vector, hence
  // false.
  put("T.SLD", s, false);
  ASSERT_EQ(run(path("T.SLD")), 1) << message();
  EXPECT_EQ(lit(), (Pixels{{3, 4}}));
}

// ---- fills ----

TEST_F(SlideTest, FillsAreCheckedButNotDrawn) {
  // 3 and 10 are the smallest and largest counts accepted; 2 and 11 are their nearest neighbours
  // outside.
  const struct {
    int vertices;
    const char* error;  // null: the slide goes on
  } cases[] = {{3, nullptr},
               {10, nullptr},
               {1, "Bad polygon vertex count (1)"},
               {2, "Bad polygon vertex count (2)"},
               {11, "Bad polygon vertex count (11)"},
               {25, "Bad polygon vertex count (25)"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.vertices);
    frame.assign(64000, 0);
    // brokmsg is not cleared, but each error text carries its own count, so a message left by an
    // earlier case cannot match.
    broken = 0;
    SLIDE_OUT s = frame_slide();
    slide_color(&s, 2);
    slide_fill_start(&s, 7);
    for (int i = 0; i < c.vertices; i++) slide_fill_vertex(&s, 10 + i, 10 + (i % 2) * 20);
    slide_fill_end(&s);
    // This pixel must be the only one lit: it shows that the reader goes on after the fill and
    // that the fill itself, at x 10 and up, drew nothing.
    slide_vector(&s, 50, 60, 50, 60);
    if (c.error) {
      EXPECT_EQ(run_slide(s), 0);
      EXPECT_EQ(message(), c.error);
      EXPECT_EQ(broken, 1);
    } else {
      EXPECT_EQ(run_slide(s), 1) << message();
      EXPECT_EQ(lit(), (Pixels{{50, 60}}));
    }
  }
}

TEST_F(SlideTest, ConsecutiveFillsEachCountTheirOwnVertices) {
  SLIDE_OUT s = frame_slide();
  // Were the count not reset at each fill, it would reach 4 + 3 + 10 = 17 and break the limit of
  // 10.
  for (int n : {4, 3, 10}) {
    slide_fill_start(&s, 1);
    for (int i = 0; i < n; i++) slide_fill_vertex(&s, i, i);
    slide_fill_end(&s);
  }
  EXPECT_EQ(run_slide(s), 1) << message();
}

// ---- unreadable slides ----

TEST_F(SlideTest, UnreadableSlidesAreReported) {
  SLIDE_OUT good = frame_slide();
  slide_vector(&good, 1, 2, 3, 4);
  slide_end(&good);
  SLIDE_OUT good2 = frame_slide(2, true);
  slide_vector(&good2, 1, 2, 3, 4);
  slide_end(&good2);
  // The bytes come by value, so the good slides stay whole for later cases. n must not exceed the
  // size, as resize would then pad with zeros instead of cutting.
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  // These slides are complete up to the end word, so the size is the only thing wrong with them.
  auto dims = [](int level, int x, int y) {
    SLIDE_OUT s;
    slide_begin(&s, level, false, x, y, SLIDE_FRAME_ASPECT);
    slide_end(&s);
    return s.bytes;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty file", {}},
      {"a few header bytes", cut(good.bytes, 10)},
      {"level-1 header one byte short", cut(good.bytes, 33)},
      {"level-2 header one byte short", cut(good2.bytes, 30)},
      {"vector cut short", cut(good.bytes, 34 + 5)},
      {"level-2 vector cut short", cut(good2.bytes, 31 + 7)},
      {"no end word", cut(good.bytes, good.bytes.size() - 2)},
      {"half an end word", cut(good.bytes, good.bytes.size() - 1)},
      {"zero width", dims(1, 0, 200)},
      {"zero height", dims(2, 320, 0)},
      {"negative width", dims(1, -640, 400)},
      {"negative height", dims(2, 640, -1)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The text is the same for all cases, so the result and this flag are what show that the
    // current case failed.
    broken = 0;
    put("BAD.SLD", c.bytes);
    EXPECT_EQ(run(path("BAD.SLD")), 0);
    EXPECT_EQ(message(), cut79("Error reading slide file: " + path("BAD.SLD") + "."));
    EXPECT_EQ(broken, 1);
  }
}

// A level-2 header is 31 bytes: a slide holding nothing but the end word is
// 33 bytes long and valid.
TEST_F(SlideTest, EmptyLevelTwoSlideIsValid) {
  // The whole file is shorter than the 34 bytes of a level-1 header, so a reader that demands that
  // many before it knows the level would reject it.
  for (bool big : {false, true}) {
    SLIDE_OUT s = frame_slide(2, big);
    slide_end(&s);
    ASSERT_EQ(s.bytes.size(), 33u);
    put("E.SLD", s.bytes);
    EXPECT_EQ(run(path("E.SLD")), 1) << message();
  }
}

// ---- names ----

TEST_F(SlideTest, MissingFileLeavesTheFailureFlagAlone) {
  EXPECT_EQ(run(path("NOSUCH.SLD")), 0);
  EXPECT_EQ(message(), cut79("Error reading slide file: " + path("NOSUCH.SLD") + "."));
  // A file that cannot be opened sets the message only; one that opens but proves bad also sets
  // broken to 1.
  EXPECT_EQ(broken, 0);
}

TEST_F(SlideTest, NameWithoutExtensionGetsSld) {
  SLIDE_OUT s = frame_slide();
  slide_color(&s, 1);
  slide_vector(&s, 8, 8, 8, 8);
  slide_end(&s);
  put("v1.0/PIC.SLD", s.bytes);  // the dot of the directory does not count
  // Where file names are case-sensitive, "pic" has to find PIC.SLD while the folder keeps its
  // small "v".
  EXPECT_EQ(run(path("v1.0/pic")), 1) << message();
  EXPECT_EQ(lit(), (Pixels{{8, 8}}));
  // Messages name the argument as given, without the extension added.
  EXPECT_EQ(run(path("v1.0/other")), 0);
  EXPECT_EQ(message(), cut79("Error reading slide file: " + path("v1.0/other") + "."));
  // 40 bytes hold the 34-byte header and the colour and end inside the vector, so the file opens
  // but cannot be read to its end.
  put("v1.0/CUT.SLD", std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + 40));
  EXPECT_EQ(run(path("v1.0/cut")), 0);
  EXPECT_EQ(message(), cut79("Error reading slide file: " + path("v1.0/cut") + "."));
  EXPECT_EQ(broken, 1);
}

TEST_F(SlideTest, LongMessagesAreCutTo79Characters) {
  std::string name = path(std::string(120, 'Q') + ".SLD");
  EXPECT_EQ(run(name), 0);
  // The 26 characters before the name and its 120 Q's already pass 79, so the closing full stop is
  // always cut and is left out here.
  EXPECT_EQ(message(), cut79("Error reading slide file: " + name));
  EXPECT_EQ(std::strlen(brokmsg), 79u);
}

// ---- libraries ----

class SlideLibraryTest : public SlideTest {
 protected:
  void SetUp() override {
    // The base class must go first: put() below needs the folder it creates.
    SlideTest::SetUp();
    SLIDE_OUT a = frame_slide();
    slide_color(&a, 1);
    slide_vector(&a, 1, 1, 1, 1);
    slide_end(&a);
    // Because of that factor the point (4, 4) lands at (3, 4). The two slides differ in level,
    // byte order, pixel and colour, so a test can tell which one was drawn.
    SLIDE_OUT b = frame_slide(2, true);  // x scaled a hair below 1
    slide_color(&b, 2);
    slide_vector(&b, 4, 4, 4, 4);
    slide_end(&b);
    lib = slide_library({{"ALPHA", a.bytes}, {"BETA", b.bytes}});
    // The folder's dot checks that an extension is looked for in the file name alone.
    put("shapes.d/SHAPES.SLB", lib);
  }
  // The library's bytes, kept so that tests can damage copies: a 32-byte header, then entries of
  // 36 bytes, each a 32-byte name and a 4-byte address.
  std::vector<uint8_t> lib;
};

TEST_F(SlideLibraryTest, EntriesAreFoundByUpperCaseName) {
  // The library's extension may be left out, either name may be in small letters, and text after
  // the closing bracket is ignored.
  const struct {
    const char* arg;
    int x, y, colour;
  } cases[] = {{"SHAPES(ALPHA)", 1, 1, 1},
               {"SHAPES(beta)", 3, 4, 2},
               {"shapes.slb(Beta)", 3, 4, 2},
               {"SHAPES.SLB(ALPHA)tail", 1, 1, 1}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.arg);
    frame.assign(64000, 0);
    ASSERT_EQ(run(path(std::string("shapes.d/") + c.arg)), 1) << message();
    EXPECT_EQ(lit(), (Pixels{{c.x, c.y}}));
    EXPECT_EQ(at(c.x, c.y), c.colour);
  }
}

TEST_F(SlideLibraryTest, SlideNotInTheDirectory) {
  std::string libarg = path("shapes.d/Shapes");
  EXPECT_EQ(run(libarg + "(gamma)"), 0);
  // The slide's name is shown in capitals, the library's as it was given and without an extension.
  EXPECT_EQ(message(), cut79("Slide GAMMA not found in library " + libarg + "."));
  EXPECT_EQ(broken, 1);
}

TEST_F(SlideLibraryTest, DirectoryWithoutItsEndingEntry) {
  // 32 + 2 x 36 = 104 bytes. The search for ZETA passes both entries and meets the end of the
  // file, which must count as not found rather than as a read error.
  std::vector<uint8_t> b(lib.begin(), lib.begin() + 32 + 2 * 36);  // entries, then the file ends
  put("CUT.SLB", b);
  EXPECT_EQ(run(path("CUT(ZETA)")), 0);
  EXPECT_EQ(message(), cut79("Slide ZETA not found in library " + path("CUT") + "."));
}

TEST_F(SlideLibraryTest, InvalidHeaders) {
  // The bare slide header is 34 bytes long, more than the 32 of a library header, so it has to be
  // refused for its content and not its length.
  std::vector<uint8_t> wrong = lib, no_nul = lib, slide = frame_slide().bytes;
  wrong[8] = 's';
  no_nul[28] = ' ';
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"wrong identification", wrong},
               {"identification without its NUL", no_nul},
               {"shorter than the header", std::vector<uint8_t>(lib.begin(), lib.begin() + 31)},
               {"a slide, not a library", slide}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    broken = 0;
    put("BAD.SLB", c.bytes);
    EXPECT_EQ(run(path("BAD(ALPHA)")), 0);
    EXPECT_EQ(message(), "Slide library invalid.");
    EXPECT_EQ(broken, 1);
  }
}

TEST_F(SlideLibraryTest, EntryBeyondTheEndIsUnreadable) {
  std::vector<uint8_t> b = lib;
  // BETA's entry starts at 32 + 36 = 68 and its address at 100. Byte 103 is the highest of the
  // four, low byte first, so the address passes two thousand million.
  b[32 + 36 + 32 + 3] = 0x7F;  // BETA's address far past the end
  put("FAR.SLB", b);
  EXPECT_EQ(run(path("FAR(BETA)")), 0);
  EXPECT_EQ(message(), cut79("Error reading slide file: " + path("FAR") + "."));
  EXPECT_EQ(broken, 1);
  // One bad address does not spoil the library: ALPHA's entry is untouched and still opens.
  EXPECT_EQ(run(path("FAR(ALPHA)")), 1) << message();
}

TEST_F(SlideLibraryTest, NamesThatCannotBeOpened) {
  const struct {
    // The argument passed, and the part of it the message must show: the text before the opening
    // bracket. SHAPES.SLB does exist, yet without the closing bracket it is not opened as a
    // library.
    std::string arg, shown;
  } cases[] = {
      {path("shapes.d/SHAPES(ALPHA"), path("shapes.d/SHAPES")},  // no ")"
      {path("NOLIB(ALPHA)"), path("NOLIB")},
      {path("NOLIB.X(ALPHA).SLD"), path("NOLIB.X")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.arg);
    broken = 0;
    EXPECT_EQ(run(c.arg), 0);
    EXPECT_EQ(message(), cut79("Error reading slide file: " + c.shown + "."));
    EXPECT_EQ(broken, 0);
  }
}

TEST(SlideNames, UcaseTurnsOnlyLettersToUpperCase) {
  // An array rather than a pointer to the literal, since ucase writes in place.
  char text[] = "shapes(a-b_9z)";
  ucase(text);
  EXPECT_STREQ(text, "SHAPES(A-B_9Z)");
}

}  // namespace
