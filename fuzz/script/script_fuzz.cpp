// Runs the bytes as a script in a scratch folder that holds a few of the
// files scripts name (an animation, a picture, a text file, a folder and a
// script that links back), so both found and missing names are reached.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "player/core/player.h"
#include "player/script/script.h"
#include "tests/script/player_fakes.h"

namespace {

long plays;

// Stands for Esc after a while, so "LOOP 999" ends.
int fake_play(const char* name, int speed, int pause, int loops, int in, int out, int) {
  if (speed < -1 || speed > 120 || pause < 0 || pause > 14400 || loops < 0 || loops > 999 ||
      (in != 30 && in != 32) || (out != 31 && out != 32) || std::string(name).size() > 32)
    __builtin_trap();
  if (++plays >= 64) script_abort = 1;
  return 1;
}

// An alert is one line, or the heading, the message, a gap and at most
// three quoted lines of at most 45 characters and a space.
int fake_alert(const char* const* lines) {
  int n = 0;
  for (; lines[n]; n++)
    if (n >= 3 && std::string(lines[n]).size() > 4 + 4 + 46) __builtin_trap();
  if (n != 1 && (n < 5 || n > 6)) __builtin_trap();
  return 1;
}

std::filesystem::path scratch;
void remove_scratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

bool set_up() {
  namespace fs = std::filesystem;
  scratch = fs::temp_directory_path() / ("script_fuzz_" + std::to_string(std::random_device{}()));
  fs::create_directories(scratch / "DIR.FLI");
  fs::path home = fs::current_path();
  fs::current_path(scratch);
  std::atexit(remove_scratch);
  std::ofstream("A.FLI") << "x";
  std::ofstream("b.gif") << "x";
  std::ofstream("NOTES.TXT") << "x";
  std::ofstream("N.SCR") << "A.FLI -S3 LOOP 2 LINK FUZZ.SCR\n";
  std::ofstream("M.SCR") << "b.gif -T FADEIN\n";
  script_play_hook = fake_play;
  script_alert_hook = fake_alert;
  fs::current_path(home);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = set_up();
  (void)ready;
  // Names in the script are found in the scratch folder.
  std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  {
    std::ofstream f("FUZZ.SCR", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  plays = 0;
  fake_keys.clear();
  char name[86] = "FUZZ.SCR";
  exit_to_dos = 1;
  run_script(name);
  std::filesystem::current_path(home);
  return 0;
}
