// The window's keyboard: SDL scan codes become PC make codes and, with the
// shift state the machine keeps, BIOS key words. Text input is never used.
#pragma once

#include <SDL.h>

#include <cstdint>

// The PC make code (scan-code set 1) of an SDL scan code; `extended` marks
// the grey keys. False for keys the PC keyboard did not have.
bool sdl_pc_scan(SDL_Scancode sc, uint8_t* scan, bool* extended);

struct SDL_KEYBOARD {
  uint16_t shift = 0;  // INT 16h 02h flags
  bool left_shift = false, right_shift = false;
  bool left_ctrl = false, right_ctrl = false;
  bool left_alt = false, right_alt = false;
  // The character typed as a decimal number on the keypad while Alt is
  // held (given when Alt is let go); -1 while no digit was typed.
  int alt_number = -1;
  // The key that repeats while held, and when it repeats next.
  SDL_Scancode held = SDL_SCANCODE_UNKNOWN;
  uint64_t next_repeat_us = 0;
};

// Takes a key event (SDL_KEYDOWN / SDL_KEYUP) and returns the key word it
// puts into the BIOS buffer, or 0. Host repeats are dropped; Caps Lock and
// Num Lock follow the host's lock state in the event. Keypad digits typed
// with Alt held make one character, given (scan code 0) when Alt is let go.
uint16_t sdl_keyboard_event(SDL_KEYBOARD* kb, const SDL_KeyboardEvent& e, uint64_t now_us);
// The repeat of the held key due by now_us (500 ms after the press, then
// every 33 ms), or 0.
uint16_t sdl_keyboard_repeat(SDL_KEYBOARD* kb, uint64_t now_us);
// When the repeat after now_us is due (UINT64_MAX when no key is held).
uint64_t sdl_keyboard_next_repeat(const SDL_KEYBOARD* kb);
// Focus lost: every key counts as released.
void sdl_keyboard_release_all(SDL_KEYBOARD* kb);
