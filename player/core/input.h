// The player's clock, mouse and keyboard.
#pragma once

#include <cstdint>

extern int mouse_present;
extern int16_t mouse_x, mouse_y;
extern uint16_t mouse_buttons, mouse_prev_buttons;
extern int key_hit;
extern uint16_t key_code;
extern int input_changed;

void hook_timer();
void set_fast_timer();
void unhook_timer();
uint32_t clock_ticks();
void wait_ticks(int16_t n);
void mouse_call(uint16_t function);
int mouse_reset();
void poll_input();
void hook_break();
void hook_critical_error();
