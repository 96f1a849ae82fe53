// reelvu started with one file on its command line, on the headless
// machine: an animation made by the converter loops until a key, a picture
// stays for its five seconds, missing and damaged files are reported, a
// file of another name is shown by what its first bytes say or else run as
// a script, and "--" ends the options. Shown frames and alerts are read back
// from the captures.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/fli.h"
#include "lib/fliread.h"
#include "platform/headless/headless.h"
#include "player/core/player.h"
#include "player/ui/draw.h"
#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tools/mksamples/mksamples.h"
#include "tools/writers/flcwriter.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

enum : uint16_t {
  KEY_X = 0x2D78,
  KEY_ENTER = 0x1C0D,
  KEY_ESC = 0x011B,
  KEY_F1 = 0x3B00,
};

constexpr int kMovieFrames = 12;
constexpr int kMovieSpeed = 4;

struct Picture {
  Bytes pixels, cmap;
  bool shows(const HL_CAPTURE& c) const {
    return std::memcmp(c.pixels, pixels.data(), 64000) == 0 &&
           std::memcmp(c.dac, cmap.data(), 768) == 0;
  }
};

// The pictures of an FLI file, frame 1 first, decoded record by record.
std::vector<Picture> decode_file(const Bytes& file) {
  std::vector<Picture> out;
  if (file.size() < FLI_HEAD_SIZE) return out;
  FLI_HEAD head;
  fli_head_from_bytes(file.data(), &head);
  Bytes pixels(64000, 0), cmap(768, 0), frame(FLI_COMP_BUF);
  VIDEO_FORM form{0, 0, 320, 200, 320, pixels.data(), cmap.data(), 0};
  size_t pos = FLI_HEAD_SIZE;
  for (int k = 0; k < head.frames && pos + FLI_FRAME_SIZE <= file.size(); k++) {
    FLI_FRAME fh;
    fli_frame_from_bytes(file.data() + pos, &fh);
    if (fh.size < FLI_FRAME_SIZE || fh.size >= FLI_COMP_BUF || pos + fh.size > file.size()) break;
    std::memset(frame.data(), 0, frame.size());
    std::memcpy(frame.data(), file.data() + pos, fh.size);
    decode_fli_frame(&form, frame.data(), 0);
    out.push_back(Picture{pixels, cmap});
    pos += fh.size;
  }
  return out;
}

// Where each frame record starts, the ring frame last.
std::vector<size_t> frame_offsets(const Bytes& file) {
  std::vector<size_t> at;
  size_t pos = FLI_HEAD_SIZE;
  while (pos + FLI_FRAME_SIZE <= file.size()) {
    at.push_back(pos);
    FLI_FRAME fh;
    fli_frame_from_bytes(file.data() + pos, &fh);
    if (fh.size < FLI_FRAME_SIZE) break;
    pos += fh.size;
  }
  return at;
}

// The frames of `pictures` in the order the captures show them: each new
// picture on the screen given as its index, captures of anything else
// as -1 (consecutive captures of one picture count once).
std::vector<int> shown_sequence(const HL_RESULT& r, const std::vector<Picture>& pictures) {
  std::vector<int> seq;
  int last = -2;
  for (const HL_CAPTURE& c : r.captures) {
    int which = -1;
    for (size_t i = 0; i < pictures.size() && which < 0; i++)
      if (pictures[i].shows(c)) which = int(i);
    if (which != last) seq.push_back(which);
    last = which;
  }
  return seq;
}

// The mask of a line of interface text as the 6 x 6 font draws it: true
// where a pixel of the letters is set.
struct TextMask {
  int w = 0, h = 6;
  std::vector<bool> on;
};

TextMask text_mask(const std::string& text) {
  TextMask m;
  m.w = 6 * int(text.size());
  std::vector<uint8_t> cell(size_t(m.w) * 6, 0);
  for (size_t i = 0; i < text.size(); i++) {
    char ch = text[i];
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);  // the interface shows capitals
    expand_bits(6, 6, 6 * uint8_t(ch), 0, ui_font_bits, 192, 6 * int(i), 0, cell.data(), m.w, 1,
                0);
  }
  for (uint8_t v : cell) m.on.push_back(v == 1);
  return m;
}

