// The live view (-v) on the headless machine: the run in a child process,
// with the display's mode and contents at its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "celbuild/celbuild.h"
#include "platform/headless/headless.h"
#include "tests/support/slides.h"
#include "tools/writers/slidewriter.h"

namespace {

namespace fs = std::filesystem;

class LiveView : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("celbuild-live-" + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    slide_write_file((dir / "a.sld").string(), line_slide(1, 10));
    slide_write_file((dir / "b.sld").string(), line_slide(2, 20));
    std::ofstream(dir / "list") << "MISSING\nA.SLD\nB.SLD\n";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  HL_RESULT run(const HL_SCRIPT& script) {
    HL_RESULT r;
    EXPECT_TRUE(hl_run(celbuild_main, {"celbuild", "-v", "list", "movie"}, script, dir.string().c_str(), &r));
    EXPECT_FALSE(r.timed_out);
    return r;
  }
};

TEST_F(LiveView, FramesAreDrawnOnTheScreen) {
  HL_RESULT r = run(HL_SCRIPT{});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "\n2 frames compiled.\nQuillmar Zelvanor file MOVIE.FLI successfully created.\n");
  EXPECT_EQ(r.final_mode, 3) << "the mode found at start is back";
  ASSERT_TRUE(r.have_final);
  // The last slide was drawn straight into display memory, and the DAC
  // holds the slide colours.
  for (int x = 0; x < 320; x++) ASSERT_EQ(r.final_frame.pixels[(199 - 20) * 320 + x], 2) << x;
  EXPECT_EQ(r.final_frame.pixels[(199 - 10) * 320], 0) << "each slide starts from a clear frame";
  EXPECT_EQ(std::vector<uint8_t>(r.final_frame.dac, r.final_frame.dac + 768),
            std::vector<uint8_t>(defcmap, defcmap + 768));
}

TEST_F(LiveView, NoDisplay) {
  HL_SCRIPT s;
  s.no_display = true;
  HL_RESULT r = run(s);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "\nNot a VGA/MCGA, do not use the -V option.\n");
  // The machine's reason follows on the error stream, on a line of its own.
  EXPECT_EQ(r.err.rfind("celbuild: ", 0), 0u) << r.err;
  EXPECT_GT(r.err.size(), std::string("celbuild: \n").size()) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(r.final_mode, 3);
  EXPECT_FALSE(fs::exists(dir / "movie.fli")) << "nothing converted, nothing made";
}

TEST_F(LiveView, ClosingTheViewAbortsTheRun) {
  HL_SCRIPT s;
  hl_close(&s, hl_us(0));
  HL_RESULT r = run(s);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "\nConversion aborted: the view was closed or the run interrupted.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.final_mode, 3) << "the window is closed before the message";
}

}  // namespace
