// Start-up and shut-down of the machine state: the start-up palette, the
// order init_system takes things over in, and what restore_system gives
// back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/ui/player_machine.h"
#include "tests/support/scratch.h"
#include "platform/dosfs.h"

namespace {

// Checks the tables of the start-up palette, then runs the player's start-up and shut-down on a
// simulated machine. The machine tests begin with fresh, which resets the machine from a script
// and then the player's globals. Most go on to call init_system, inspect the globals, the DAC and
// the clock, and hand the machine back with restore_system. The globals outlive a test, so one
// that points display_form.cmap at its own array sets it back to startup_palette before it ends.
void fresh(const HL_SCRIPT& s) {
  hl_reset(s);
  player_reset_state();
}

// Compares the palette with the program's own tables at both ends and samples the middle. The test
// further down checks the same layout against colours written out here.
TEST(StartupPalette, Layout) {
  const uint8_t* p = startup_palette;
  EXPECT_EQ(0, std::memcmp(p, fixed_colours_low, 45));
  const uint8_t low_last[3] = {21, 21, 21};
  EXPECT_EQ(0, std::memcmp(p + 14 * 3, low_last, 3));
  // The ramp climbs in steps of 4, from 4 at entry 16 to 60 at entry 30, between the black of
  // entry 15 and the white of entry 31.
  for (int i = 16; i <= 30; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(int(p[3 * i + c]), 4 * (i - 15)) << i;
  const uint8_t black[3] = {0, 0, 0}, white[3] = {63, 63, 63};
  EXPECT_EQ(0, std::memcmp(p + 15 * 3, black, 3));
  EXPECT_EQ(0, std::memcmp(p + 31 * 3, white, 3));
  // Cube: entry 32 + 36r + 6g + b.
  const uint8_t levels[6] = {3, 15, 27, 39, 51, 63};
  // Samples of the cube, including both corners: {0,0,0} is entry 32 and {5,5,5} entry 247, the
  // last before the high fixed colours. {1,2,3} is entry 32 + 36 + 12 + 3 = 83 and must hold 15,
  // 27, 39.
  struct {
    int r, g, b;
  } cube[] = {{0, 0, 0}, {5, 5, 5}, {1, 2, 3}, {5, 0, 1}};
  for (auto& c : cube) {
    const uint8_t* e = p + 3 * (32 + 36 * c.r + 6 * c.g + c.b);
    EXPECT_EQ(e[0], levels[c.r]);
    EXPECT_EQ(e[1], levels[c.g]);
    EXPECT_EQ(e[2], levels[c.b]);
  }
  EXPECT_EQ(0, std::memcmp(p + 248 * 3, fixed_colours_high, 24));
  const uint8_t last[3] = {63, 0, 0};
  EXPECT_EQ(0, std::memcmp(p + 255 * 3, last, 3));
}

// The colours as the player's documentation gives them, written out here
// rather than taken from the program's own tables.
const uint8_t kFixedLow[15][3] = {{0, 0, 0},    {0, 0, 32},   {0, 0, 63},   {32, 0, 32},
                                  {63, 0, 32},  {63, 0, 0},   {63, 32, 0},  {32, 32, 0},
                                  {32, 63, 0},  {0, 63, 0},   {0, 32, 32},  {0, 32, 63},
                                  {63, 63, 63}, {42, 42, 42}, {21, 21, 21}};
// Index 0 here is map entry 248.
const uint8_t kFixedHigh[8][3] = {{0, 0, 32},  {32, 0, 0},   {0, 32, 0},   {32, 0, 63},
                                  {32, 32, 32}, {0, 0, 0}, {63, 63, 63}, {63, 0, 0}};

// Entries 0-14 and 248-255 of a colour map are the fixed colours.
void expect_fixed_colours(const uint8_t* map, const char* where) {
  // The casts to int make a failure print numbers, since gtest shows uint8_t values as characters.
  for (int i = 0; i < 15; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(int(map[3 * i + c]), int(kFixedLow[i][c])) << where << ", entry " << i;
  for (int i = 0; i < 8; i++)
    for (int c = 0; c < 3; c++)
      EXPECT_EQ(int(map[3 * (248 + i) + c]), int(kFixedHigh[i][c])) << where << ", entry " << 248 + i;
}

TEST(StartupPalette, FixedColoursGreyRampAndColourCube) {
  const uint8_t* p = startup_palette;
  expect_fixed_colours(p, "start-up palette");
  for (int c = 0; c < 3; c++) EXPECT_EQ(int(p[3 * 15 + c]), 0) << "entry 15 is black";
  for (int i = 16; i <= 30; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(int(p[3 * i + c]), 4 * (i - 15)) << "grey ramp, entry " << i;
  for (int c = 0; c < 3; c++) EXPECT_EQ(int(p[3 * 31 + c]), 63) << "entry 31 is white";
  const int levels[6] = {3, 15, 27, 39, 51, 63};
  // Walks all 216 cube entries, 32 to 247, so a swapped channel or a wrong stride shows up
  // wherever it occurs.
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 6; g++)
      for (int b = 0; b < 6; b++) {
        const int e = 32 + 36 * r + 6 * g + b;
        EXPECT_EQ(int(p[3 * e]), levels[r]) << "cube entry " << e;
        EXPECT_EQ(int(p[3 * e + 1]), levels[g]) << "cube entry " << e;
        EXPECT_EQ(int(p[3 * e + 2]), levels[b]) << "cube entry " << e;
      }
}

TEST(ClearPlayer, EmptiesTheScreenAndForgetsTheFile) {
  fresh(HL_SCRIPT{});
  ASSERT_EQ(init_system(), 1);
  // Every value is set to something other than its cleared state first, so the checks below can't
  // pass on leftovers of the reset. The 64000 bytes are 320 by 200 pixels.
  std::memset(display_form.p, 77, 64000);
  std::snprintf(current_name, sizeof current_name, "%s", "WALK.FLI");
  picture_loaded = 1;
  fli_header.speed = 9;
  clear_player();
  for (int i = 0; i < 64000; i++) ASSERT_EQ(display_form.p[i], 0) << "pixel " << i % 320 << "," << i / 320;
  EXPECT_STREQ(current_name, "");
  EXPECT_EQ(picture_loaded, 0);
  EXPECT_EQ(anim_open, 0);
  EXPECT_EQ(fli_header.speed, 0);
  // Frames count from 1, so the cleared frame number is 1 and not 0.
  EXPECT_EQ(frame_number, 1);
  restore_system();
}

TEST(InitSystem, TakesOverTheMachineAndChoosesColoursForTheLoadedPalette) {
  fresh(HL_SCRIPT{});
  ASSERT_EQ(init_system(), 1);
  EXPECT_EQ(saved_video_mode, 3);
  EXPECT_EQ(mach_get_video_mode(), 0x13);
  EXPECT_TRUE(mouse_present);
  EXPECT_TRUE(timer_hooked);
  EXPECT_TRUE(critical_error_hooked);
  EXPECT_TRUE(break_hooked);
  // dosfs_get_dir gives the directory without drive and leading backslash, while startup_dir holds
  // the full path.
  std::string want = std::string("C:\\") + dosfs_get_dir();
  EXPECT_EQ(std::string(startup_dir), want);
  // The palette reached the DAC before the interface colours were chosen.
  EXPECT_EQ(0, std::memcmp(mach_dac(), startup_palette, 768));
  // These are indices into the start-up palette: black at 0, the greys 24, 42 and 56 at 21, 13 and
  // 29, and red at 5.
  const uint8_t want_ui[5] = {0, 21, 13, 29, 5};
  EXPECT_EQ(0, std::memcmp(ui_colours, want_ui, 5));
  // The clock runs at the fast rate from here.
  uint32_t t = clock_ticks();
  hl_advance_us(1000000);
  // 1193182 / 16962 is about 70.34 ticks a second. The tolerance of one tick covers a second that
  // begins partway through a tick.
  EXPECT_NEAR(double(clock_ticks() - t), 70.34, 1.0);
  restore_system();
}

TEST(InitSystem, TheTickCounterStartsAtZeroWhenTheTimerIsTakenOver) {
  fresh(HL_SCRIPT{});
  hl_advance_us(3000000);  // 54 ticks at the BIOS rate before the player starts
  ASSERT_EQ(init_system(), 1);
  EXPECT_EQ(clock_ticks(), 0u);
  hl_advance_us(1000000);
  EXPECT_EQ(clock_ticks(), 70u) << "1193182 / 16962 ticks a second, counted from 0";
  restore_system();
}

TEST(InitSystem, InterfaceColoursForcedAfterThePaletteIsLoaded) {
  // On a palette with no greys the forced interface colours must survive:
  // they are loaded after the palette, not overwritten by it.
  uint8_t dark_map[768] = {};
  fresh(HL_SCRIPT{});
  // Set after fresh, so that the reset can't undo it, and before init_system, which loads this map
  // into the DAC.
  display_form.cmap = dark_map;
  ASSERT_EQ(init_system(), 1);
  EXPECT_TRUE(ui_colours_reserved);
  // The five interface colours take 15 bytes, entries 251 to 255. The 251 entries below them must
  // still be those of the map.
  EXPECT_EQ(0, std::memcmp(mach_dac() + 251 * 3, ui_rgb, 15));
  EXPECT_EQ(0, std::memcmp(mach_dac(), dark_map, 251 * 3));
  restore_system();
  // dark_map is a local array, so the global pointer must not keep pointing at it after the test.
  display_form.cmap = startup_palette;
}

TEST(InitSystem, NoDisplayStopsBeforeTakingAnythingOver) {
  HL_SCRIPT s;
  s.no_display = true;
  fresh(s);
  testing::internal::CaptureStdout();
  EXPECT_EQ(init_system(), 0);
  // Text still in the stdio buffer would be missing from the captured output.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not a VGA/MCGA display, sorry\n");
  EXPECT_FALSE(mouse_present) << "the mouse is not reset";
  EXPECT_FALSE(timer_hooked);
  EXPECT_FALSE(break_hooked);
  EXPECT_EQ(startup_dir[0], 0);
  uint32_t t = clock_ticks();
  hl_advance_us(1000000);
  EXPECT_NEAR(double(clock_ticks() - t), 18.2, 1.0) << "the timer keeps the BIOS rate";
  // Restoring after a refused start must also work and leave the machine in text mode 3.
  restore_system();
  EXPECT_EQ(mach_get_video_mode(), 3);
}

// Wherever the program went meanwhile, the start-up directory comes back:
// it is kept from the root, not relative to where the program is now.
struct Elsewhere {
  // Also used as the test's name suffix, so it has to be unique and made of letters, digits or
  // underscores.
  const char* label;
  // An empty string is not the same as null: it selects the scratch directory itself.
  const char* below_temp;  // null: the root
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const Elsewhere& c, std::ostream* os) { *os << c.label; }

class RestoreSystem : public ::testing::TestWithParam<Elsewhere> {};

TEST_P(RestoreSystem, GivesBackModeTimerAndDirectory) {
  fresh(HL_SCRIPT{});
  SCRATCH_DIR scratch_dir("restore_system");
  const std::filesystem::path& scratch = scratch_dir.path;
  std::string target = "\\";
  if (GetParam().below_temp) {
    std::filesystem::create_directories(scratch / GetParam().below_temp);
    target = (scratch / GetParam().below_temp).string();
  }
  const std::filesystem::path cwd = std::filesystem::current_path();
  // Read before init_system, so it is independent of what the player stores in startup_dir.
  std::string dir_before = dosfs_get_dir();
  ASSERT_EQ(init_system(), 1);
  // Moves away only after init_system has recorded the directory, so restore_system has a real
  // change to undo.
  ASSERT_TRUE(dosfs_set_dir(target.c_str()));
  restore_system();
  EXPECT_EQ(mach_get_video_mode(), 3);
  EXPECT_FALSE(timer_hooked);
  EXPECT_FALSE(break_hooked);
  EXPECT_EQ(dosfs_get_dir(), dir_before);
  uint32_t t = clock_ticks();
  hl_advance_us(1000000);
  EXPECT_NEAR(double(clock_ticks() - t), 18.2, 1.0);
  // Puts the process back where it was even if a check on restore_system failed, so later tests
  // start from the same directory.
  std::filesystem::current_path(cwd);
}

INSTANTIATE_TEST_SUITE_P(From, RestoreSystem,
                         ::testing::Values(Elsewhere{"Root", nullptr}, Elsewhere{"Temp", ""},
                                           Elsewhere{"Deeper", "a/b"}),
                         [](const ::testing::TestParamInfo<Elsewhere>& i) {
                           return std::string(i.param.label);
                         });

TEST(SetFixedColours, BothEndsOfMapAndDac) {
  fresh(HL_SCRIPT{});
  ASSERT_EQ(init_system(), 1);
  uint8_t map[768];
  // 33 occurs in neither fixed table, so a fixed entry that was not written fails the comparison.
  std::memset(map, 33, sizeof map);
  display_form.cmap = map;
  // Loads the same map into the DAC first, so that the two can be compared over all 768 bytes
  // afterwards.
  jset_colors(0, 256, map);
  set_fixed_colours();
  expect_fixed_colours(map, "colour map");
  expect_fixed_colours(mach_dac(), "DAC");
  // Entry 15's first byte and entry 247's last one are the direct neighbours of the two fixed
  // ranges, where a length wrong by one would show.
  EXPECT_EQ(map[15 * 3], 33) << "the middle is left alone";
  EXPECT_EQ(map[247 * 3 + 2], 33);
  EXPECT_EQ(0, std::memcmp(mach_dac(), map, 768));
  display_form.cmap = startup_palette;
  restore_system();
}

// With only the program name in argv the result must be 1.
TEST(PlayCommandLine, NoArgumentEntersTheLoop) {
  fresh(HL_SCRIPT{});
  char prog[] = "reelvu";
  char* argv[] = {prog, nullptr};
  EXPECT_EQ(play_command_line(1, argv), 1);
}

}  // namespace
