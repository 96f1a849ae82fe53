// The converter's own state: the slide colour map and the allocator that
// ends the run when the heap is exhausted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <cstdlib>
#include <vector>

#include "celbuild/celbuild.h"
#include "encoder/fli.h"
#include "lib/misc.h"
#include "tests/support/scratch.h"
#include "tests/support/slides.h"
#include "tools/writers/rndwriter.h"

// Outside the test's frame, so the block stays reachable when the run ends.
void* volatile grown_block;

namespace {

namespace fs = std::filesystem;

std::vector<int> entry(int n) { return {defcmap[n * 3], defcmap[n * 3 + 1], defcmap[n * 3 + 2]}; }

TEST(SlideColours, FixedEntries) {
  const std::vector<std::vector<int>> first = {{0, 0, 0},   {63, 0, 0},  {63, 63, 0},  {0, 63, 0},  {0, 63, 63},
                                               {0, 0, 63},  {63, 0, 63}, {63, 63, 63}, {63, 63, 63}, {63, 63, 63}};
  for (int n = 0; n < 10; n++) EXPECT_EQ(entry(n), first[n]) << "entry " << n;
  const int greys[] = {20, 29, 37, 46, 54, 63};
  for (int n = 250; n < 256; n++) EXPECT_EQ(entry(n), std::vector<int>(3, greys[n - 250])) << "entry " << n;
}

// Entries 10-249: 24 hues of ten entries, five brightness steps each, the
// plain colour (its brightest level is the step's) followed by the same
// colour paled halfway towards that level (to the nearer whole level).
TEST(SlideColours, HuesInBrightnessSteps) {
  const int steps[] = {63, 40, 31, 18, 9};
  for (int hue = 0; hue < 24; hue++) {
    for (int s = 0; s < 5; s++) {
      int n = 10 + hue * 10 + s * 2;
      std::vector<int> plain = entry(n), pale = entry(n + 1);
      int top = *std::max_element(plain.begin(), plain.end());
      EXPECT_EQ(top, steps[s]) << "entry " << n;
      for (int k = 0; k < 3; k++)
        EXPECT_LE(std::abs(2 * pale[k] - (plain[k] + top)), 1) << "entry " << n + 1;
    }
  }
}

TEST(SlideColours, EveryHueIsDifferent) {
  for (int a = 0; a < 24; a++)
    for (int b = a + 1; b < 24; b++) EXPECT_NE(entry(10 + a * 10), entry(10 + b * 10)) << a << " " << b;
}

TEST(AllocDeathTest, ExhaustedHeapEndsTheRun) {
  EXPECT_EXIT(
      {
        lib_fail_alloc_after = 0;
        alloc(100);
      },
      ::testing::ExitedWithCode(255), "^Not enough memory\\.$");
  EXPECT_EXIT(
      {
        grown_block = alloc(10);
        lib_fail_alloc_after = 0;
        alloc_grow(grown_block, 1000);
      },
      ::testing::ExitedWithCode(255), "^Not enough memory\\.$");
}

// The frame loop's own blocks come from the same allocator: with the heap
// exhausted from the start, the run ends before anything is written.
TEST(AllocDeathTest, FrameLoopStopsWhenTheHeapIsExhausted) {
  SCRATCH_DIR scratch("celbuild");
  const fs::path& dir = scratch.path;
  std::string list = (dir / "list").string(), out = (dir / "out").string();
  std::ofstream(list) << "A.SLD\n";
  std::string prog = "celbuild";
  char* argv[] = {prog.data(), list.data(), out.data(), nullptr};
  EXPECT_EXIT(
      {
        lib_fail_alloc_after = 0;
        celbuild_main(3, argv);
      },
      ::testing::ExitedWithCode(255), "^Not enough memory\\.$");
  EXPECT_FALSE(fs::exists(dir / "out.fli"));
}

// The converter run in this process with the arguments after its name;
// its status. What it prints is kept from the test's output; err, when
// given, receives the error stream.
int run_in_process(std::vector<std::string> args, std::string* err = nullptr) {
  args.insert(args.begin(), "celbuild");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = celbuild_main(int(args.size()), argv.data());
  testing::internal::GetCapturedStdout();
  std::string text = testing::internal::GetCapturedStderr();
  if (err) *err = text;
  return status;
}

// A harness that runs the converter inside its own process sets the exit
// hook: every way the run ends, from the frame loop or from deep inside a
// reader, comes back with its status, and the next run finds nothing of
// the last one still open or held.
TEST(RunUnderAHook, EveryEndReturnsItsStatusAndLetsEverythingGo) {
  SCRATCH_CWD scratch("celbuild");
  slide_write_file("a.sld", line_slide(1, 10));
  RND_DEVICE other;
  other.xdots = 640;
  rnd_write_file("other.rnd", rnd_header(false, other));
  std::ofstream("list") << "A.SLD\nA.SLD\n";
  std::ofstream("bad") << "OTHER.RND\n";
  std::ofstream("none") << "MISSING.SLD\n";

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* output;  // the file the run leaves, or null
  } cases[] = {
      {{"list", "movie"}, 0, "movie.fli"},
      {{"missing", "movie2"}, 255, nullptr},    // the list cannot be opened
      {{"bad", "movie3"}, 1, nullptr},          // ended inside the replay reader
      {{"none", "movie4"}, 255, nullptr},       // nothing to process: nothing made
      {{"-?"}, 0, nullptr},
      {{"list", "movie5"}, 0, "movie5.fli"},
  };
  run_exit_hook = [](int) {};
  for (const Case& c : cases) {
    int status = run_in_process(c.args);
    std::string what = c.args[0];
    EXPECT_EQ(status, c.status) << what;
    EXPECT_EQ(fli_writer_state().fli_file, 0) << what << ": the output file is closed";
    EXPECT_EQ(table.ct, nullptr) << what;
    EXPECT_EQ(scrbuf, nullptr) << what;
    if (c.output) {
      EXPECT_TRUE(fs::exists(c.output)) << what;
    } else if (c.args.size() > 1) {
      EXPECT_FALSE(fs::exists(c.args[1] + ".fli")) << what;
    }
  }
  run_exit_hook = nullptr;
  run_ended = -1;
  EXPECT_EQ(fs::file_size("movie.fli"), fs::file_size("movie5.fli")) << "a run after others is the same";
}

