// Bytes in as a slide-show script with the keys a viewer presses, run by
// the player's real playback on the headless machine: the checking pass,
// then the items (animations, a picture, fades, pauses, loops, links) with
// the keys arriving on the virtual clock.
//
// Input: byte 0 gives the number of keys (low four bits); then two bytes a
// key: the delay after the previous one in 10 ms steps, and which key (Esc,
// a right click, F1-F10, "+" and "-" of both kinds, Backspace, Ctrl+L, a
// letter, Enter, Space, a left click). The rest is the script. Every input
// ends within four virtual seconds (then the ending keys come).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/common/player_run.h"
#include "fuzz/script/items.h"
#include "platform/dosfs.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/script/script.h"
#include "player/ui/alerts.h"

namespace {

constexpr uint64_t STEP_US = 10000;
constexpr uint64_t MIN_END_US = 1000000;
constexpr uint64_t MAX_END_US = 4000000;

// Items reach playback with their options in range.
int checked_play(const char* name, int speed, int pause, int loops, int in, int out,
                 int use_defaults) {
  if (speed < -1 || speed > 120 || pause < 0 || pause > 14400 || loops < 0 || loops > 999 ||
      (in != TRANS_FADEIN && in != TRANS_CUT) || (out != TRANS_FADEOUT && out != TRANS_CUT) ||
      std::strlen(name) > SCRIPT_WORD_MAX)
    __builtin_trap();
  return play_file(name, speed, pause, loops, in, out, use_defaults);
}

// An alert is one line, or the heading, the message, a gap and two or
// three quoted lines of at most 45 characters and a space after "[n] ".
int checked_alert(const char* const* lines) {
  int n = 0;
  for (; lines[n]; n++)
    if (n >= 3 && std::strlen(lines[n]) > 4 + 4 + SCRIPT_MESSAGE_MAX) __builtin_trap();
  if (n != 1 && (n < 5 || n > 6)) __builtin_trap();
  return continue_alert(lines);
}

void add_key(HL_SCRIPT* s, uint64_t at, uint8_t which) {
  switch (which % 16) {
    case 0:
    case 15:
      hl_key(s, hl_us(at), FK_ESC);
      break;
    case 1:
      fuzz_right_click(s, at);
      break;
    case 2:
      hl_key(s, hl_us(at), uint16_t(FK_F1 + ((which / 16 % 10) << 8)));
      break;
    case 3:
      hl_key(s, hl_us(at), FK_PLUS);
      break;
    case 4:
      hl_key(s, hl_us(at), FK_MINUS);
      break;
    case 5:
      hl_key(s, hl_us(at), FK_PAD_PLUS);
      break;
    case 6:
      hl_key(s, hl_us(at), FK_PAD_MINUS);
      break;
    case 7:
      hl_key(s, hl_us(at), FK_BACKSPACE);
      break;
    case 8:
    case 14:
      fuzz_ctrl_key(s, at, FK_CTRL_L);
      break;
    case 9:
      hl_key(s, hl_us(at), FK_LETTER_X);
      break;
    case 10:
      hl_key(s, hl_us(at), FK_ENTER);
      break;
    case 11:
      hl_key(s, hl_us(at), FK_SPACE);
      break;
    default:
      hl_buttons(s, hl_us(at), 1);
      hl_buttons(s, hl_us(at + 10000), 0);
      break;
  }
}

bool set_up() {
  fuzz_player_setup();
  register_script_items();
  script_play_hook = checked_play;
  script_alert_hook = checked_alert;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = set_up();
  (void)ready;
  size_t at = 0;
  int keys = size ? data[at++] & 15 : 0;
  HL_SCRIPT events;
  uint64_t t = 0;
  for (int k = 0; k < keys && at + 2 <= size; k++, at += 2) {
    t += data[at] * STEP_US;
    if (t >= MAX_END_US) break;
    add_key(&events, t, data[at + 1]);
  }
  uint64_t end = t + 300000;
  if (end < MIN_END_US) end = MIN_END_US;
  if (end > MAX_END_US) end = MAX_END_US;
  fuzz_left_clicks(&events, 150000, end);
  fuzz_end_rounds(&events, end);
  dosfs_memory_file(FUZZ_SCRIPT_NAME, data + at, size - at);
  fuzz_player_begin(events);

  char name[86];
  std::snprintf(name, sizeof name, "%s", FUZZ_SCRIPT_NAME);
  run_script(name);
  fuzz_player_end();
  return 0;
}