// True when the text stands somewhere on the captured screen: the letters'
// pixels in one colour, the gaps between them in others.
bool text_on_screen(const HL_CAPTURE& c, const TextMask& m) {
  size_t first = 0;
  while (first < m.on.size() && !m.on[first]) first++;
  if (first == m.on.size()) return false;
  const int fx = int(first) % m.w, fy = int(first) / m.w;
  for (int y = 0; y + m.h <= 200; y++) {
    for (int x = 0; x + m.w <= 320; x++) {
      const uint8_t ink = c.pixels[(y + fy) * 320 + x + fx];
      bool match = true;
      for (int my = 0; my < m.h && match; my++)
        for (int mx = 0; mx < m.w && match; mx++)
          match = (c.pixels[(y + my) * 320 + x + mx] == ink) == m.on[size_t(my * m.w + mx)];
      if (match) return true;
    }
  }
  return false;
}

// The first capture that shows all the lines, or -1.
int first_shown(const HL_RESULT& r, const std::vector<std::string>& lines) {
  std::vector<TextMask> masks;
  for (const std::string& l : lines) masks.push_back(text_mask(l));
  for (size_t i = 0; i < r.captures.size(); i++) {
    bool all = true;
    for (const TextMask& m : masks) all = all && text_on_screen(r.captures[i], m);
    if (all) return int(i);
  }
  return -1;
}

bool alert_shown(const HL_RESULT& r, const std::vector<std::string>& lines) { return first_shown(r, lines) >= 0; }

// A 320 x 200 picture of 256 colours written by giflib, and what the
// screen must show for it.
Picture write_gif(const fs::path& path) {
  Picture p;
  p.pixels.resize(64000);
  p.cmap.resize(768);
  GifColorType colours[256];
  for (int i = 0; i < 256; i++) {
    colours[i].Red = GifByteType(i);
    colours[i].Green = GifByteType((i * 73) & 255);
    colours[i].Blue = GifByteType(255 - i);
    p.cmap[size_t(3 * i)] = uint8_t(colours[i].Red >> 2);
    p.cmap[size_t(3 * i + 1)] = uint8_t(colours[i].Green >> 2);
    p.cmap[size_t(3 * i + 2)] = uint8_t(colours[i].Blue >> 2);
  }
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) p.pixels[size_t(y * 320 + x)] = uint8_t((x / 4 + 3 * y) & 255);
  int err = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
  EXPECT_NE(g, nullptr);
  if (!g) return p;
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(g, 320, 200, 8, 0, map);
  EGifPutImageDesc(g, 0, 0, 320, 200, false, nullptr);
  for (int y = 0; y < 200; y++) EGifPutLine(g, p.pixels.data() + y * 320, 320);
  EGifCloseFile(g, &err);
  GifFreeMapObject(map);
  return p;
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = scratch_.path; }

  // movie.fli, made by the converter from twelve frames of the turning
  // cube; its pictures as they decode.
  std::vector<Picture> make_movie() {
    EXPECT_TRUE(write_slide_samples(dir_.string()));
    std::string list;
    for (int i = 0; i < kMovieFrames; i++) {
      char name[16];
      std::snprintf(name, sizeof name, "CUBE%02d.SLD\n", i);
      list += name;
    }
    write_text(dir_ / "CUBE.LST", list);
    const std::string cmd = "cd '" + dir_.string() + "' && '" CELBUILD_HEADLESS_EXE "' CUBE.LST movie " +
                            std::to_string(kMovieSpeed) + " > celbuild.out 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<Picture> pics = decode_file(read_bytes(dir_ / "movie.fli"));
    EXPECT_EQ(pics.size(), size_t(kMovieFrames));
    // The frames must tell themselves apart for the sequence to mean anything.
    for (size_t i = 1; i < pics.size(); i++) EXPECT_NE(pics[i].pixels, pics[i - 1].pixels);
    return pics;
  }

  HL_RESULT run(const std::string& name, const HL_SCRIPT& s) {
    HL_RESULT r;
    EXPECT_TRUE(hl_run(reelvu_main, {"reelvu", name}, s, dir_.c_str(), &r));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.final_mode, 0x13);
    return r;
  }

  SCRATCH_DIR scratch_{"cmdline"};
  fs::path dir_;
};

