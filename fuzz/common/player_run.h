// The player on the headless machine, one fuzz input at a time: files come
// from memory, the clock is virtual, and every input ends within its budget
// of virtual time.
//
// An input's own events (keys, buttons) come first. From `end_us` on, Ctrl
// is held and the machine sends rounds of the keys that end anything the
// player may be doing, every 100 ms for three seconds: each key of the
// targets that can lock a show (a key whose character is 1 to 26 read with
// Ctrl held: Ctrl+L, Backspace, Enter), each followed by Esc, and a right
// click. A second into the rounds a show still locked is unlocked (the
// machine's quit request). An input still running sixty virtual seconds
// later is one that nothing stops: the machine ends the process with
// status 124, which the fuzzer reports. Targets use no other keys of
// characters 1 to 26. Events may be given in any order: they are sorted by
// time (all in microseconds).
#pragma once

#include <cstdint>

#include "platform/headless/headless.h"

enum : uint16_t {
  FK_ESC = 0x011B,
  FK_ENTER = 0x1C0D,
  FK_SPACE = 0x3920,
  FK_BACKSPACE = 0x0E08,
  FK_F1 = 0x3B00,
  FK_PLUS = 0x0D2B,
  FK_MINUS = 0x0C2D,
  FK_PAD_PLUS = 0x4E2B,
  FK_PAD_MINUS = 0x4A2D,
  FK_LETTER_X = 0x2D78,
  FK_CTRL_L = 0x260C,
  FK_SHIFT_CTRL = 4,
};

// Once per process: memory-only files, the player's alerts, its palette.
void fuzz_player_setup();
// Appends the ending rounds from end_us to the input's events, sorts the
// events by time and sets the limits: the script is ready for
// fuzz_player_begin (a target whose events never change makes it once).
void fuzz_end_rounds(HL_SCRIPT* script, uint64_t end_us);
// Per input: the machine reset with the script, mode 13h, the player's
// clock, mouse and run state as at start-up. Memory files stay as the
// target registered them.
void fuzz_player_begin(const HL_SCRIPT& script);
// Per input, after the run: open animations closed, memory handles freed.
void fuzz_player_end();

// A key with Ctrl held while it is read.
void fuzz_ctrl_key(HL_SCRIPT* s, uint64_t at_us, uint16_t key);
// Left clicks (10 ms long) every every_us until until_us: they answer alerts
// and leave a show alone.
void fuzz_left_clicks(HL_SCRIPT* s, uint64_t every_us, uint64_t until_us);
// Right button pressed, then released 20 ms later.
void fuzz_right_click(HL_SCRIPT* s, uint64_t at_us);
