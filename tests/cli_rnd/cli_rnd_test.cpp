// celbuild run as a process on rendering replay files: every way such a
// file can be refused, and lists mixing slides and renderings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/cli/fli_decode.h"
#include "tests/support/run.h"
#include "tools/writers/rndwriter.h"
#include "tests/support/slides.h"
#include "tools/writers/slidewriter.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Verts = std::vector<std::pair<int, int>>;


// Gives each test its own temporary tree. Inputs and results live in "work", while the "io" path
// handed to run_program lies beside it, so whatever lands there stays out of the directory listing
// made by the refusal test.
class CelbuildReplay : public testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("cli_rnd_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir / "work");
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    fs::remove_all(dir, ec);
  }
  fs::path at(const std::string& name) const { return dir / "work" / name; }
  void put(const std::string& name, const Bytes& b) const { write_bytes(at(name), b); }
  void put_text(const std::string& name, const std::string& s) const {
    put(name, Bytes(s.begin(), s.end()));
  }
  RUN run(const std::vector<std::string>& args) const {
    return run_program(at(""), dir / "io", CELBUILD_EXE, args);
  }
};

// Follows directly after the bracketed device numbers in the expected output. It names X.RND, so
// it fits only tests that list the file under that name. It must stay above kFails, whose
// initialiser copies it.
const std::string kNotice =
    "\n\n** Please replace X.RND **"
    "\n\nCelbuild 1.01 can process .rnd files produced by Tonalizer 1.1x,"
    "\nregardless of computer type.  The .rnd file MUST be a VGA 320x200x256"
    "\nresolution file.\n"
    "\nPlease refer to Appendix F in your Quillmar Zelvanor reference manual."
    "\n\n**NOTE: For your convenience SETRND.BAT has been created in this directory."
    "\n        Type SETRND to properly set TONALRDFILE for Tonalizer. Then, re-render"
    "\n        the file with Tonalizer configured for HARDCOPY 256 colour map.\n";

// Builds the full standard output of a run that reaches its end; body holds the progress lines,
// each with its own newline. The frame count may be 0, as in the cut polygon case.
std::string success(const std::string& body, int frames) {
  return "\nCreating Quillmar Zelvanor file: MOVIE.FLI\n" + body + "\n" + std::to_string(frames) +
         " frames compiled.\nQuillmar Zelvanor file MOVIE.FLI successfully created.\n";
}

// A two-colour map and one square in colour 1: the sound file that several cases then damage in
// one place.
Bytes good_file(bool long_form = false) {
  Bytes b = rnd_header(long_form);
  rnd_put_cmap(b, {63, 0, 0, 0, 63, 0});
  rnd_put_poly(b, 1, {{0, 200}, {100, 200}, {100, 100}, {0, 100}});
  return b;
}

Bytes cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

// Overrides only the two dimensions and leaves the other device fields at their defaults, which
// the 640 by 480 case expects to see echoed in the error. There are no polygons, yet the 1320 by
// 200 case still expects one compiled frame.
Bytes with_device(int xdots, int ydots) {
  RND_DEVICE d;
  d.xdots = xdots;
  d.ydots = ydots;
  Bytes b = rnd_header(false, d);
  rnd_put_cmap(b, {1, 2, 3});
  return b;
}

// One damaged or odd input with everything the run must produce. file is a plain function pointer,
// so the bytes are built when the test runs and the lambdas in the table must not capture
// anything. A status of 0 does not imply an empty err: some cases complain and still finish.
struct FailCase {
  const char* name;
  Bytes (*file)();
  int status;
  std::string out, err;
  bool setrnd;  // "setrnd.bat" written
};