// The name on disk and the name typed may differ in letter case.
struct CaseNames {
  const char* what;
  const char* on_disk;
  const char* typed;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const CaseNames& c, std::ostream* os) { *os << c.what; }

class AnimationNames : public CommandLine, public ::testing::WithParamInterface<CaseNames> {};

TEST_P(AnimationNames, LoopsThroughTheRingFrameUntilAKey) {
  const std::vector<Picture> pics = make_movie();
  ASSERT_EQ(pics.size(), size_t(kMovieFrames));
  if (std::string(GetParam().on_disk) != "movie.fli")
    fs::rename(dir_ / "movie.fli", dir_ / GetParam().on_disk);
  const uint32_t key_tick = 150;
  HL_SCRIPT s;
  hl_key(&s, hl_tick(key_tick), KEY_X);
  HL_RESULT r = run(GetParam().typed, s);

  std::vector<int> seq = shown_sequence(r, pics);
  // Whatever came before the first frame, then frames 1 .. 12, 1 (the ring
  // frame), 2 .. 12, ... in order and nothing else.
  while (!seq.empty() && seq.front() != 0) seq.erase(seq.begin());
  ASSERT_GE(seq.size(), size_t(kMovieFrames + 2)) << "the animation did not loop";
  for (size_t i = 0; i < seq.size(); i++) ASSERT_EQ(seq[i], int(i % kMovieFrames)) << "at " << i;
  // At 4 ticks a frame, 150 ticks show about 37 frames; the key stops it.
  EXPECT_GE(seq.size(), 35u);
  EXPECT_LE(seq.size(), 40u);
  ASSERT_TRUE(r.have_final);
  EXPECT_LE(r.final_frame.ticks, key_tick + kMovieSpeed + 1);
}

const CaseNames kCaseNames[] = {
    {"TypedAsOnDisk", "movie.fli", "movie.fli"},
    {"CapitalsOnDisk", "MOVIE.FLI", "movie.fli"},
    {"MixedCaseTyped", "movie.fli", "Movie.Fli"},
};
INSTANTIATE_TEST_SUITE_P(Cases, AnimationNames, ::testing::ValuesIn(kCaseNames),
                         [](const ::testing::TestParamInfo<CaseNames>& i) {
                           return std::string(i.param.what);
                         });

TEST_F(CommandLine, AnimationEndsAtTheRightButton) {
  const std::vector<Picture> pics = make_movie();
  HL_SCRIPT s;
  hl_buttons(&s, hl_tick(60), 2);
  HL_RESULT r = run("movie.fli", s);
  std::vector<int> seq = shown_sequence(r, pics);
  ASSERT_FALSE(seq.empty());
  ASSERT_TRUE(r.have_final);
  EXPECT_LE(r.final_frame.ticks, 60u + kMovieSpeed + 1);
  EXPECT_GE(seq.size(), size_t(kMovieFrames));
}

// A picture stays for five seconds of the calendar clock (whole seconds, so
// the first may be short); a key ends it sooner, F1 included.
struct PictureCase {
  const char* label;
  uint16_t key;          // 0: none
  uint64_t key_ms;
  double min_s, max_s;   // how long the picture is on the screen
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.label; }

class PictureShow : public CommandLine, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureShow, StaysItsTimeOrUntilAKey) {
  const PictureCase& pc = GetParam();
  const Picture want = write_gif(dir_ / "PICTURE.GIF");
  HL_SCRIPT s;
  s.no_mouse = true;  // no pointer drawn over the picture
  if (pc.key) hl_key(&s, hl_ms(pc.key_ms), pc.key);
  HL_RESULT r = run("picture.gif", s);
  const HL_CAPTURE* first = nullptr;
  for (const HL_CAPTURE& c : r.captures)
    if (!first && want.shows(c)) first = &c;
  ASSERT_NE(first, nullptr) << "the picture was never on the screen whole";
  ASSERT_TRUE(r.have_final);
  EXPECT_TRUE(want.shows(r.final_frame)) << "the picture did not stay to the end";
  const double on_s = double(r.final_frame.us - first->us) / 1e6;
  EXPECT_GE(on_s, pc.min_s);
  EXPECT_LE(on_s, pc.max_s);
}

