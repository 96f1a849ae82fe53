// The same short program on both backends: everything it observes through
// machine.h must be the same on the headless machine and in a window (the
// window under SDL's offscreen video driver, so no display is needed).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct RUN {
  int status;
  std::string out;
};

RUN run(const std::string& env, const char* program, const fs::path& dir) {
  fs::path out = dir / "out.txt";
  int rc = std::system((env + " '" + program + "' >'" + out.string() + "' 2>&1").c_str());
  return RUN{rc, slurp(out)};
}

TEST(Backends, ObserveTheSameThroughTheMachineInterface) {
  fs::path dir = fs::path(::testing::TempDir()) /
                 ("machine-probe-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  RUN headless = run("", HEADLESS_PROBE, dir);
  RUN window = run("SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0", SDL_PROBE, dir);
  std::error_code ec;
  fs::remove_all(dir, ec);

  EXPECT_NE(headless.out.find("mode 19\n"), std::string::npos) << headless.out;
  EXPECT_EQ(headless.out, window.out);
  EXPECT_EQ(headless.status, window.status);
  EXPECT_NE(headless.status, 0) << "mach_exit's status reaches the parent";
}

}  // namespace
