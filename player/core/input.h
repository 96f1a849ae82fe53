// The player's clock, mouse and keyboard.
#pragma once

#include <cstdint>

extern int mouse_present;
extern int16_t mouse_x, mouse_y;
extern uint16_t mouse_buttons, mouse_prev_buttons;
extern int key_hit;
extern uint16_t key_code;
extern int input_changed;

// Which of the machine's services the player has taken over, so that
// restore_system gives back exactly those.
extern int timer_hooked;
extern int break_hooked;
extern int critical_error_hooked;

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