const PictureCase kPictureCases[] = {
    {"no_key", 0, 0, 4.0, 5.05},
    {"key", KEY_X, 1500, 1.4, 1.6},
    {"f1", KEY_F1, 1500, 1.4, 1.6},
    {"enter", KEY_ENTER, 700, 0.6, 0.8},
};
INSTANTIATE_TEST_SUITE_P(Keys, PictureShow, ::testing::ValuesIn(kPictureCases),
                         [](const ::testing::TestParamInfo<PictureCase>& i) {
                           return std::string(i.param.label);
                         });

// Files that cannot be shown: the alert with its lines, answered by a key,
// and the program ends.
struct BadFile {
  const char* label;
  const char* name;       // given on the command line
  long cut;               // movie.fli cut to this many bytes (-1: no file;
                          // 0 and below: cut inside frame 1-cut)
  std::vector<std::string> lines;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.label; }

class BadFiles : public CommandLine, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, AreReportedAndTheProgramEnds) {
  const BadFile& b = GetParam();
  std::vector<Picture> pics;
  size_t cut_in_frame = 0;
  if (b.cut != -1) {
    pics = make_movie();
    Bytes file = read_bytes(dir_ / "movie.fli");
    size_t size;
    if (b.cut > 0) {
      size = size_t(b.cut);
    } else {
      cut_in_frame = size_t(1 - b.cut);
      std::vector<size_t> at = frame_offsets(file);
      ASSERT_GT(at.size(), cut_in_frame + 1);
      size = at[cut_in_frame] + 40;  // into the frame's chunks
    }
    file.resize(size);
    fs::remove(dir_ / "movie.fli");
    ASSERT_TRUE(write_bytes(dir_ / b.name, file));
  }
  HL_SCRIPT s;
  hl_key(&s, hl_ms(3000), KEY_ENTER);  // answers the alert
  HL_RESULT r = run(b.name, s);
  EXPECT_TRUE(alert_shown(r, b.lines));
  ASSERT_TRUE(r.have_final);
  EXPECT_GE(r.final_frame.us, 3000000u) << "the program did not wait for the answer";
  EXPECT_LT(r.final_frame.us, 3500000u) << "the answer did not end the program";
  if (cut_in_frame) {
    // The frames before the damaged one were shown, the damaged one never.
    std::vector<int> seq = shown_sequence(r, pics);
    bool before = false, damaged = false;
    for (int v : seq) {
      if (v == int(cut_in_frame) - 1) before = true;
      if (v == int(cut_in_frame)) damaged = true;
    }
    EXPECT_TRUE(before);
    EXPECT_FALSE(damaged);
  }
}

const BadFile kBadFiles[] = {
    {"missing", "NOWHERE.FLI", -1, {"Sorry Reelvu can't find:", "NOWHERE.FLI"}},
    {"missing_lower", "nowhere.fli", -1, {"Sorry Reelvu can't find:", "nowhere.fli"}},
    {"short_header", "CUT.FLI", 100, {"CUT.FLI", "File truncated!"}},
    {"short_frame_header", "CUT.FLI", 128 + 10, {"CUT.FLI", "File truncated!"}},
    {"cut_in_frame_3", "CUT.FLI", -2, {"CUT.FLI", "File truncated!"}},
};
INSTANTIATE_TEST_SUITE_P(Files, BadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& i) {
                           return std::string(i.param.label);
                         });

// A damaged picture, named on the command line or as a script's item, is
// reported in two alerts, each answered by its own key: first the name over
// "File truncated!", then "Error loading file" with the name.
class DamagedPicture : public CommandLine, public ::testing::WithParamInterface<bool> {};

