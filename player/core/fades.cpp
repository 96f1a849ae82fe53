// Fades through white: only the DAC changes, the pixels stay.
#include "player/core/fades.h"

#include <cstring>

#include "lib/vga.h"
#include "player/core/bigscreen.h"
#include "platform/machine.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/ui/cursor.h"

namespace {

// Waits `ms` milliseconds and then for the start of a vertical retrace:
// the first retrace that begins after the delay. The wait is counted in
// retraces on the machine's clock; a sleep of its own for the delay would
// wake at the next tick or retrace edge, which often lies past the retrace
// the step is due at, and make each step two display frames long.
void delay_then_wait_retrace(int ms) {
  const uint64_t until = mach_micros() + uint64_t(ms > 0 ? ms : 0) * 1000;
  do wait_retrace();
  while (mach_micros() <= until && !mach_quit_requested());
}

}  // namespace

void fade_in(const char* name, int steps, int delay) {
  uint8_t* shown = display_form.cmap;
  std::memset(shown, 63, 768);
  wait_retrace();
  jset_colors(0, 256, shown);
  // Frame 1 and its colours are built out of sight. When the file cannot
  // give them, the screen stays white: its reader has said why. A file
  // shown at its own size is decoded straight into video memory, out of
  // sight behind the white.
  if (big_active()) {
    VIDEO_FORM form = display_form;
    form.cmap = back_form.cmap;
    if (!open_animation(name, &form, 0, 1)) return;
  } else {
    if (!open_animation(name, &back_form, 0, 1)) return;
    std::memcpy(display_form.p, back_form.p, 64000);
  }
  const uint8_t* target = back_form.cmap;
  for (int k = steps; k >= 1; k--) {
    for (int i = 0; i < 768; i++) shown[i] = uint8_t(shown[i] - (shown[i] - target[i]) / k);
    delay_then_wait_retrace(delay);
    jset_colors(0, 256, shown);
  }
}

void fade_out(int steps, int delay) {
  uint8_t* work = back_form.cmap;
  std::memcpy(work, display_form.cmap, 768);
  for (int k = steps; k >= 1; k--) {
    for (int i = 0; i < 768; i++) work[i] = uint8_t(work[i] + (63 - work[i]) / k);
    delay_then_wait_retrace(delay);
    jset_colors(0, 256, work);
  }
}
