// Fades through white: only the DAC changes, the pixels stay.
#include "player/core/fades.h"

#include <cstring>

#include "lib/vga.h"
#include "platform/machine.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/ui/cursor.h"

namespace {

// Waits `ms` milliseconds on the machine's clock, sleeping meanwhile.
void delay_ms(int ms) {
  uint64_t until = mach_micros() + uint64_t(ms > 0 ? ms : 0) * 1000;
  while (mach_micros() < until && !mach_quit_requested()) mach_idle();
}

}  // namespace

void fade_in(const char* name, int steps, int delay) {
  uint8_t* shown = display_form.cmap;
  std::memset(shown, 63, 768);
  wait_retrace();
  jset_colors(0, 256, shown);
  // Frame 1 and its colours are built out of sight. When the file cannot
  // give them, the screen stays white: its reader has said why.
  if (!open_animation(name, &back_form, 0, 1)) return;
  std::memcpy(display_form.p, back_form.p, 64000);
  const uint8_t* target = back_form.cmap;
  for (int k = steps; k >= 1; k--) {
    for (int i = 0; i < 768; i++) shown[i] = uint8_t(shown[i] - (shown[i] - target[i]) / k);
    delay_ms(delay);
    wait_retrace();
    jset_colors(0, 256, shown);
  }
}

void fade_out(int steps, int delay) {
  uint8_t* work = back_form.cmap;
  std::memcpy(work, display_form.cmap, 768);
  for (int k = steps; k >= 1; k--) {
    for (int i = 0; i < 768; i++) work[i] = uint8_t(work[i] + (63 - work[i]) / k);
    delay_ms(delay);
    wait_retrace();
    jset_colors(0, 256, work);
  }
}