TEST_P(DamagedPicture, GivesTheTruncatedAlertThenTheErrorAlert) {
  write_text(dir_ / "BROKEN.GIF", "GIF89a not really");
  const bool script = GetParam();
  if (script) write_text(dir_ / "SHOW.TXT", "BROKEN.GIF\n");
  HL_SCRIPT s;
  hl_key(&s, hl_ms(2000), KEY_ENTER);
  hl_key(&s, hl_ms(4000), KEY_ENTER);
  HL_RESULT r = run(script ? "SHOW.TXT" : "BROKEN.GIF", s);
  const int truncated = first_shown(r, {"BROKEN.GIF", "File truncated!"});
  const int error = first_shown(r, {"Error loading file BROKEN.GIF"});
  ASSERT_GE(truncated, 0) << "no truncated alert";
  ASSERT_GE(error, 0) << "no error alert";
  EXPECT_LT(r.captures[size_t(truncated)].us, 2000000u);
  EXPECT_GE(r.captures[size_t(error)].us, 2000000u) << "the first key answers the truncated alert";
  EXPECT_FALSE(alert_shown(r, {"Error loading file BROKEN.GIF", "File truncated!"})) << "one merged alert";
  ASSERT_TRUE(r.have_final);
  EXPECT_GE(r.final_frame.us, 4000000u) << "the second alert did not wait for its key";
}

INSTANTIATE_TEST_SUITE_P(Names, DamagedPicture, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "InAScript" : "OnTheCommandLine");
                         });

TEST_F(CommandLine, FileThatIsNoFliIsRefused) {
  write_text(dir_ / "NOTFLI.FLI", std::string(300, 'x'));
  HL_SCRIPT s;
  hl_key(&s, hl_ms(2000), KEY_ENTER);
  HL_RESULT r = run("NOTFLI.FLI", s);
  EXPECT_TRUE(alert_shown(r, {"NOTFLI.FLI", "Isn't a FLI file, sorry"}));
  ASSERT_TRUE(r.have_final);
  EXPECT_GE(r.final_frame.us, 2000000u);
}

// Any other name is a script: here one that plays the animation once, so
// the show ends on its last frame without the ring frame and without a key.
class ScriptNames : public CommandLine, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScriptNames, AreRunAsScripts) {
  const std::vector<Picture> pics = make_movie();
  ASSERT_EQ(pics.size(), size_t(kMovieFrames));
  fs::create_directories((dir_ / GetParam()).parent_path());
  write_text(dir_ / GetParam(), "movie.fli -l 1\n");
  HL_RESULT r = run(GetParam(), HL_SCRIPT{});
  std::vector<int> seq = shown_sequence(r, pics);
  while (!seq.empty() && seq.front() != 0) seq.erase(seq.begin());
  std::vector<int> once;
  for (int i = 0; i < kMovieFrames; i++) once.push_back(i);
  EXPECT_EQ(seq, once);
  ASSERT_TRUE(r.have_final);
  EXPECT_LT(r.final_frame.ticks, uint32_t(kMovieFrames * kMovieSpeed + 20));
}

