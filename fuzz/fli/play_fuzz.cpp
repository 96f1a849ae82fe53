// Bytes in as a whole FLI file, played the ways the player plays one: the
// interactive animation stepped through as the control panel does (seeks
// forwards and backwards build their frames out of sight), then the timed
// show on the screen, two passes through the ring frame and the seek back
// to frame 2.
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

// The name the file is played under: FLI files here, FLC files for the
// flc_play target built from this same source.
#ifndef FUZZ_FILE_NAME
#define FUZZ_FILE_NAME "FUZZ.FLI"
#endif

namespace {

constexpr uint64_t PLAY_US = 2000000;  // two seconds of show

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
  static char name[] = FUZZ_FILE_NAME;
  dosfs_memory_file(name, data, size);
  fuzz_player_begin(script);
  std::snprintf(current_name, sizeof current_name, "%s", name);

  // Stepping, as the control panel's buttons and frame slider do, with the
  // alerts counted (the clicks that answer the screen's alerts are the
  // show's): one frame on, one back (the file opened again and read from
  // its start, out of sight), on to the last, on through the ring frame and
  // the seek back to frame 2, and to the middle.
  LIB_ALERTS shown = lib_alerts;
  lib_alerts = {count_alert, count_alert_name, count_alert_name,
                count_alert_name, count_alert, count_alert_name};
  if (open_animation(name, &display_form, 1, 0)) {
    const int last = int(fli_header.frames) - 1;
    next_frame(&display_form, 1);
    seek_frame(frame_slider_value, frame_slider_value - 1);
    seek_frame(frame_slider_value, last);
    next_frame(&display_form, 1);
    next_frame(&display_form, 1);
    seek_frame(frame_slider_value, last / 2);
    close_animation();
  }
  lib_alerts = shown;

  play_fli(name, &display_form, 2);
  fuzz_player_end();
  return 0;
}
