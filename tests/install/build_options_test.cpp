// A build configured with -DBUILD_TESTING=OFF, as one installs from source:
// it looks for none of the libraries of the tests and benchmarks (each is
// made impossible to find, and a find_package of one would fail the
// configure), defines no test, and its default target builds the installed
// programs and links only their own libraries. Skipped when the build
// does not use Ninja, whose tools list what the default target builds.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace {

TEST(BuildWithoutTesting, LooksForNoTestLibraryAndBuildsOnlyTheInstalledPrograms) {
  const std::string ninja = FB_NINJA;
  if (ninja.empty()) GTEST_SKIP() << "the build does not use Ninja";
  SCRATCH_DIR scratch("notesting");
  const std::string build = (scratch.path / "build").string();
  std::string out;
  ASSERT_EQ(shell_output(scratch.path / "configure.log",
                         shell_quote(FB_CMAKE_COMMAND) + " -S " + shell_quote(FB_SOURCE_DIR) + " -B " +
                             shell_quote(build) + " -G Ninja -DCMAKE_MAKE_PROGRAM=" + shell_quote(ninja) +
                             " -DCMAKE_CXX_COMPILER=" + shell_quote(FB_CXX_COMPILER) +
                             " -DCMAKE_C_COMPILER=" + shell_quote(FB_C_COMPILER) +
                             " -DFB_SDL=" + (FB_SDL_BUILT ? "ON" : "OFF") +
                             " -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF"
                             " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON"
                             " -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
                         &out),
            0)
      << out;

  ASSERT_EQ(shell_output(scratch.path / "ctest.log", "cd " + shell_quote(build) + " && ctest -N", &out), 0) << out;
  EXPECT_NE(out.find("Total Tests: 0"), std::string::npos) << out;

  // The executables the build defines, and those the default target makes.
  ASSERT_EQ(shell_output(scratch.path / "targets.log", shell_quote(ninja) + " -C " + shell_quote(build) + " -t targets all",
                         &out),
            0)
      << out;
  std::set<std::string> executables;
  std::istringstream targets(out);
  for (std::string line; std::getline(targets, line);) {
    const size_t colon = line.find(": CXX_EXECUTABLE_LINKER");
    if (colon == std::string::npos) continue;
    const std::string path = line.substr(0, colon);
    executables.insert(path.substr(path.rfind('/') + 1));
  }
  EXPECT_FALSE(executables.empty()) << out;
  ASSERT_EQ(shell_output(scratch.path / "inputs.log", shell_quote(ninja) + " -C " + shell_quote(build) + " -t inputs all",
                         &out),
            0)
      << out;
  std::set<std::string> built;
  std::istringstream inputs(out);
  const std::string order = "cmake_object_order_depends_target_";
  for (std::string line; std::getline(inputs, line);) {
    if (line.rfind(order, 0) == 0 && executables.count(line.substr(order.size()))) built.insert(line.substr(order.size()));
    for (const char* lib : {"gtest", "gmock", "libgif", "benchmark", "avcodec"})
      EXPECT_EQ(line.find(lib), std::string::npos) << line;
  }
  std::set<std::string> installed = {"celbuild", "reelvu", "reelvu-thumbnailer"};
  if (!FB_SDL_BUILT) installed = {"reelvu-thumbnailer"};
  EXPECT_EQ(built, installed);
}

}  // namespace