// The last name is longer than the interpreter's 86-character name buffer.
INSTANTIATE_TEST_SUITE_P(
    Names, ScriptNames,
    ::testing::Values("SHOW.TXT", "playlist", "movie.flx",
                      "a_folder_with_a_rather_long_name_for_the_slide_shows/and_another_one_inside_it/"
                      "SHOW.TXT"),
    [](const ::testing::TestParamInfo<const char*>& i) {
      std::string n = i.param;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// A file whose name has none of the animation or picture endings is shown
// by what its first bytes say it is.
enum ContentKind { AS_FLI, AS_FLC, AS_GIF87, AS_GIF89 };
struct ContentCase {
  const char* label;
  const char* name;
  ContentKind kind;
};
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.label; }
class ContentNames : public CommandLine, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(ContentNames, AreShownByTheirFirstBytes) {
  const ContentCase& c = GetParam();
  std::vector<Picture> pics;
  Picture still;
  if (c.kind == AS_FLI) {
    pics = make_movie();
    fs::rename(dir_ / "movie.fli", dir_ / c.name);
  } else if (c.kind == AS_FLC) {
    // Two frames and the ring frame, the first all 7, the second all 9.
    Bytes sevens(64000, 7), nines(64000, 9);
    FlcLayout layout;
    const FlcBytes file = flc_file(layout, {{{FLCW_COPY, flc_copy(sevens.data(), 320, 200)}},
                                            {{FLCW_COPY, flc_copy(nines.data(), 320, 200)}},
                                            {{FLCW_COPY, flc_copy(sevens.data(), 320, 200)}}});
    ASSERT_TRUE(flc_write((dir_ / c.name).string(), file));
    pics = {Picture{sevens, {}}, Picture{nines, {}}};
  } else {
    still = write_gif(dir_ / c.name);
    Bytes bytes = read_bytes(dir_ / c.name);
    ASSERT_EQ(bytes[3], '8');
    bytes[4] = c.kind == AS_GIF87 ? '7' : '9';
    ASSERT_TRUE(write_bytes(dir_ / c.name, bytes));
  }
  HL_SCRIPT s;
  s.no_mouse = true;
  hl_key(&s, hl_tick(150), KEY_X);
  HL_RESULT r = run(c.name, s);
  if (c.kind == AS_GIF87 || c.kind == AS_GIF89) {
    bool shown = false;
    for (const HL_CAPTURE& cap : r.captures) shown = shown || still.shows(cap);
    EXPECT_TRUE(shown) << "the picture was never on the screen";
  } else {
    // The animation loops: its first frame comes back after the others.
    std::vector<int> seq;
    int last = -2;
    for (const HL_CAPTURE& cap : r.captures) {
      int which = -1;
      for (size_t i = 0; i < pics.size() && which < 0; i++)
        if (std::memcmp(cap.pixels, pics[i].pixels.data(), 64000) == 0) which = int(i);
      if (which != last && which >= 0) seq.push_back(which);
      last = which;
    }
    ASSERT_GT(seq.size(), pics.size() + 1) << "the animation did not loop";
    for (size_t i = 0; i < seq.size(); i++) ASSERT_EQ(seq[i], int(i % pics.size())) << "at " << i;
  }
  EXPECT_EQ(first_shown(r, {"Trouble"}), -1) << "read as a script";
}

INSTANTIATE_TEST_SUITE_P(Files, ContentNames,
                         ::testing::Values(ContentCase{"fli_without_an_ending", "movie", AS_FLI},
                                           ContentCase{"fli_named_dat", "Movie.dat", AS_FLI},
                                           ContentCase{"flc_named_bin", "clip.bin", AS_FLC},
                                           ContentCase{"gif87a_named_png", "picture.png", AS_GIF87},
                                           ContentCase{"gif89a_without_an_ending", "picture", AS_GIF89}),
                         [](const ::testing::TestParamInfo<ContentCase>& i) {
                           return std::string(i.param.label);
                         });

// "--" ends the options: the next argument is the file even when it begins
// with "-"; with nothing after it, the interactive screen opens.
TEST_F(CommandLine, DoubleDashEndsTheOptions) {
  const std::vector<Picture> pics = make_movie();
  fs::rename(dir_ / "movie.fli", dir_ / "-h.fli");
  HL_SCRIPT s;
  hl_key(&s, hl_tick(100), KEY_X);
  HL_RESULT r;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu", "--", "-h.fli"}, s, dir_.c_str(), &r));
  EXPECT_EQ(r.status, 0);
  std::vector<int> seq = shown_sequence(r, pics);
  while (!seq.empty() && seq.front() != 0) seq.erase(seq.begin());
  EXPECT_GE(seq.size(), size_t(kMovieFrames)) << "the animation was not played";
}

TEST_F(CommandLine, DoubleDashAloneOpensTheInteractiveScreen) {
  // There q asks whether to leave, and y answers it.
  HL_SCRIPT s;
  hl_key(&s, hl_ms(1000), 0x1071);
  hl_key(&s, hl_ms(2000), 0x1579);
  HL_RESULT r;
  ASSERT_TRUE(hl_run(reelvu_main, {"reelvu", "--"}, s, dir_.c_str(), &r));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(first_shown(r, {"Trouble"}), -1);
  ASSERT_TRUE(r.have_final);
  EXPECT_GE(r.final_frame.us, 2000000u) << "the screen waited for the answer";
  EXPECT_LT(r.final_frame.us, 2500000u) << "the answer ended it";
}

}  // namespace
