// The player's clock, mouse and keyboard.
#pragma once

#include <cstdint>

#include "lib/jfile.h"

extern int& mouse_present;
extern int16_t& mouse_x;
extern int16_t& mouse_y;
extern uint16_t& mouse_buttons;
extern uint16_t& mouse_prev_buttons;
// Notches the wheel turned since the poll before: towards the user
// positive (down a list), away negative; 0 without a mouse.
extern int& mouse_wheel;
extern int& key_hit;
extern uint16_t& key_code;
extern int& input_changed;

// Which of the machine's services the player has taken over, so that
// restore_system gives back exactly those.
extern int& timer_hooked;
extern int& break_hooked;
extern int& critical_error_hooked;

// A new press of a button (bit 0 left, bit 1 right): down now, up at the
// poll before.
inline int new_press(unsigned bit) { return (mouse_buttons & bit) && !(mouse_prev_buttons & bit); }

void hook_timer();
void set_fast_timer();
void unhook_timer();
uint32_t clock_ticks();
void wait_ticks(int16_t n);
void mouse_call(uint16_t function);
int mouse_reset();
// Driver function 3 alone: the button bits as the driver reports them.
uint16_t mouse_read_buttons();
void poll_input();
void hook_break();
void hook_critical_error();

// Puts the input state and the clock back to their start (tests run many
// scenes in one process).
void input_reset_state();

// Key words as the BIOS gives them (scan code high, character low), for the
// keys playback and shows act on.
enum : uint16_t {
  KEY_ESC = 0x011B,
  KEY_BACKSPACE = 0x0E08,
  KEY_F1 = 0x3B00,
  KEY_F10 = 0x4400,
  KEY_PLUS = 0x0D2B,
  KEY_PAD_PLUS = 0x4E2B,
  KEY_MINUS = 0x0C2D,
  KEY_PAD_MINUS = 0x4A2D,
};

// The keyboard services of INT 16h. The key word at the head of the buffer,
// left there, or -1 when no key waits (the zero flag).
inline int bios_key_peek() {
  sysregs r{};
  r.ax = 0x0100;
  if (sysint(0x16, &r, &r) & 0x40) return -1;
  return r.ax;
}
inline bool bios_key_waiting() { return bios_key_peek() >= 0; }
// Takes the key word at the head of the buffer, waiting for one if none does.
inline uint16_t bios_key_read() {
  sysregs r{};
  r.ax = 0x0000;
  sysint(0x16, &r, &r);
  return r.ax;
}
inline uint16_t bios_shift_flags() {
  sysregs r{};
  r.ax = 0x0200;
  sysint(0x16, &r, &r);
  return r.ax & 0xFF;
}