const FailCase kFails[] = {
    {"fewer_than_40_bytes", [] { return cut(good_file(), 39); }, 255,
     "", "Error reading rendering file header: X.RND.\n", false},
    {"signature_differs",
     [] {
       Bytes b = good_file();
       // Alters one byte and keeps the length, so the expected message differs from that of the
       // files cut short.
       b[10] = 'r';
       return b;
     },
     255, "", "Old, incompatible, or bad rendering file: X.RND.\n", false},
    // A file cut short before its polygons is damaged, not made for
    // another device: no device notice, and no batch file is claimed.
    {"header_cut_short", [] { return cut(good_file(), 44); }, 255,
     "", "Error reading rendering file header: X.RND.\n", false},
    {"long_header_cut_in_the_name",
     [] { return cut(good_file(true), 100); }, 255, "", "Error reading rendering file header: X.RND.\n",
     false},
    {"colour_map_cut_short",
     [] {
       Bytes b = rnd_header(false);
       rnd_put_code(b, 2007);
       // The entry is written whole and then loses its last byte, so the file ends inside the map.
       rnd_put_cmap_entry(b, 0, 1, 2, 3);
       b.pop_back();
       return b;
     },
     255, "", "Error reading rendering file header: X.RND.\n", false},
    {"device_640_by_480", [] { return with_device(640, 480); }, 1,
     "\n**ERROR: Improper render file format. [640,480,10000,13100,256,63,64]" + kNotice, "", true},
    {"continuous_colour_2012",
     [] {
       Bytes b = rnd_header(false);
       rnd_put_code(b, 2007);
       // Here the code comes after 2007, while the next case puts its code straight after the
       // header; both must give the same message.
       rnd_put_code(b, 2012);
       return b;
     },
     255, "", "Error.  This is a continuous colour\n        rendering file.\n", false},
    {"continuous_colour_2013",
     [] {
       Bytes b = rnd_header(false);
       rnd_put_code(b, 2013);
       return b;
     },
     255, "", "Error.  This is a continuous colour\n        rendering file.\n", false},
    {"record_among_polygons_that_is_no_polygon",
     [] {
       Bytes b = good_file();
       // The bad code follows a valid polygon, so processing has already begun: the progress lines
       // are expected on standard output along with status 3.
       rnd_put_code(b, 2006);
       return b;
     },
     3, "\nCreating Quillmar Zelvanor file: MOVIE.FLI\nProcessing file X.RND...\n",
     "\nItem in file is not a colour mapped polygon.\nCode received = 2006\n"
     "Abnormal program termination\n",
     false},
    {"polygon_cut_short",
     [] {
       Bytes b = good_file();
       rnd_put_poly(b, 0, {{0, 0}, {5, 5}, {9, 0}});
       // Dropping three bytes ends the file inside the second polygon. The run is still expected
       // to finish with status 0, but with no frames counted.
       b.resize(b.size() - 3);
       return b;
     },
     0, success("Processing file X.RND...\n", 0), "Error reading rendering replay file.\n", false},
    {"stray_code_before_the_map_ends",
     [] {
       Bytes b = rnd_header(false);
       // A single stray byte ahead of the map is expected to draw the message twice, and the frame
       // is still compiled.
       b.push_back(1);
       rnd_put_cmap(b, {1, 2, 3});
       return b;
     },
     0, success("Processing file X.RND...\n", 1),
     "Some unknown code found.\nSome unknown code found.\n", false},
    {"width_whose_text_ends_in_320", [] { return with_device(1320, 200); }, 0,
     success("Processing file X.RND...\n", 1), "", false},
};

// GoogleTest finds this by argument lookup and prints the case name instead of a dump of the
// struct's bytes.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

// Adds GetParam to the same fixture, so the parameterised cases and the plain TEST_F share its
// directory handling.
class Refusals : public CelbuildReplay, public testing::WithParamInterface<FailCase> {};

