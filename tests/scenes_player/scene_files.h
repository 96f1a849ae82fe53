// The parent side of the interactive player's scenes: a scratch folder with
// a patterned animation in it, and the scene run in a child process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "player/core/screen.h"
#include "tests/scenes_player/scene_child.h"
#include "tests/support/fli_bytes.h"
#include "tests/support/run.h"

// Frame k (from 1) of the scenes' animations: a fixed pattern with a band
// of 30 rows of a pattern of its own, 25 rows further down each frame
// (frames 1 to 7 fit), over the whole width so the bar and the panel rows
// change too in the first and the last frames.
inline std::vector<uint8_t> scene_picture(int k) {
  std::vector<uint8_t> p(64000);
  const int top = 25 * (k - 1) - 5;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      const bool band = y >= top && y < top + 30;
      p[size_t(y) * 320 + size_t(x)] =
          uint8_t(band ? 40 + (x / 4 + 7 * k) % 100 : 150 + (x / 8 + y / 8) % 90);
    }
  return p;
}

struct SceneFolder {
  std::filesystem::path dir;
  SceneFolder() {
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(t->test_suite_name()) + "." + t->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir = std::filesystem::temp_directory_path() /
          ("reelvu_scene_" + std::to_string(std::random_device{}()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~SceneFolder() { std::filesystem::remove_all(dir); }
  // An animation of `frames` scene pictures with the start-up palette.
  std::string animation(int frames, int speed, const char* file = "anim.fli") {
    std::vector<Bytes> pictures;
    for (int k = 1; k <= frames; k++) pictures.push_back(scene_picture(k));
    std::string path = (dir / file).string();
    EXPECT_TRUE(write_bytes(path, delta_fli(pictures, speed, startup_palette)));
    return path;
  }
  // Files and folders for the file requester to find beside the animation:
  // two more animations (one in a subfolder), one cut short, one that is
  // no animation at all, a name with a space, a text file, an empty folder.
  void requester_tree() {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "sub" / "deeper");
    fs::create_directories(dir / "EMPTY");
    std::vector<Bytes> other, inner;
    for (int k = 4; k <= 7; k++) other.push_back(scene_picture(k));
    for (int k = 2; k <= 3; k++) inner.push_back(scene_picture(k));
    EXPECT_TRUE(write_bytes(dir / "other.fli", delta_fli(other, 2, startup_palette)));
    EXPECT_TRUE(write_bytes(dir / "sub" / "INNER.FLI", delta_fli(inner, 1, startup_palette)));
    Bytes whole = delta_fli(other, 2, startup_palette);
    EXPECT_TRUE(write_bytes(dir / "Short Cut.fli", Bytes(whole.begin(), whole.begin() + 70000)));
    EXPECT_TRUE(write_bytes(dir / "bad.fli", Bytes(5000, 0x5A)));
    EXPECT_TRUE(write_bytes(dir / "notes.txt", Bytes(100, 'n')));
  }
};

inline HL_RESULT run_scene(const HL_SCRIPT& s, const std::string& animation,
                           const SceneFolder& folder) {
  std::vector<std::string> args = {"reelvu"};
  if (!animation.empty()) args.push_back(animation);
  HL_RESULT r;
  EXPECT_TRUE(hl_run(scene_entry, args, s, folder.dir.c_str(), &r));
  EXPECT_FALSE(r.timed_out);
  EXPECT_TRUE(lines_with(r.out, "BAD").empty()) << r.out;
  return r;
}
