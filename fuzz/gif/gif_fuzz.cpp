// GIF files from outside, loaded onto the (headless) screen from memory.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/misc.h"
#include "platform/dosfs.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/gif.h"
#include "player/core/player.h"

namespace {

uint8_t palette_at_start[768];

void quiet(const char*) {}
void quiet_memory() {}
void quiet_alert(const char* const*) {}

HL_SCRIPT set_up() {
  dosfs_memory_only(true);
  lib_alerts.truncated = quiet;
  lib_alerts.out_of_memory = quiet_memory;
  gif_error_alert = quiet_alert;
  std::memcpy(palette_at_start, startup_palette, sizeof palette_at_start);
  HL_SCRIPT s;
  s.no_captures = true;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const HL_SCRIPT script = set_up();
  // A fresh machine for every input: the virtual clock of a long run would
  // otherwise reach the machine's time limit and end the process.
  hl_reset(script);
  mach_set_video_mode(0x13);
  display_form.p = mach_video_memory();
  // Every input starts from the same colours (a file without a table of
  // its own keeps the screen's).
  std::memcpy(startup_palette, palette_at_start, sizeof palette_at_start);
  display_form.cmap = startup_palette;
  dosfs_memory_file("FUZZ.GIF", data, size);
  gif_load("FUZZ.GIF", &display_form);
  if (dosfs_memory_open_handles() != 0) __builtin_trap();  // the file was left open
  return 0;
}
