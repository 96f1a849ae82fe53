#include "fuzz/common/player_run.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "lib/misc.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "player/core/input.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/script/script.h"
#include "player/ui/alerts.h"
#include "player/ui/draw.h"

namespace {

constexpr uint64_t ROUND_US = 100000;
constexpr int ROUNDS = 30;
constexpr uint64_t UNLOCK_AFTER_US = 1000000;

uint8_t palette_at_start[768];

// A second into the ending rounds: a show still locked is unlocked, as its
// lock key would. (The rounds' lock keys reach the show however it reads
// them, between items or answering an alert; this is the last resort.)
void unlock_at_limit() { stop_enabled = 1; }

}  // namespace

void fuzz_player_setup() {
  dosfs_memory_only(true);
  std::memcpy(palette_at_start, startup_palette, sizeof palette_at_start);
  route_library_alerts();
  alert_answer_hook = script_alert_answered;
  static uint8_t back_pixels[64000];
  back_form.p = back_pixels;
}

void fuzz_ctrl_key(HL_SCRIPT* s, uint64_t at_us, uint16_t key) {
  hl_shift(s, hl_us(at_us), FK_SHIFT_CTRL);
  hl_key(s, hl_us(at_us), key);
  hl_shift(s, hl_us(at_us + 30000), 0);
}

void fuzz_right_click(HL_SCRIPT* s, uint64_t at_us) {
  hl_buttons(s, hl_us(at_us), 2);
  hl_buttons(s, hl_us(at_us + 20000), 0);
}

void fuzz_left_clicks(HL_SCRIPT* s, uint64_t every_us, uint64_t until_us) {
  for (uint64_t t = every_us; t < until_us; t += every_us) {
    hl_buttons(s, hl_us(t), 1);
    hl_buttons(s, hl_us(t + 10000), 0);
  }
}

void fuzz_end_rounds(HL_SCRIPT* script, uint64_t end_us) {
  script->events.reserve(script->events.size() + 1 + ROUNDS * 8);
  // Ctrl stays held from here on, so the lock key is read as Ctrl+L
  // however late the player looks at it.
  hl_shift(script, hl_us(end_us), FK_SHIFT_CTRL);
  for (int r = 0; r < ROUNDS; r++) {
    uint64_t t = end_us + uint64_t(r) * ROUND_US;
    // Each key that can lock a show, each followed by an Esc.
    const uint16_t lock_keys[] = {FK_CTRL_L, FK_BACKSPACE, FK_ENTER};
    for (int k = 0; k < 3; k++) {
      hl_key(script, hl_us(t + uint64_t(k) * 4000), lock_keys[k]);
      hl_key(script, hl_us(t + uint64_t(k) * 4000 + 2000), FK_ESC);
    }
    hl_buttons(script, hl_us(t + 15000), 2);
    hl_buttons(script, hl_us(t + 25000), 0);
  }
  // Events in time order, the input's before the ending rounds at a tie.
  // (An insertion sort: the events come nearly in order, and it needs no
  // buffer.)
  std::vector<HL_EVENT>& e = script->events;
  for (size_t i = 1; i < e.size(); i++) {
    HL_EVENT v = e[i];
    size_t j = i;
    for (; j > 0 && e[j - 1].at > v.at; j--) e[j] = e[j - 1];
    e[j] = v;
  }
  script->time_limit_us = end_us + UNLOCK_AFTER_US;
  script->max_captures = 0;
  script->no_captures = true;
}

void fuzz_player_begin(const HL_SCRIPT& script) {
  hl_reset(script);
  mach_on_quit(unlock_at_limit);

  // Every module of the player as at start-up, then the machine taken over
  // as init_system takes it.
  std::memcpy(startup_palette, palette_at_start, sizeof palette_at_start);
  player_reset_state();
  mach_set_video_mode(0x13);
  mouse_present = mouse_reset();
  hook_timer();
  set_fast_timer();
  timer_hooked = 1;
  find_ui_colours();
}

void fuzz_player_end() {
  if (anim_open) close_animation();
  if (dosfs_memory_open_handles() != 0) {
    std::fputs("fuzz: a file was left open\n", stderr);
    __builtin_trap();
  }
}
