// Bytes in as a whole FLI file, played the ways the player plays one: the
// interactive animation stepped through twice its length out of sight
// (every record decoded without the screen), then the timed show on the
// screen, two passes through the ring frame and the seek back to frame 2.
// Frames shown wait for the display, so the virtual time budget bounds the
// frames as well.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/common/player_run.h"
#include "lib/fli.h"
#include "lib/misc.h"
#include "platform/dosfs.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/ui/alerts.h"

namespace {

constexpr uint64_t PLAY_US = 2000000;  // two seconds of show
constexpr int MAX_STEPS = 400;

int alerts;
void count_alert() { alerts++; }
void count_alert_name(const char*) { alerts++; }

// The same events for every input: clicks that answer alerts, then the
// ending rounds.
HL_SCRIPT make_script() {
  fuzz_player_setup();
  HL_SCRIPT s;
  fuzz_left_clicks(&s, 100000, PLAY_US);
  fuzz_end_rounds(&s, PLAY_US);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const HL_SCRIPT script = make_script();
  static char name[] = "FUZZ.FLI";
  dosfs_memory_file(name, data, size);
  fuzz_player_begin(script);
  std::snprintf(current_name, sizeof current_name, "%s", name);

  // Stepping, as the control panel does, with the alerts counted: the
  // keys that answer the screen's alerts are the show's.
  LIB_ALERTS shown = lib_alerts;
  lib_alerts = {count_alert, count_alert_name, count_alert_name,
                count_alert_name, count_alert, count_alert_name};
  if (open_animation(name, &back_form, 0, 0)) {
    int steps = 2 * (int(fli_header.frames) + 1);
    if (steps > MAX_STEPS) steps = MAX_STEPS;
    for (int i = 0; i < steps; i++)
      if (!next_frame(&back_form, 0)) break;
    close_animation();
  }
  lib_alerts = shown;

  play_fli(name, &display_form, 2);
  fuzz_player_end();
  return 0;
}
