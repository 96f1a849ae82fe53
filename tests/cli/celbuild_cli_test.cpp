// celbuild run as a child process in a fresh directory: its messages, the
// streams they go to, its exit status, and the files it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/cli/fli_decode.h"
#include "tests/support/run.h"
#include "tests/support/slides.h"
#include "tools/writers/slidewriter.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kUsage =
    "\nUsage: CELBUILD [-v] <.RND, .SLD or file> <fliname> [speed]\n\n"
    "  Use the -v option to view the VGA screen while\n"
    "  converting.\n\n"
    "  If [speed] is omitted, the default is 5.\n";
const std::string kNothing = "\n** Nothing to process **\n" + kUsage;


// What line_slide(color, up) looks like in the frame.
Bytes line_picture(int color, int up) {
  Bytes p(64000, 0);
  std::fill_n(p.begin() + (199 - up) * 320, 320, static_cast<uint8_t>(color));
  return p;
}

// A rendering replay file for the converter's device (or another width),
// with the given colours and one rectangle per colour after the first.
// An animated GIF of `frames` images of one pixel each, on a 320 x 200
// screen of two colours: small on the disk, long to convert.
Bytes many_frame_gif(int frames) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', 64, 1, 200, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  for (int i = 0; i < frames; i++) {
    const uint8_t x = uint8_t(i % 256), y = uint8_t(i / 256 % 200);
    const uint8_t frame[] = {0x21, 0xF9, 4, 0, 1, 0, 0, 0,                  // one hundredth of a second
                             0x2C, x, 0, y, 0, 1, 0, 1, 0, 0,              // a 1 x 1 image at x, y
                             2, 2, 0x4C, 0x01, 0x00};                     // clear, colour 1, end
    b.insert(b.end(), std::begin(frame), std::end(frame));
  }
  b.push_back(0x3B);
  return b;
}

Bytes replay_file(int xdots, int ncolours, bool cut_last_polygon = false) {
  const char sig[] = "Tonalizer Rendering Slide\r\n";
  Bytes b(sig, sig + 27);
  auto w16 = [&](int v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  b.push_back(0);  // short header
  b.push_back(0);  // type
  b.push_back(0);  // level
  for (int v : {xdots, 200, 256, 63, 64, 13100, 10000, 0}) w16(v);
  b.push_back(7);  // colour map begins
  for (int i = 0; i < ncolours; i++) {
    b.push_back(8);
    w16(i);
    w16((i * 7) % 64);
    w16((i * 13 + 5) % 64);
    w16((i * 29 + 11) % 64);
  }
  b.push_back(9);  // colour map ends
  for (int i = 1; i < ncolours; i++) {
    b.push_back(10);
    w16(0);
    w16(i);
    w16(i);
    w16(4);
    int x0 = 10 * i, y0 = 20 + 5 * i;
    for (int v : {x0, y0, x0 + 40, y0, x0 + 40, y0 + 30, x0, y0 + 30}) w16(v);
  }
  if (cut_last_polygon) b.resize(b.size() - 5);
  return b;
}

class Celbuild : public ::testing::Test {
 protected:
  fs::path base, dir;

  void SetUp() override {
    std::random_device rd;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string tag = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : tag)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    base = fs::temp_directory_path() / ("celbuild-cli-" + tag + "-" + std::to_string(rd()));
    dir = base / "work";
    fs::create_directories(dir);
    fs::create_directories(base / "io");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(base, ec);
  }

  fs::path at(const std::string& rel) const { return dir / rel; }
  void put(const std::string& rel, const Bytes& b) const {
    fs::create_directories(at(rel).parent_path());
    write_bytes(at(rel), b);
  }
  void put_text(const std::string& rel, const std::string& s) const { put(rel, Bytes(s.begin(), s.end())); }

  // Runs the program in the work directory; `shell_prefix` goes before the
  // command (environment settings, limits).
  RUN run(const std::vector<std::string>& args, const std::string& input = "",
          const char* exe = CELBUILD_EXE, const std::string& shell_prefix = "") const {
    return run_program(dir, base / "io", exe, args, input, shell_prefix);
  }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::string success(const std::string& shown, const std::string& body, int frames) {
  return "\nCreating Quillmar Zelvanor file: " + shown + "\n" + body + "\n" + std::to_string(frames) +
         " frames compiled.\nQuillmar Zelvanor file " + shown + " successfully created.\n";
}

// ---- usage and the command line without an input ----

struct USAGE_CASE {
  std::vector<std::string> args;
  int status;
  const std::string* err;
};

TEST_F(Celbuild, UsageAndMissingInput) {
  const USAGE_CASE cases[] = {
      {{}, 0, &kUsage},
      {{"-?"}, 0, &kUsage},
      {{"-u"}, 0, &kUsage},
      {{"-Usage"}, 0, &kUsage},
      {{"-x", "-?"}, 0, &kUsage},
      {{"-v", "-u"}, 0, &kUsage},
      {{"-v"}, 255, &kNothing},
      {{"-x"}, 255, &kNothing},
      {{"-"}, 255, &kNothing},
      {{"-x", "-Vga", "-q"}, 255, &kNothing},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    SCOPED_TRACE("args: " + label);
    RUN r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, *c.err);
    EXPECT_TRUE(entries().empty());
  }
}