TEST_P(Refusals, MessagesStatusAndFilesLeft) {
  const FailCase& c = GetParam();
  // Stored in lower case but listed as X.RND, so the program has to find it whatever the case; the
  // messages repeat the spelling in the list.
  put("x.rnd", c.file());
  put_text("list", "X.RND\n");
  RUN r = run({"list", "movie"});
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  // Compared both ways, so a batch file written when none is due also fails the test.
  EXPECT_EQ(fs::exists(at("setrnd.bat")), c.setrnd);
  if (c.setrnd) {
    EXPECT_EQ(read_text(at("setrnd.bat")), "SET TONALRDFILE=320,200,10000,13100,256,63,64");
  }
  // rfind with position 0 can match only at the start of a name, so this checks that no file
  // beginning with "core" is left behind, even after an abnormal termination.
  for (auto& e : fs::directory_iterator(at("")))
    EXPECT_EQ(e.path().filename().string().rfind("core", 0), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Replay, Refusals, testing::ValuesIn(kFails),
                         [](const testing::TestParamInfo<FailCase>& i) {
                           // The case name becomes part of the test name, where GoogleTest accepts
                           // only letters, digits and underscores, and each must be unique.
                           return std::string(i.param.name);
                         });

// A rendering whose n colours start at `first`, one vertical bar of each.
Bytes bars(int first, int n, bool long_form) {
  Bytes rgb;
  for (int i = 0; i < n; i++) {
    // 262144 is 64 cubed, so v splits into three 6-bit components. The multiplier is odd, so
    // different indices below 262144 give different colours, and equal indices in two files give
    // equal ones. Index 1 gives 40503, which splits into 55, 56 and 9.
    int v = (first + i) * 40503 % 262144;
    rgb.push_back(uint8_t(v & 63));
    rgb.push_back(uint8_t((v >> 6) & 63));
    rgb.push_back(uint8_t(v >> 12));
  }
  Bytes b = rnd_header(long_form);
  rnd_put_cmap(b, rgb);
  // Bar i covers columns 2i and 2i + 1, so 160 bars fill the 320 columns; further colours would be
  // in the map without a bar.
  for (int i = 0; i < n && i < 160; i++) rnd_put_poly(b, i, {{2 * i, 190}, {2 * i + 1, 190},
                                                             {2 * i + 1, 20}, {2 * i, 20}});
  return b;
}

TEST_F(CelbuildReplay, MixedListSharesOneReducedPaletteAcrossItsRenderings) {
  put("a.sld", line_slide(2, 50));
  put("r1.rnd", bars(0, 160, false));
  put("r2.rnd", bars(100, 160, true));  // 60 colours shared with r1: 260 in all
  // R2 is listed without an extension, and the expected output names R2.RND, so the program must
  // supply it. The slide appears at both ends to show that its own palette returns after the
  // renderings.
  put_text("list", "A.SLD\nR1.RND\nR2\nA.SLD\n");
  RUN r = run({"list", "movie"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "Total number of colors for all frames exceeds 256.\n"
            "Compressing the palette from 260 to 256 colors...\n");
  EXPECT_EQ(r.out, success("Processing slide file A.SLD...\nProcessing file R1.RND...\n"
                           "Processing file R2.RND...\nProcessing slide file A.SLD...\n",
                           4));
  FLI_VIEW v;
  // An empty result also proves that every frame and the ring frame were decoded, which the
  // indexing below relies on.
  ASSERT_EQ(fli_decode(read_bytes(at("movie.fli")), &v), "");
  ASSERT_EQ(v.frames, 4);
  // The palette comes with the first rendering and with the slide after the
  // renderings; the second rendering shares the first one's.
  EXPECT_EQ(v.chunk_types[1].front(), 11);
  EXPECT_TRUE(v.pictures[1].cmap == v.pictures[2].cmap);
  // With no colour chunk in this frame, the decoder carries the previous map forward.
  for (int t : v.chunk_types[2]) EXPECT_NE(t, 11);
  EXPECT_EQ(v.chunk_types[3].front(), 11);
  EXPECT_TRUE(v.pictures[0].cmap == v.pictures[3].cmap);

  // Each bar shows its colour, or the nearest the palette kept.
  const uint8_t* pal = v.pictures[1].cmap.data();
  for (int f = 1; f <= 2; f++) {
    Bytes file = read_bytes(at(f == 1 ? "r1.rnd" : "r2.rnd"));
    // The offset depends on the header form: r1 was built with the short one and r2 with the long
    // one.
    size_t maps = f == 1 ? 46 : 128;  // the entries follow RDCMAPB
    for (int i = 0; i < 160; i++) {
      // Entries are nine bytes apart after one skipped byte, with the components at 3, 5 and 7.
      // For bar 2 of r1 the entry starts at 46 + 1 + 18 = 65, so they lie at 68, 70 and 72.
      const uint8_t* e = file.data() + maps + 1 + 9 * i;
      uint8_t c[3] = {e[3], e[5], e[7]};
      int best = 0, bestd = 1 << 30;
      for (int k = 0; k < 256; k++) {
        int d = 0;
        for (int j = 0; j < 3; j++) d += (c[j] - pal[3 * k + j]) * (c[j] - pal[3 * k + j]);
        // The strict comparison keeps the lowest index on a tie. The pixel is compared with that
        // index and not by colour, so the program must settle ties the same way.
        if (d < bestd) bestd = d, best = k;
      }
      // Row 100 lies inside the bars, which run from 20 to 190, whichever edge y is counted from;
      // row 5 below lies outside them either way.
      ASSERT_EQ(v.pictures[f].pixels[100 * 320 + 2 * i], best) << "frame " << f << " bar " << i;
    }
    EXPECT_EQ(v.pictures[f].pixels[5 * 320], 0);  // not covered
  }
}

}  // namespace
