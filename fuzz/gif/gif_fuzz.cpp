// GIF files from outside, loaded onto the (headless) screen.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "lib/misc.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/gif.h"
#include "player/core/player.h"

namespace {
void quiet(const char*) {}
void quiet_memory() {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One file per process, so that parallel fuzzing jobs never share it.
  static std::string path =
      std::string("/tmp/gif_fuzz_") + std::to_string(std::random_device{}()) + ".GIF";
  static bool ready = false;
  // A fresh machine for every input: the virtual clock of a long run would
  // otherwise reach the machine's time limit and end the process.
  hl_reset(HL_SCRIPT{});
  mach_set_video_mode(0x13);
  display_form.p = mach_video_memory();
  if (!ready) {
    lib_alerts.truncated = quiet;
    lib_alerts.out_of_memory = quiet_memory;
    gif_error_line = quiet;
    ready = true;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  gif_load(path.c_str(), &display_form);
  std::remove(path.c_str());
  return 0;
}