TEST_F(Celbuild, ScriptThatCannotBeOpened) {
  RUN r = run({"nolist", "movie"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot open script file: NOLIST\n");

  // Without an output name the prompt comes first.
  r = run({"no.list"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "\nName for .FLI file [NO]: ");
  EXPECT_EQ(r.err, "Cannot open script file: NO.LIST\n");
  EXPECT_TRUE(entries().empty());
}

// ---- the output name, the prompt and the speed ----

struct NAME_CASE {
  std::vector<std::string> args;
  std::string input;   // standard input
  std::string prompt;  // "" when no prompt is expected
  std::string created; // the file as it lands on disk
  std::string shown;   // the name in the messages
  std::string processed;
  int speed;
};

TEST_F(Celbuild, OutputNameAndSpeed) {
  const std::string pic_prompt = "\nName for .FLI file [PIC]: ";
  const NAME_CASE cases[] = {
      {{"pic.sld"}, "\n", pic_prompt, "PIC.fli", "PIC.FLI", "PIC.SLD", 5},
      {{"pic.sld"}, "", pic_prompt, "PIC.fli", "PIC.FLI", "PIC.SLD", 5},
      {{"pic.sld"}, "Movie\n", pic_prompt, "Movie.fli", "MOVIE.FLI", "PIC.SLD", 5},
      {{"pic.sld"}, "My Movie.x\r\n", pic_prompt, "My Movie.x", "MY MOVIE.X", "PIC.SLD", 5},
      // Blanks typed around the name are no part of it; a reply of blanks
      // alone is no reply.
      {{"pic.sld"}, "  Movie \t\n", pic_prompt, "Movie.fli", "MOVIE.FLI", "PIC.SLD", 5},
      {{"pic.sld"}, "   \n", pic_prompt, "PIC.fli", "PIC.FLI", "PIC.SLD", 5},
      {{"pic.sld", "movie"}, "", "", "movie.fli", "MOVIE.FLI", "PIC.SLD", 5},
      {{"pic.sld", "movie.flc", "10"}, "", "", "movie.flc", "MOVIE.FLC", "PIC.SLD", 10},
      {{"pic.sld", "movie", "fast"}, "", "", "movie.fli", "MOVIE.FLI", "PIC.SLD", 0},
      {{"pic.sld", "movie", "70000"}, "", "", "movie.fli", "MOVIE.FLI", "PIC.SLD", 70000 - 65536},
      {{"pic.sld", "movie", "-2"}, "", "", "movie.fli", "MOVIE.FLI", "PIC.SLD", -2},
      {{"pic.sld", "-v", "movie"}, "", "", "-v.fli", "-V.FLI", "PIC.SLD", 0},
      {{"-x", "pic.sld", "m", "7", "extra"}, "", "", "m.fli", "M.FLI", "PIC.SLD", 7},
      {{"pic.sld", "out.d/movie"}, "", "", "out.d/movie.fli", "OUT.D/MOVIE.FLI", "PIC.SLD", 5},
      {{"frames.v1/pic.sld"},
       "\n",
       "\nName for .FLI file [FRAMES.V1/PIC]: ",
       "frames.v1/PIC.fli",
       "FRAMES.V1/PIC.FLI",
       "FRAMES.V1/PIC.SLD",
       5},
      {{"long-name-" + std::string(90, 'n') + ".sld"},
       "",
       "\nName for .FLI file [LONG-NAME-" + std::string(90, 'N') + "]: ",
       "LONG-NAME-" + std::string(90, 'N') + ".fli",
       "LONG-NAME-" + std::string(90, 'N') + ".FLI",
       "LONG-NAME-" + std::string(90, 'N') + ".SLD",
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("created: " + c.created);
    fs::remove_all(dir);
    fs::create_directories(dir / "out.d");
    put("pic.sld", line_slide(1, 0));
    put("frames.v1/pic.sld", line_slide(1, 0));
    put("long-name-" + std::string(90, 'n') + ".sld", line_slide(1, 0));
    put_text("setrnd.bat", "keep");

    RUN r = run(c.args, c.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.prompt + success(c.shown, "Processing slide file " + c.processed + "...\n", 1));
    ASSERT_TRUE(fs::exists(at(c.created)));
    FLI_VIEW v;
    ASSERT_EQ(fli_decode(read_bytes(at(c.created)), &v), "");
    EXPECT_EQ(v.speed, c.speed);
    EXPECT_EQ(v.frames, 1);
    EXPECT_FALSE(fs::exists(at("temp.$$$")));
    EXPECT_EQ(read_text(at("setrnd.bat")), "keep");
  }
}

// ---- the list of drawings ----

struct LIST_CASE {
  const char* what;
  std::string list;
  std::string messages;     // between the "Creating" line and the count
  std::vector<int> slides;  // which slide each frame shows (its colour)
  int count;                // the count in the final message
};

TEST_F(Celbuild, ListEntries) {
  const std::string name63 = std::string(59, 'Q') + ".SLD";
  const LIST_CASE cases[] = {
      {"two slides", "A.SLD\nB.SLD\n",
       "Processing slide file A.SLD...\nProcessing slide file B.SLD...\n", {1, 2}, 2},
      {"lower case, CR LF, no final line end", "a.sld\r\nb.sld",
       "Processing slide file A.SLD...\nProcessing slide file B.SLD...\n", {1, 2}, 2},
      {"name without extension", "frame\n", "Processing slide file FRAME.SLD...\n", {3}, 1},
      {"blank and starred lines", "\n*\nA.SLD *\n\n*B.SLD\nB.SLD\n", "Processing slide file B.SLD...\n", {2}, 1},
      {"missing files are skipped", "MISSING\nA.SLD\ngone.sld\n",
       ">>[MISSING] File not found, skipping...\nProcessing slide file A.SLD...\n"
       ">>[GONE] File not found, skipping...\n",
       {1}, 1},
      {"library entries", "SHAPES(BOX)\nshapes(box).sld\nNOLIB(BOX)\n",
       "Processing slide file SHAPES(BOX).SLD...\nProcessing slide file SHAPES(BOX).SLD...\n"
       ">>[NOLIB(BOX)] File not found, skipping...\n",
       {4, 4}, 2},
      {"a library entry without its closing parenthesis is looked for as named", "SHAPES(BOX\nA.SLD\n",
       ">>[SHAPES(BOX] File not found, skipping...\nProcessing slide file A.SLD...\n", {1}, 1},
      // Not a slide by its extension, so not looked for in the library.
      {"a library named with its extension", "SHAPES.SLB(BOX)\nA.SLD\n",
       ">>[SHAPES] File not found, skipping...\nProcessing slide file A.SLD...\n", {1}, 1},
      {"blanks around a name are no part of it, and a line of blanks is blank", "A.SLD  \n\tB.SLD\t\n   \n",
       "Processing slide file A.SLD...\nProcessing slide file B.SLD...\n", {1, 2}, 2},
      {"Ctrl-Z ends the list", "A.SLD\n\x1a" "B.SLD\n", "Processing slide file A.SLD...\n", {1}, 1},
      {"long lines are read in pieces of 63", name63 + "B.SLD\n",
       "Processing slide file " + name63 + "...\nProcessing slide file B.SLD...\n", {5, 2}, 2},
      {"a line of exactly 63 characters", name63 + "\nA.SLD\n",
       "Processing slide file " + name63 + "...\nProcessing slide file A.SLD...\n", {5, 1}, 2},
      // The name shown is all but its last extension: one of many numbered
      // frames can be told from the others; a dot in a folder is no
      // extension.
      {"names not found show their folders and all but their last extension",
       "clip.0001.png\n../f/x.png\nsub/dir.x/y\nA.B.SLD\nA.SLD\n",
       ">>[CLIP.0001] File not found, skipping...\n>>[../F/X] File not found, skipping...\n"
       ">>[SUB/DIR.X/Y] File not found, skipping...\n>>[A.B] File not found, skipping...\n"
       "Processing slide file A.SLD...\n",
       {1}, 1},
      {"three drawings", "A.SLD\nA.SLD\nB.SLD\n",
       "Processing slide file A.SLD...\nProcessing slide file A.SLD...\nProcessing slide file B.SLD...\n",
       {1, 1, 2}, 3},
  };
  put("a.sld", line_slide(1, 10));
  put("b.sld", line_slide(2, 20));
  put("frame.sld", line_slide(3, 30));
  put(name63, line_slide(5, 50));
  write_bytes(at("shapes.slb"), slide_library({{"BOX", line_slide(4, 40)}}));
  // Files whose names are only an extension: a blank line never names them.
  put(".sld", line_slide(6, 60));
  put_text(".rnd", "not a drawing");
  const int up[] = {0, 10, 20, 30, 40, 50};

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put_text("list", c.list);
    RUN r = run({"list", "movie", "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, success("MOVIE.FLI", c.messages, c.count));
    EXPECT_EQ(read_text(at("list")), c.list) << "the list is left as it was";
    EXPECT_FALSE(fs::exists(at("temp.$$$")));

    FLI_VIEW v;
    ASSERT_EQ(fli_decode(read_bytes(at("movie.fli")), &v), "");
    EXPECT_EQ(v.speed, 3);
    ASSERT_EQ(v.frames, c.slides.size());
    for (size_t i = 0; i < c.slides.size(); i++) {
      int k = c.slides[i];
      EXPECT_TRUE(v.pictures[i].pixels == line_picture(k, up[k])) << "frame " << i + 1;
    }
    EXPECT_TRUE(v.after_ring.pixels == v.pictures[0].pixels);
  }
}

TEST_F(Celbuild, FramesOfSlides) {
  put("a.sld", line_slide(1, 10));
  put("b.sld", line_slide(2, 20));
  put_text("list", "A.SLD\nB.SLD\nB.SLD\n");
  RUN r = run({"list", "movie"});
  ASSERT_EQ(r.status, 0) << r.err;
  Bytes file = read_bytes(at("movie.fli"));
  FLI_VIEW v;
  ASSERT_EQ(fli_decode(file, &v), "");
  EXPECT_EQ(v.magic, 0xAF11);
  EXPECT_EQ(v.width, 320);
  EXPECT_EQ(v.height, 200);
  EXPECT_EQ(v.depth, 8);
  EXPECT_EQ(v.speed, 5);
  ASSERT_EQ(v.frames, 3);
  // Frame 1 is whole (colour map and picture); later frames are changes
  // in the pixels only, since every slide shares one colour map; the third
  // picture equals the second, and the ring frame leads back to the first.
  EXPECT_EQ(v.chunk_types[0], (std::vector<int>{11, 15}));
  EXPECT_EQ(v.chunk_types[1], (std::vector<int>{12}));
  EXPECT_EQ(v.chunk_types[2], (std::vector<int>{}));
  EXPECT_EQ(v.frame_sizes[2], 16u);
  EXPECT_EQ(v.chunk_types[3], (std::vector<int>{12}));
  EXPECT_EQ(file.size(), 128 + v.size + v.frame_sizes[3]);
  // The slide colour map: primaries, whites, hues and the greys at the end.
  const uint8_t* m = v.pictures[0].cmap.data();
  EXPECT_EQ(Bytes(m, m + 30), (Bytes{0, 0, 0, 63, 0, 0, 63, 63, 0, 0, 63, 0, 0, 63, 63, 0, 0, 63, 63, 0, 63,
                                     63, 63, 63, 63, 63, 63, 63, 63, 63}));
  EXPECT_EQ(Bytes(m + 250 * 3, m + 768), (Bytes{20, 20, 20, 29, 29, 29, 37, 37, 37, 46, 46, 46, 54, 54, 54, 63, 63, 63}));
}

TEST_F(Celbuild, NothingFoundMakesNoFile) {
  put_text("list", "MISSING\n*\nGONE.SLD\n");
  RUN r = run({"list", "movie"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out,
            "\nCreating Quillmar Zelvanor file: MOVIE.FLI\n>>[MISSING] File not found, skipping...\n"
            ">>[GONE] File not found, skipping...\n");
  EXPECT_EQ(r.err, "Files not found, nothing to process.\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"list"}));
}

TEST_F(Celbuild, SlideReaderFailureStopsTheRun) {
  put("a.sld", line_slide(1, 10));
  Bytes bad = line_slide(2, 20);
  bad.resize(20);
  put("bad.sld", bad);
  put_text("list", "A.SLD\nBAD.SLD\nA.SLD\n");
  RUN r = run({"list", "movie"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "\nCreating Quillmar Zelvanor file: MOVIE.FLI\nProcessing slide file A.SLD...\n"
            "Processing slide file BAD.SLD...\nError reading slide file: BAD.SLD.\n");
  // No half-made animation is left.
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.sld", "bad.sld", "list"}));
}

// ---- the temporary script ----

TEST_F(Celbuild, UsersOwnTempScriptIsKept) {
  put("a.sld", line_slide(1, 10));
  put_text("temp.$$$", "A.SLD\n");
  RUN r = run({"temp.$$$", "movie"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, success("MOVIE.FLI", "Processing slide file A.SLD...\n", 1));
  EXPECT_EQ(read_text(at("temp.$$$")), "A.SLD\n");
}

TEST_F(Celbuild, StaleTempScriptIsReplacedAndRemoved) {
  put("a.sld", line_slide(1, 10));
  put("b.sld", line_slide(2, 20));
  put_text("temp.$$$", "B.SLD\nB.SLD\n");
  RUN r = run({"a.sld", "movie"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, success("MOVIE.FLI", "Processing slide file A.SLD...\n", 1));
  EXPECT_FALSE(fs::exists(at("temp.$$$")));
}

TEST_F(Celbuild, TempScriptThatCannotBeWritten) {
  put("a.sld", line_slide(1, 10));
  fs::create_directory(at("temp.$$$"));
  RUN r = run({"a.sld", "movie"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot open script file: temp.$$$\n");
  EXPECT_TRUE(fs::is_directory(at("temp.$$$")));
  EXPECT_FALSE(fs::exists(at("movie.fli")));
}

// The one-line list is the run's own file: a run of a single drawing that
// fails, wherever it fails, leaves it no more than one that succeeds.
TEST_F(Celbuild, FailedRunOfOneDrawingTakesItsTempScriptAway) {
  put("a.sld", line_slide(1, 10));
  Bytes bad = line_slide(2, 20);
  bad.resize(20);
  put("bad.sld", bad);
  put("wide.rnd", replay_file(640, 3));
  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"a.sld", "nodir/out"}, 255, "Cannot create FLI file: nodir/out.fli\n"},
      {{"missing.sld", "out"}, 255, "Files not found, nothing to process.\n"},
      {{"bad.sld", "out"}, 255, ""},
      {{"wide.rnd", "out"}, 1, nullptr},
  };
  for (const auto& c : cases) {
    RUN r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    if (c.err) {
      EXPECT_EQ(r.err, c.err) << c.args[0];
    }
    EXPECT_FALSE(fs::exists(at("temp.$$$"))) << c.args[0];
  }
}

// ---- output that cannot be written ----

TEST_F(Celbuild, OutputOnAFullDevice) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  put("a.sld", line_slide(1, 10));
  fs::create_symlink("/dev/full", at("out.fli"));
  RUN r = run({"a.sld", "out"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot create FLI file: out.fli\n");
  EXPECT_TRUE(fs::is_symlink(at("out.fli")));
}

TEST_F(Celbuild, OutputInAMissingDirectory) {
  put("a.sld", line_slide(1, 10));
  RUN r = run({"a.sld", "nodir/out"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot create FLI file: nodir/out.fli\n");
}

// A name that ends at a folder or a drive has no file name to take the
// extension: it is refused, and no hidden ".fli" is made anywhere.
TEST_F(Celbuild, OutputWithoutAFileName) {
  put("a.sld", line_slide(1, 10));
  fs::create_directories(at("sub"));
  for (std::string out : {"", "sub/", "sub\\", "C:"}) {
    RUN r = run({"a.sld", out});
    EXPECT_EQ(r.status, 255) << out;
    EXPECT_EQ(r.out, "") << out;
    EXPECT_EQ(r.err, "Cannot create FLI file: " + out + "\n") << out;
    EXPECT_FALSE(fs::exists(at(".fli"))) << out;
    EXPECT_FALSE(fs::exists(at("sub/.fli"))) << out;
    EXPECT_FALSE(fs::exists(at("temp.$$$"))) << out;
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.sld", "sub"}));
}

TEST_F(Celbuild, FrameThatCannotBeWritten) {
  // A file may grow to one block: the header fits, frame 1 does not. The
  // limit's signal does not end the program: the write comes up short.
  put("a.sld", line_slide(1, 10));
  put("b.sld", line_slide(2, 20));
  put_text("list", "A.SLD\nB.SLD\n");
  RUN r = run({"list", "movie"}, "", CELBUILD_EXE, "ulimit -f 1;");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "\nCreating Quillmar Zelvanor file: MOVIE.FLI\nProcessing slide file A.SLD...\n");
  EXPECT_EQ(r.err, "Error creating next frame.\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.sld", "b.sld", "list"}));
}

// ---- the animation from before ----

// A run that fails leaves the animation of that name as it was, byte for
// byte, and nothing beside it; and where there was none, it makes none.
TEST_F(Celbuild, PreviousAnimationSurvivesEveryFailedRun) {
  put("a.sld", line_slide(1, 10));
  put("b.sld", line_slide(2, 20));
  Bytes bad = line_slide(2, 20);
  bad.resize(20);
  put("bad.sld", bad);
  put_text("good", "A.SLD\nB.SLD\nA.SLD\n");
  put_text("missing", "CUBE00\nCUBE01.SLD\n");  // run from the wrong folder: none is here
  put_text("broken", "A.SLD\nBAD.SLD\n");
  put_text("again", "B.SLD\nA.SLD\n");
  const struct {
    const char* list;
    const char* shell_prefix;
    int status;
    const char* err;
    bool live;  // with -v, on the machine that has a display of its own
  } cases[] = {
      {"missing", "", 255, "Files not found, nothing to process.\n", false},
      {"broken", "", 255, "", false},
      // A full disk: the file may grow to two blocks, and a frame is more.
      {"again", "ulimit -f 2;", 255, "Error creating next frame.\n", false},
      {"missing", "", 255, "Files not found, nothing to process.\n", true},
      {"broken", "", 255, "", true},
      {"again", "ulimit -f 2;", 255, "Error creating next frame.\n", true},
  };
  const std::vector<std::string> inputs = entries();
  for (bool had_one : {true, false}) {
    std::error_code ec;
    fs::remove(at("movie.fli"), ec);
    Bytes before;
    if (had_one) {
      ASSERT_EQ(run({"good", "movie"}).status, 0);
      before = read_bytes(at("movie.fli"));
      ASSERT_GT(before.size(), 2048u);
    }
    for (const auto& c : cases) {
      std::string what = std::string(c.live ? "-v " : "") + c.list + (had_one ? " over an animation" : "");
      RUN r = c.live ? run({"-v", c.list, "movie"}, "", CELBUILD_HEADLESS_EXE, c.shell_prefix)
                     : run({c.list, "movie"}, "", CELBUILD_EXE, c.shell_prefix);
      EXPECT_EQ(r.status, c.status) << what;
      EXPECT_EQ(r.err, c.err) << what;
      std::vector<std::string> want = inputs;
      if (had_one) {
        EXPECT_EQ(read_bytes(at("movie.fli")), before) << what;
        want.push_back("movie.fli");
        std::sort(want.begin(), want.end());
      }
      EXPECT_EQ(entries(), want) << what << ": nothing left beside it";
    }
  }
}

// A run that succeeds puts the new animation in the place of the file the
// name leads to: the same file in another letter case, a link's target
// (the link stays), with the old file's permission bits.
TEST_F(Celbuild, FinishedRunReplacesThePreviousAnimation) {
  put("a.sld", line_slide(1, 10));
  put("b.sld", line_slide(2, 20));
  put_text("one", "A.SLD\n");
  put_text("two", "A.SLD\nB.SLD\n");
  ASSERT_EQ(run({"one", "MOVIE"}).status, 0);
  const fs::perms bits = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(at("MOVIE.fli"), bits);
  fs::create_directories(at("keep"));
  fs::create_symlink("keep/real.fli", at("link.fli"));
  ASSERT_EQ(run({"one", "link"}).status, 0);
  const Bytes one_frame = read_bytes(at("MOVIE.fli"));

  RUN r = run({"two", "movie"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, success("MOVIE.FLI",
                           "Processing slide file A.SLD...\nProcessing slide file B.SLD...\n", 2));
  FLI_VIEW v;
  ASSERT_TRUE(fli_read_header(read_bytes(at("MOVIE.fli")), &v));
  EXPECT_EQ(v.frames, 2);
  EXPECT_EQ(fs::status(at("MOVIE.fli")).permissions() & fs::perms::all, bits);

  r = run({"two", "link"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(at("link.fli")));
  ASSERT_TRUE(fli_read_header(read_bytes(at("keep/real.fli")), &v));
  EXPECT_EQ(v.frames, 2);
  EXPECT_EQ(entries(), (std::vector<std::string>{"MOVIE.fli", "a.sld", "b.sld", "keep", "link.fli", "one", "two"}));
  EXPECT_NE(read_bytes(at("MOVIE.fli")), one_frame);
}

// A run stopped by a signal while it writes: the animation from before is
// untouched, the new one's unfinished file and the one-line list are gone,
// one line says so, and the process ends as the signal ends any program
// (so a shell loop around it stops). SIGKILL cannot be caught: its
// unfinished file may stay, hidden and not named as an animation.
TEST_F(Celbuild, RunStoppedByASignalLeavesThePreviousAnimation) {
  put("a.sld", line_slide(1, 10));
  put("b.sld", line_slide(2, 20));
  put_text("old", "B.SLD\nA.SLD\n");
  ASSERT_EQ(run({"old", "movie"}).status, 0);
  const Bytes before = read_bytes(at("movie.fli"));
  put("pic.rnd", replay_file(320, 60));
  std::string list;
  for (int i = 0; i < 12000; i++) list += i % 2 ? "PIC.RND\n" : "A.SLD\n";
  put_text("long", list);
  // One drawing of many frames keeps the run going, with the one-line
  // list made for it on the disk, for as long as the signal takes to come.
  put("many.gif", many_frame_gif(30000));
  const std::vector<std::string> inputs = entries();

  // When the signal goes: pass 2 has begun (the new file is being
  // written), or the one-line list is on the disk.
  const std::string writing = "grep -q Creating " + shell_quote((base / "io" / "out").string());
  const std::string listed = "ls -A | grep -q '^temp\\.\\$\\$\\$$'";
  const struct {
    const char* sig;
    int number;
    const char* input;
    const std::string& ready;
  } cases[] = {
      {"INT", 2, "long", writing},     {"TERM", 15, "long", writing}, {"HUP", 1, "long", writing},
      {"PIPE", 13, "long", writing},   {"INT", 2, "many.gif", listed}, {"KILL", 9, "long", writing},
  };
  for (const auto& c : cases) {
    std::string what = std::string("SIG") + c.sig + " to " + c.input;
    // (A shell starts its background jobs with SIGINT ignored; env gives
    // the program the default back, as a terminal's job would have it.)
    const fs::path io = base / "io";
    // What the run before left there must not be taken for this run's:
    // an "out" still saying "Creating" would send the signal before this
    // run has begun.
    for (const char* f : {"out", "err", "status"}) fs::remove(io / f);
    std::string script = "cd " + shell_quote(dir.string()) + " && { env --default-signal=INT " +
                         shell_quote(CELBUILD_EXE) + " " + c.input + " movie 10 >" +
                         shell_quote((io / "out").string()) + " 2>" + shell_quote((io / "err").string()) +
                         " & p=$!; i=0; while [ $i -lt 3000 ] && kill -0 $p 2>/dev/null && ! " + c.ready +
                         "; do sleep 0.01; i=$((i+1)); done; kill -" + c.sig +
                         " $p; wait $p; echo $? >" + shell_quote((io / "status").string()) + "; }";
    int rc = std::system(("sh -c " + shell_quote(script)).c_str());
    (void)rc;
    EXPECT_EQ(std::atoi(read_text(io / "status").c_str()), 128 + c.number) << what;
    EXPECT_EQ(read_bytes(at("movie.fli")), before) << what;
    std::string err = read_text(io / "err");
    std::vector<std::string> left = entries();
    if (c.number == 9) {
      EXPECT_EQ(err.find("interrupted"), std::string::npos) << what;
      for (const std::string& e : left) {
        if (e[0] == '.') {
          EXPECT_EQ(e.rfind(".movie.fli.", 0), 0u) << what;
        }
        EXPECT_FALSE(e.size() > 4 && e[0] == '.' && e.substr(e.size() - 4) == ".fli") << e;
      }
      continue;
    }
    // The long list is stopped while it writes; the one drawing, while
    // its frames are read or written.
    const std::string said = "Conversion interrupted: MOVIE.FLI not written.\n";
    const std::string said_early = "Conversion interrupted.\n";
    auto ends_with = [&](const std::string& tail) {
      return err.size() >= tail.size() && err.compare(err.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (std::string(c.input) == "long")
      EXPECT_TRUE(ends_with(said)) << what << ": " << err;
    else
      EXPECT_TRUE(ends_with(said) || ends_with(said_early)) << what << ": " << err;
    EXPECT_EQ(left, inputs) << what << ": nothing left beside it";
  }
}

// Both passes read the list to its end: a list that never ends (a FIFO,
// a device) or is beyond all measure is refused unread, as a list that
// cannot be opened.
TEST_F(Celbuild, ListsThatWouldNotEndAreRefused) {
  put("a.sld", line_slide(1, 10));
  ASSERT_EQ(std::system(("mkfifo " + shell_quote(at("fifo").string())).c_str()), 0);
  {
    std::ofstream big(at("big"), std::ios::binary);
    std::string line(63, '*');
    line += '\n';
    for (long n = 0; n <= (16L << 20) / 64; n++) big << line;
  }
  for (std::string list : {"fifo", "/dev/zero", "big"}) {
    RUN r = run({list, "movie"});
    EXPECT_EQ(r.status, 255) << list;
    EXPECT_EQ(r.out, "") << list;
    std::string shown = list;
    for (char& ch : shown) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(r.err, "Cannot open script file: " + shown + "\n") << list;
    EXPECT_FALSE(fs::exists(at("movie.fli"))) << list;
  }
}

// A drawing that is a FIFO, a device or a folder is refused at a glance,
// never waited for: a picture or a replay file is skipped and the run goes
// on; a slide stops the run as an unreadable slide does.
TEST_F(Celbuild, DrawingsThatAreNoRegularFilesAreRefusedWithoutWaiting) {
  put("a.sld", line_slide(1, 10));
  for (const char* fifo : {"f.png", "f.rnd", "w.rnd", "f.sld"})
    ASSERT_EQ(std::system(("mkfifo " + shell_quote(at(fifo).string())).c_str()), 0) << fifo;
  fs::create_directory(at("d.gif"));
  fs::create_symlink("/dev/null", at("null.rnd"));
  const std::string skipped = " not a regular file. Skipping it.\n";
  const struct {
    const char* list;
    int status;
    std::string out, err;
  } cases[] = {
      {"F.PNG\nA.SLD\n", 0, success("MOVIE.FLI", "Processing slide file A.SLD...\n", 1),
       "Error reading picture F.PNG:" + skipped},
      {"D.GIF\nA.SLD\n", 0, success("MOVIE.FLI", "Processing slide file A.SLD...\n", 1),
       "Error reading picture D.GIF:" + skipped},
      {"F.RND\nA.SLD\n", 0, success("MOVIE.FLI", "Processing slide file A.SLD...\n", 1),
       "Error reading rendering replay file F.RND:" + skipped},
      {"A.SLD\nNULL.RND\n", 0, success("MOVIE.FLI", "Processing slide file A.SLD...\n", 1),
       "Error reading rendering replay file NULL.RND:" + skipped},
      // Without an extension: there is a W.RND, so that is the drawing.
      {"W\nA.SLD\n", 0, success("MOVIE.FLI", "Processing slide file A.SLD...\n", 1),
       "Error reading rendering replay file W.RND:" + skipped},
      {"A.SLD\nF.SLD\nA.SLD\n", 255,
       "\nCreating Quillmar Zelvanor file: MOVIE.FLI\nProcessing slide file A.SLD...\n"
       "Processing slide file F.SLD...\nError reading slide file: F.SLD.\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    std::error_code ec;
    fs::remove(at("movie.fli"), ec);
    put_text("list", c.list);
    RUN r = run({"list", "movie"}, "", CELBUILD_EXE, "timeout 60");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(fs::exists(at("movie.fli")), c.status == 0);
  }
}

// ---- the live view ----

#ifdef CELBUILD_HAS_SDL
TEST_F(Celbuild, LiveViewWithoutADisplay) {
  put("a.sld", line_slide(1, 10));
  put_text("list", "MISSING\nA.SLD\n");
  RUN r = run({"-v", "list", "movie"}, "", CELBUILD_EXE,
              "unset DISPLAY WAYLAND_DISPLAY; SDL_VIDEODRIVER=x11; export SDL_VIDEODRIVER;");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "\nNot a VGA/MCGA, do not use the -V option.\n");
  // Why the window could not be opened, in the window system's words.
  EXPECT_EQ(r.err.rfind("celbuild: ", 0), 0u) << r.err;
  EXPECT_GT(r.err.size(), std::string("celbuild: \n").size()) << r.err;
  EXPECT_FALSE(fs::exists(at("movie.fli"))) << "nothing converted, nothing made";
}
#endif

TEST_F(Celbuild, LiveViewWritesTheSameFile) {
  put("a.sld", line_slide(1, 10));
  put("b.sld", line_slide(2, 20));
  write_bytes(at("shapes.slb"), slide_library({{"BOX", line_slide(4, 40)}}));
  put_text("list", "MISSING\nA.SLD\nSHAPES(BOX)\nB.SLD\n");
  RUN plain = run({"list", "plain"}, "", CELBUILD_HEADLESS_EXE);
  ASSERT_EQ(plain.status, 0) << plain.err;
  RUN live = run({"-v", "list", "live"}, "", CELBUILD_HEADLESS_EXE);
  EXPECT_EQ(live.status, 0) << live.err;
  EXPECT_EQ(live.err, "");
  // No progress and no not-found messages while the frames are shown.
  EXPECT_EQ(live.out, "\n3 frames compiled.\nQuillmar Zelvanor file LIVE.FLI successfully created.\n");
  EXPECT_TRUE(read_bytes(at("live.fli")) == read_bytes(at("plain.fli")));
}

// ---- rendering replay files ----

TEST_F(Celbuild, ReplayFileIsPreferredForANameWithoutExtension) {
  put("frame.rnd", replay_file(320, 4));
  put("frame.sld", line_slide(3, 30));
  put_text("list", "FRAME\n");
  RUN r = run({"list", "movie"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, success("MOVIE.FLI", "Processing file FRAME.RND...\n", 1));
  FLI_VIEW v;
  ASSERT_EQ(fli_decode(read_bytes(at("movie.fli")), &v), "");
  EXPECT_EQ(v.frames, 1);
}

TEST_F(Celbuild, ReplayFileWithParenthesesInItsName) {
  put("take(2).rnd", replay_file(320, 4));
  put_text("list", "TAKE(2).RND\nTAKE(2)\n");
  RUN r = run({"list", "movie"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, success("MOVIE.FLI", "Processing file TAKE(2).RND...\nProcessing file TAKE(2).RND...\n", 2));
}

TEST_F(Celbuild, MixedFramesSwitchColourMaps) {
  put("a.sld", line_slide(1, 10));
  put("b.sld", line_slide(2, 20));
  put("r.rnd", replay_file(320, 5));
  put_text("list", "A.SLD\nR.RND\nB.SLD\n");
  RUN r = run({"list", "movie"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, success("MOVIE.FLI",
                           "Processing slide file A.SLD...\nProcessing file R.RND...\n"
                           "Processing slide file B.SLD...\n",
                           3));
  FLI_VIEW v;
  ASSERT_EQ(fli_decode(read_bytes(at("movie.fli")), &v), "");
  ASSERT_EQ(v.frames, 3);
  // The replay frame brings the animation palette, the next slide takes
  // the slide colours back.
  EXPECT_EQ(v.chunk_types[1].front(), 11);
  EXPECT_EQ(v.chunk_types[2].front(), 11);
  EXPECT_TRUE(v.pictures[0].cmap == v.pictures[2].cmap);
  EXPECT_FALSE(v.pictures[0].cmap == v.pictures[1].cmap);
  // The replay's five colours open the palette in file order.
  const uint8_t* m = v.pictures[1].cmap.data();
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(m[i * 3], (i * 7) % 64);
    EXPECT_EQ(m[i * 3 + 1], (i * 13 + 5) % 64);
    EXPECT_EQ(m[i * 3 + 2], (i * 29 + 11) % 64);
  }
}

TEST_F(Celbuild, ReplayFileForAnotherDevice) {
  put("a.sld", line_slide(1, 10));
  put("wide.rnd", replay_file(640, 3));
  put_text("list", "A.SLD\nWIDE.RND\n");
  RUN r = run({"list", "movie"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("** Please replace WIDE.RND **"), std::string::npos) << r.out;
  EXPECT_EQ(read_text(at("setrnd.bat")), "SET TONALRDFILE=320,200,10000,13100,256,63,64");
  EXPECT_FALSE(fs::exists(at("movie.fli"))) << "refused in the first pass";
}

TEST_F(Celbuild, ReplayPolygonCutShortIsNotCounted) {
  put("a.sld", line_slide(1, 10));
  put("cut.rnd", replay_file(320, 4, true));
  put_text("list", "A.SLD\nCUT.RND\n");
  RUN r = run({"list", "movie"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Error reading rendering replay file.\n");
  EXPECT_EQ(r.out, success("MOVIE.FLI", "Processing slide file A.SLD...\nProcessing file CUT.RND...\n", 1));
  // The frame drawn as far as it went is still in the file.
  FLI_VIEW v;
  ASSERT_EQ(fli_decode(read_bytes(at("movie.fli")), &v), "");
  EXPECT_EQ(v.frames, 2);
}

TEST_F(Celbuild, DottedNameIsTakenAsReplayFile) {
  put("a.b.sld", line_slide(1, 10));
  put_text("list", "A.B.SLD\n");
  RUN r = run({"list", "movie"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Old, incompatible, or bad rendering file: A.B.SLD.\n");
}

// ---- an output that is one of the run's own files ----

// Creating the output would empty the file its name leads to; when that is
// the list or a drawing of the run, the run is refused before anything is
// written, whatever way the name takes to the file.
struct OWN_FILE_CASE {
  const char* name;
  std::vector<std::string> args;  // "{dos}" in front of the output: this folder as a DOS path
  const char* second_line;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const OWN_FILE_CASE& c, std::ostream* os) { *os << c.name; }

class OwnFiles : public Celbuild, public ::testing::WithParamInterface<OWN_FILE_CASE> {};

std::map<std::string, Bytes> snapshot(const fs::path& dir) {
  std::map<std::string, Bytes> files;
  for (auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = read_bytes(e.path());
  return files;
}

TEST_P(OwnFiles, OutputThatIsAnInputIsRefusedAndNothingChanges) {
  put("a.sld", line_slide(1, 10));
  put("b.sld", line_slide(2, 20));
  write_bytes(at("shapes.slb"), slide_library({{"BOX", line_slide(4, 40)}}));
  put_text("mixed.lst", "A.SLD\nSHAPES(BOX)\nB.SLD\n");
  fs::create_symlink("a.sld", at("link.sld"));
  const auto before = snapshot(dir);

  std::vector<std::string> args = GetParam().args;
  std::string& out = args[1];
  if (out.rfind("{dos}", 0) == 0) {
    std::string path = fs::canonical(dir).string();
    for (char& c : path)
      if (c == '/') c = '\\';
    out = "C:" + path + "\\" + out.substr(5);
  }
  RUN r = run(args);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot create FLI file: " + out + "\n" + GetParam().second_line);
  EXPECT_TRUE(snapshot(dir) == before) << "every file as it was, and no other";
  EXPECT_TRUE(fs::is_symlink(at("link.sld")));
}

INSTANTIATE_TEST_SUITE_P(
    Celbuild, OwnFiles,
    ::testing::Values(
        OWN_FILE_CASE{"drawing_as_its_own_output", {"a.sld", "A.SLD"},
                      "It is the same file as the drawing A.SLD, which would be lost.\n"},
        OWN_FILE_CASE{"drawing_in_another_letter_case", {"A.SLD", "a.Sld"},
                      "It is the same file as the drawing A.SLD, which would be lost.\n"},
        OWN_FILE_CASE{"drawing_behind_dot_slash", {"a.sld", "./A.SLD"},
                      "It is the same file as the drawing A.SLD, which would be lost.\n"},
        OWN_FILE_CASE{"drawing_by_dos_path", {"a.sld", "{dos}A.SLD"},
                      "It is the same file as the drawing A.SLD, which would be lost.\n"},
        OWN_FILE_CASE{"drawing_through_a_link", {"a.sld", "link.sld"},
                      "It is the same file as the drawing A.SLD, which would be lost.\n"},
        OWN_FILE_CASE{"input_through_a_link", {"link.sld", "a.sld"},
                      "It is the same file as the drawing LINK.SLD, which would be lost.\n"},
        OWN_FILE_CASE{"list_as_its_own_output", {"mixed.lst", "MIXED.LST"},
                      "It is the same file as the list MIXED.LST, which would be lost.\n"},
        OWN_FILE_CASE{"list_by_dos_path", {"mixed.lst", "{dos}Mixed.Lst"},
                      "It is the same file as the list MIXED.LST, which would be lost.\n"},
        OWN_FILE_CASE{"temporary_list_as_output", {"a.sld", "temp.$$$"},
                      "It is the same file as the list made for the input, temp.$$$, which would be lost.\n"},
        OWN_FILE_CASE{"listed_drawing_as_output", {"mixed.lst", "./b.sld"},
                      "It is the same file as the drawing B.SLD, which would be lost.\n"},
        OWN_FILE_CASE{"library_of_a_listed_entry", {"mixed.lst", "Shapes.slb"},
                      "It is the same file as the slide library SHAPES.slb, which would be lost.\n"}),
    [](const ::testing::TestParamInfo<OWN_FILE_CASE>& i) { return std::string(i.param.name); });

// Names are compared by the files they lead to: a file of the same name in
// another folder is no input of the run, and is replaced as any output is.
TEST_F(Celbuild, OutputOfAnInputsNameElsewhereIsWritten) {
  put("a.sld", line_slide(1, 10));
  put_text("sub/A.SLD", "not a slide");
  RUN r = run({"a.sld", "sub/A.SLD"});
  EXPECT_EQ(r.status, 0) << r.err;
  FLI_VIEW v;
  ASSERT_EQ(fli_decode(read_bytes(at("sub/A.SLD")), &v), "");
  EXPECT_EQ(v.frames, 1);
  EXPECT_TRUE(read_bytes(at("a.sld")) == line_slide(1, 10));
}

}  // namespace
