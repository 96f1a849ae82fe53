// The converter's own state: the slide colour map and the allocator that
// ends the run when the heap is exhausted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <cstdlib>
#include <vector>

#include "celbuild/celbuild.h"
#include "lib/misc.h"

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
  fs::path dir = fs::temp_directory_path() / ("celbuild-alloc-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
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
  fs::remove_all(dir);
}

TEST(Alloc, GrowingKeepsTheContents) {
  auto* p = static_cast<unsigned char*>(alloc(256));
  for (int i = 0; i < 256; i++) p[i] = static_cast<unsigned char>(i);
  p = static_cast<unsigned char*>(alloc_grow(p, 70000));
  for (int i = 0; i < 256; i++) ASSERT_EQ(p[i], i);
  alloc_free(p);
}

}  // namespace
