// The player's own mouse cursor and its wait loops.
#pragma once

extern int& cursor_shown;
extern int& input_held;
// Puts the cursor state back to its start (shown, nothing held or saved).
void cursor_reset_state();
// The poll's cursor step when the pointer moved: erase at the old place,
// save at the new one, draw there.
void follow_pointer();
// Notes whether the system's pointer is away from the picture (out of the
// window, or over the bars beside it, where the system shows its own);
// true when that changed. While it is away the cursor is not drawn.
bool note_pointer_away(int away);

void show_cursor();
void hide_cursor();
void save_under_cursor();
void restore_under_cursor();
void draw_cursor();
void unget_input();
void wait_retrace();
void wait_input();
// wait_input, also ended by a turn of the wheel (mouse_wheel).
void wait_input_or_wheel();
void wait_input_for(int n);
void wait_left_up();
void wait_click_or_key();
// wait_click_or_key, also ended by a turn of the wheel (mouse_wheel).
void wait_click_key_or_wheel();
void read_buttons();
int hold_delay(int t);
void repeat_while_held(void (*fn)());