// An FLI counts its frames in 16 bits: the drawing after the 65535th
// cannot be added. The file is finished with the frames it holds, and the
// message says why the run stopped there. (The count is moved on by the
// writer's observer instead of drawing 65535 slides.)
TEST(FrameLimit, TheRunStopsAtTheLargestFrameCountAndSaysSo) {
  SCRATCH_CWD scratch("celbuild");
  slide_write_file("a.sld", line_slide(1, 10));
  std::ofstream("list") << "A.SLD\nA.SLD\nA.SLD\nA.SLD\n";
  fli_frame_observer = [](const VIDEO_FORM*) {
    if (fli_writer_state().fli_header.frames == 1) fli_writer_state().fli_header.frames = 0xFFFE;
  };
  run_exit_hook = [](int) {};
  std::string err;
  int status = run_in_process({"list", "movie"}, &err);
  run_exit_hook = nullptr;
  run_ended = -1;
  fli_frame_observer = nullptr;
  EXPECT_EQ(status, 255);
  EXPECT_EQ(err,
            "Error creating next frame.\n"
            "An FLI file holds at most 65535 frames: MOVIE.FLI was finished with the first 65535.\n");
  std::ifstream in("movie.fli", std::ios::binary);
  unsigned char head[8] = {};
  in.read(reinterpret_cast<char*>(head), 8);
  EXPECT_EQ(head[6] | head[7] << 8, 0xFFFF) << "the header was written at the end";
}

TEST(Alloc, GrowingKeepsTheContents) {
  auto* p = static_cast<unsigned char*>(alloc(256));
  for (int i = 0; i < 256; i++) p[i] = static_cast<unsigned char>(i);
  p = static_cast<unsigned char*>(alloc_grow(p, 70000));
  for (int i = 0; i < 256; i++) ASSERT_EQ(p[i], i);
  alloc_free(p);
}

}  // namespace
