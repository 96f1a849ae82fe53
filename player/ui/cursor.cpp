// The player's own mouse cursor, the wait loops every interactive piece is
// built on, and press-and-hold repeat.
//
// The cursor is on the screen only while a wait loop runs: the loop saves
// what lies under it and draws it, the poll moves it, and the loop puts the
// pixels back before it returns.
#include "player/ui/cursor.h"

#include <cstring>

#include "lib/vga.h"
#include "player/core/input.h"
#include "player/core/screen.h"
#include "player/ui/draw.h"

namespace {

constexpr int CELL = 16;
constexpr int HOT = 8;

struct CURSOR_STATE {
  int cursor_shown = 1;
  int input_held = 0;
  int pointer_away = 0;            // the system's pointer is off the picture
  int save_x = 0, save_y = 0;      // top-left of the square saved
  uint8_t save_buffer[CELL * CELL]{};
};

CURSOR_STATE cursor_state;
int& save_x = cursor_state.save_x;
int& save_y = cursor_state.save_y;
uint8_t (&save_buffer)[CELL * CELL] = cursor_state.save_buffer;

// Two 16 x 16 masks, 2 bytes a row: a small cross-hair of light arms with
// a black dot between each arm and the transparent hot spot (8, 8).
struct CURSOR_MASKS {
  uint8_t black[CELL * 2];
  uint8_t light[CELL * 2];
};

constexpr void set_bit(uint8_t* mask, int col, int row) {
  mask[row * 2 + col / 8] |= uint8_t(0x80 >> (col % 8));
}

constexpr CURSOR_MASKS make_masks() {
  CURSOR_MASKS m{};
  const int black[4][2] = {{8, 6}, {6, 8}, {10, 8}, {8, 10}};
  const int light[8][2] = {{8, 4}, {8, 5}, {4, 8}, {5, 8}, {11, 8}, {12, 8}, {8, 11}, {8, 12}};
  for (auto& p : black) set_bit(m.black, p[0], p[1]);
  for (auto& p : light) set_bit(m.light, p[0], p[1]);
  return m;
}

constexpr CURSOR_MASKS masks = make_masks();

bool left_down() { return mouse_buttons & 1; }

}  // namespace

int& cursor_shown = cursor_state.cursor_shown;
int& input_held = cursor_state.input_held;

void cursor_reset_state() { cursor_state = CURSOR_STATE{}; }

void follow_pointer() {
  restore_under_cursor();
  save_under_cursor();
  draw_cursor();
}

bool note_pointer_away(int away) {
  if (away == cursor_state.pointer_away) return false;
  cursor_state.pointer_away = away;
  return true;
}

void show_cursor() {
  if (mouse_present) cursor_shown = 1;
}

void hide_cursor() {
  if (mouse_present) cursor_shown = 0;
}

void save_under_cursor() {
  if (!mouse_present) return;
  save_x = mouse_x - HOT;
  save_y = mouse_y - HOT;
  save_rect(save_buffer, save_x, save_y, CELL, CELL);
}

void restore_under_cursor() {
  if (!mouse_present) return;
  restore_rect(save_buffer, save_x, save_y, CELL, CELL);
}

void draw_cursor() {
  if (!mouse_present || !cursor_shown || cursor_state.pointer_away) return;
  stencil_bits(CELL, CELL, 0, 0, masks.black, 2, save_x, save_y, display_form.p, display_form.bpr,
               ui_colours[UI_BLACK], 0);
  stencil_bits(CELL, CELL, 0, 0, masks.light, 2, save_x, save_y, display_form.p, display_form.bpr,
               ui_colours[UI_LIGHT], 0);
}

void unget_input() { input_held = 1; }

void wait_retrace() {
  wait_novblank();
  wait_vblank();
}

namespace {

// Polls, the cursor drawn, until `ready` says the poll brought what the
// caller waits for.
void wait_until(bool (*ready)()) {
  save_under_cursor();
  draw_cursor();
  do {
    poll_input();
  } while (!ready());
  restore_under_cursor();
}

bool changed_or_key() { return input_changed || key_hit; }
bool changed_key_or_wheel() { return input_changed || key_hit || mouse_wheel; }
bool click_or_key() { return key_hit || new_press(2) || new_press(1); }
bool click_key_or_wheel() { return click_or_key() || mouse_wheel; }

}  // namespace

void wait_input() { wait_until(changed_or_key); }

void wait_input_or_wheel() { wait_until(changed_key_or_wheel); }

void wait_input_for(int n) {
  save_under_cursor();
  draw_cursor();
  for (int i = 0; i < n; i++) {
    wait_retrace();
    poll_input();
    if (input_changed || key_hit) break;
  }
  restore_under_cursor();
}

void wait_left_up() {
  save_under_cursor();
  draw_cursor();
  while (left_down()) poll_input();
  restore_under_cursor();
}

void wait_click_or_key() { wait_until(click_or_key); }

void wait_click_key_or_wheel() { wait_until(click_key_or_wheel); }

void read_buttons() {
  if (!mouse_present) return;
  mouse_prev_buttons = mouse_buttons;
  mouse_buttons = mouse_read_buttons() & 3;
}

// A key read while the button is held is not the hold's: it ends the
// repeat and is handed back, so the loop that waits next acts on it. With
// the button already up nothing is polled, so a key typed ahead stays in
// the keyboard buffer for whoever reads next.
int hold_delay(int t) {
  if (!left_down()) return 0;
  uint32_t end = clock_ticks() + uint32_t(t);
  for (;;) {
    int32_t left = int32_t(end - clock_ticks());
    wait_input_for(left);
    if (key_hit) {
      unget_input();
      return 0;
    }
    if (!left_down()) return 0;
    if (int32_t(clock_ticks() - end) >= 0) return 1;
  }
}

void repeat_while_held(void (*fn)()) {
  fn();
  if (!hold_delay(40)) return;
  for (int i = 0;; i++) {
    fn();
    if (!hold_delay(i < 10 ? 10 : 5)) return;
  }
}
