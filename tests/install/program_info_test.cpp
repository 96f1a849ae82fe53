// --help and --version of both programs: on standard output, status 0,
// nothing else looked at and nothing left behind; any other argument is
// read as the program always read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

struct PROGRAM {
  const char* name;
  const char* exe;
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const PROGRAM& c, std::ostream* os) { *os << c.name; }

std::vector<PROGRAM> programs() {
  std::vector<PROGRAM> p;
#ifdef CELBUILD_EXE
  p.push_back({"celbuild", CELBUILD_EXE});
#else
  p.push_back({"celbuild", CELBUILD_HEADLESS_EXE});
#endif
#ifdef REELVU_EXE
  p.push_back({"reelvu", REELVU_EXE});
#endif
  p.push_back({"reelvu-thumbnailer", THUMBNAILER_EXE});
  return p;
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// No display at all: a program that tried to open its window would say so.
const char* const kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen-none";

class ProgramInfo : public ::testing::TestWithParam<PROGRAM> {
 protected:
  SCRATCH_DIR scratch{"program_info"};
  fs::path work() const {
    fs::create_directories(scratch.path / "work");
    return scratch.path / "work";
  }
  RUN run(const std::vector<std::string>& args) const {
    return run_program(work(), scratch.path / "io", GetParam().exe, args, "", kNoDisplay);
  }
};

TEST_P(ProgramInfo, HelpGoesToStandardOutputWithStatusZero) {
  // Whatever follows is not looked at.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--help", "MISSING.FLI", "-v", "--version"}}) {
    RUN r = run(args);
    EXPECT_EQ(r.status, 0) << args.size();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(std::string("Usage: ") + GetParam().name + " ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--version"), std::string::npos);
    EXPECT_NE(r.out.find(std::string("See ") + GetParam().name + "(1)."), std::string::npos);
    EXPECT_TRUE(entries(work()).empty()) << "nothing written";
  }
}

TEST_P(ProgramInfo, VersionIsOneLine) {
  RUN r = run({"--version", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, std::string(GetParam().name) + " " FB_VERSION "\n");
  EXPECT_TRUE(entries(work()).empty());
}

// The output name may be left out (it is then asked for), and so the
// speed after it: the help shows both as optional, as the README does.
TEST(ConverterHelp, ShowsTheOutputNameAndSpeedAsOptional) {
  SCRATCH_DIR scratch("program_info");
  RUN r = run_program(scratch.path, scratch.path / "io", programs()[0].exe, {"--help"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Usage: celbuild [-v] <.RND, .SLD or file> [fliname [speed]]");
}

std::string program_name(const ::testing::TestParamInfo<PROGRAM>& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramInfo, ::testing::ValuesIn(programs()), program_name);

// Only the two exact words, and only first: everything else is the
// converter's own command line, as before.
struct OTHER_ARGS {
  const char* what;
  std::vector<std::string> args;
  int status;
  const char* err_start;  // the error stream begins so
};

// Test output shows a case by what it tests, not as raw bytes.
void PrintTo(const OTHER_ARGS& c, std::ostream* os) { *os << c.what; }

class ConverterArguments : public ::testing::TestWithParam<OTHER_ARGS> {};

TEST_P(ConverterArguments, AreReadAsBefore) {
  SCRATCH_DIR scratch("program_info");
  fs::create_directories(scratch.path / "work");
  RUN r = run_program(scratch.path / "work", scratch.path / "io", programs()[0].exe, GetParam().args);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind(GetParam().err_start, 0), 0u) << r.err;
}

std::string other_args_name(const ::testing::TestParamInfo<OTHER_ARGS>& info) {
  return info.param.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterArguments,
    ::testing::Values(
        OTHER_ARGS{"UsageOption", {"-?"}, 0, "\nUsage: CELBUILD [-v]"},
        OTHER_ARGS{"UsageLetter", {"-u"}, 0, "\nUsage: CELBUILD [-v]"},
        OTHER_ARGS{"HelpWithATypo", {"--helpx"}, 255, "\n** Nothing to process **"},
        OTHER_ARGS{"HelpInUpperCase", {"--HELP"}, 255, "\n** Nothing to process **"},
        OTHER_ARGS{"HelpAfterAnOption", {"-v", "--help"}, 255, "\n** Nothing to process **"},
        OTHER_ARGS{"FileNamedHelp", {"./--help", "movie"}, 255, "Cannot open script file: ./--HELP\n"},
        OTHER_ARGS{"LongStrangeArgument", {std::string(5000, '-') + "help"}, 255,
                   "\n** Nothing to process **"}),
    other_args_name);

#ifdef REELVU_EXE
// The player reads any other first argument as a file to show: without a
// display it gets as far as trying to open its window. After "--" even
// "--help" is a file (and "--" alone opens the interactive screen).
TEST(PlayerArguments, AnythingElseIsAFileToShow) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--helpx"}, {"./--help"}, {"--VERSION"}, {"-H"}, {"-help"}, {"--", "--help"}, {"--", "-h"}, {"--"}}) {
    SCRATCH_DIR scratch("program_info");
    fs::create_directories(scratch.path / "work");
    RUN r = run_program(scratch.path / "work", scratch.path / "io", REELVU_EXE, args, "", kNoDisplay);
    EXPECT_EQ(r.status, 0) << args.back();
    EXPECT_EQ(r.out, "Not a VGA/MCGA display, sorry\n") << args.back();
  }
}

// -h and -? are the player's short words for --help.
TEST(PlayerArguments, ShortHelpWordsPrintTheHelp) {
  SCRATCH_DIR scratch("program_info");
  fs::create_directories(scratch.path / "work");
  const RUN help = run_program(scratch.path / "work", scratch.path / "io", REELVU_EXE, {"--help"}, "", kNoDisplay);
  ASSERT_EQ(help.out.rfind("Usage: reelvu ", 0), 0u);
  for (const char* word : {"-h", "-?"}) {
    RUN r = run_program(scratch.path / "work", scratch.path / "io", REELVU_EXE, {word, "MISSING.FLI"}, "", kNoDisplay);
    EXPECT_EQ(r.status, 0) << word;
    EXPECT_EQ(r.err, "") << word;
    EXPECT_EQ(r.out, help.out) << word;
    EXPECT_TRUE(entries(scratch.path / "work").empty());
  }
}
#endif

}  // namespace
