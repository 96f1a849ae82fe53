// Pieces of the machine that both backends share: the DAC and its ports,
// the BIOS key buffer, the clock arithmetic of the timer chip and of the
// display's retrace, the mouse driver's motion counts, and the PC
// keyboard's key-word tables. Internal to platform/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fbm {

// ---- Video memory and DAC ----
// Mode 13h's 64000 bytes.
extern uint8_t video_memory[64000];
// Video memory as the mode now set has it: mode 13h's (and text mode's)
// 320 x 200 bytes, or an extended mode's w x h bytes, rows w apart.
struct SCREEN {
  uint8_t* pixels;
  int w, h;
  bool square;  // an extended mode: square pixels (13h is shown at 4:3)
};
extern SCREEN screen;
inline size_t screen_bytes() { return size_t(screen.w) * size_t(screen.h); }
extern uint8_t dac[768];
// Bits a DAC channel keeps: 6, or 8 once switched (as the VESA BIOS's
// function 4F08h did); a mode set puts it back to 6.
extern int dac_bits;
// Set by every DAC write that changes a level; the backends clear it when
// they show (or capture) a frame.
extern bool dac_changed;
// Port 3C8h/3C9h/3C7h state machine. Returns true when the port was one of
// the DAC's.
bool dac_port_out(uint16_t port, uint8_t value);
bool dac_port_in(uint16_t port, uint8_t* value);
void dac_reset();  // all levels 0, indexes 0

// ---- BIOS key buffer: 15 keys, as the BIOS kept them ----
enum { KEY_BUFFER_SIZE = 15 };
bool keybuf_push(uint16_t key);  // false when full (the BIOS beeped)
bool keybuf_peek(uint16_t* key);
bool keybuf_pop(uint16_t* key);
void keybuf_clear();
int keybuf_count();

// ---- Timer channel 0 ----
// Ticks are computed from the time the divisor was set, plus the ticks
// counted before that; nothing is accumulated, so the count never drifts.
enum : uint32_t { PIT_HZ = 1193182 };
struct TIMER_BASE {
  uint64_t since_us;    // when the divisor was set
  uint32_t base_ticks;  // ticks counted before that
  uint32_t divisor;     // 1..65536
};
void timer_start(TIMER_BASE* t, uint64_t now_us, uint32_t divisor);
void timer_set_divisor(TIMER_BASE* t, uint64_t now_us, uint32_t divisor);
uint32_t timer_ticks_at(const TIMER_BASE* t, uint64_t us);
// The first microsecond at which the count is at least tick (never before
// since_us).
uint64_t timer_time_of_tick(const TIMER_BASE* t, uint32_t tick);

// ---- Display refresh of mode 13h: 800 x 449 pixel clocks at 25.175 MHz ----
// A frame is 449 lines; the last 49 (after the 400 shown) are the retrace.
bool retrace_at(uint64_t us);
uint64_t retrace_next_start(uint64_t us);  // first t > us at which a retrace starts
uint64_t retrace_next_end(uint64_t us);    // first t > us at which a retrace ends
uint64_t retrace_next_edge(uint64_t us);   // the next start or end, whichever comes first
extern const uint64_t RETRACE_PERIOD_NUM;  // period in us = NUM / DEN
extern const uint64_t RETRACE_PERIOD_DEN;

// ---- Mouse driver motion counts ----
// The player sums the driver's mickeys into accumulators it clamps to
// 0..4*319 and 0..4*199 (in an extended mode, to the mode's size) and
// divides by 4. The machine keeps a shadow of
// those accumulators and hands out exactly the motion that brings them to
// the pointer's pixel, so the player's pointer lands where the pointer is.
enum { MICKEYS_PER_PIXEL = 4 };
struct MOUSE_SHADOW {
  int32_t acc_x, acc_y;
};
void mouse_motion_to(MOUSE_SHADOW* s, int px, int py, int16_t* dx, int16_t* dy);

// ---- Frames ----
// One 6-bit DAC level as an 8-bit channel: (v << 2) | (v >> 4).
inline uint8_t dac_to_8bit(uint8_t v) {
  v &= 63;
  return uint8_t((v << 2) | (v >> 4));
}
// A DAC level as it stands, at the DAC's width now, as an 8-bit channel.
inline uint8_t dac_channel(uint8_t v) { return dac_bits == 8 ? v : dac_to_8bit(v); }

// ---- Keyboard ----
// Shift flags as INT 16h 02h reports them.
enum : uint16_t {
  SHIFT_RIGHT = 0x01,
  SHIFT_LEFT = 0x02,
  SHIFT_CTRL = 0x04,
  SHIFT_ALT = 0x08,
  SHIFT_SCROLL = 0x10,
  SHIFT_NUM = 0x20,
  SHIFT_CAPS = 0x40,
  SHIFT_INSERT = 0x80,
};
// The BIOS key word for a make code of scan-code set 1 and the shift flags,
// as INT 16h 00h returns it; 0 for keys that give no word (shift keys, or
// combinations the BIOS ignores). `extended` marks the grey keys (E0
// prefix): grey cursor keys never turn into digits, grey Enter and "/"
// answer as the main ones.
uint16_t pc_key_word(uint8_t scan, uint16_t shift_flags, bool extended);

// Key repeat made by the machine from its own clock.
enum : uint32_t { REPEAT_DELAY_US = 500000, REPEAT_INTERVAL_US = 33000 };

}  // namespace fbm
