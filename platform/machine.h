// The machine the two programs run on: what DOS, the BIOS, the VGA, the
// mouse driver and the timer chip gave them, and nothing more.
//
// Implemented once, in platform/common/machine.cpp, over two backends:
// platform/sdl (a real window, for people) and platform/headless (virtual
// clock, scripted input, captures of every present, for tests). The
// programs link the SDL one, tests the headless one. Nothing outside
// platform/ includes an SDL or POSIX header.
#pragma once

#include <cstdint>

// ---- Video mode (BIOS INT 10h, functions 00h and 0Fh) ----
// Mode 0x13 opens the display (a window) and clears video memory, unless
// bit 7 of the mode asks to keep it; it fails, leaving the mode as it was,
// when no display can be opened. Mode 3 closes it again.
bool mach_set_video_mode(int mode);
int mach_get_video_mode();
// Why the last attempt to set mode 13h or an extended mode failed (for
// example the window system's "Could not open display ..."); empty when it
// did not fail.
const char* mach_video_error();

// ---- Extended modes (the VESA BIOS's linear 256-colour modes, 4F02h) ----
// Any size from 320 x 200 up to 4096 x 4096: video memory of width x height
// bytes, rows width bytes apart, cleared; the same DAC, retrace, keys, mouse
// (its position in the mode's pixels) and timer as mode 13h; pixels shown
// square. The DAC is put back to 6 bits. Fails, leaving the mode as it was,
// for a size outside those bounds or where no display can be opened (as
// mode 13h does). mach_get_video_mode then answers MACH_MODE_EXTENDED.
enum {
  MACH_MODE_EXTENDED = 0x100,
  MACH_EXTENDED_MIN_W = 320,
  MACH_EXTENDED_MIN_H = 200,
  MACH_EXTENDED_MAX = 4096,
};
bool mach_set_extended_mode(int width, int height);
// The size of video memory in the mode now set: 320 x 200 in mode 13h (and
// in text mode), the mode's own in an extended mode.
int mach_screen_width();
int mach_screen_height();
// The DAC's width (VESA 4F08h): 6 bits a channel, or 8, so that colours of
// 8 bits show exactly. Levels written from then on keep that many bits;
// those loaded before stay as numbers. False (nothing changed) for another
// width or outside a graphics mode. A mode set puts it back to 6.
bool mach_set_dac_width(int bits);
int mach_dac_width();

// ---- Video memory: row 0 first (segment A000h in mode 13h: 64000 bytes;
// an extended mode's width x height bytes) ----
uint8_t* mach_video_memory();

// ---- I/O ports: DAC 3C8h (write index), 3C9h (data, auto-increment),
// 3C7h (read index), status 3DAh (bit 3 = vertical retrace). Other ports
// read as 0xFF and ignore writes.
void mach_port_out(uint16_t port, uint8_t value);
uint8_t mach_port_in(uint16_t port);
// The 768 bytes of DAC levels as they stand (6-bit, or 8-bit when the DAC
// was switched to 8 bits).
const uint8_t* mach_dac();

// ---- Vertical retrace of the 70.086 Hz display clock ----
bool mach_in_retrace();
void mach_wait_retrace();     // returns as soon as the display is in retrace
void mach_wait_no_retrace();  // returns as soon as it is not

// ---- Keyboard (BIOS INT 16h) ----
// Key words: scan code in the high byte, character in the low byte.
bool mach_key_waiting(uint16_t* key);  // 01h: key is left in the buffer
uint16_t mach_key_read();              // 00h: waits for a key
uint16_t mach_shift_flags();           // 02h: bit0 RShift, bit1 LShift, bit2 Ctrl, bit3 Alt

// ---- Mouse driver (INT 33h) ----
bool mach_mouse_reset();               // 00h: true when a mouse is there
// 03h: bit0 left, bit1 right. A button pressed and released again since
// the last call reads as down once (the next call shows it up), so no
// click is lost between two polls.
uint16_t mach_mouse_buttons();
void mach_mouse_motion(int16_t* dx, int16_t* dy);  // 0Bh: mickeys since last call
// The wheel, which the DOS mouse driver did not have, so it is no INT 33h
// function: notches turned since the last call, positive towards the user
// (the list moves down), negative away from the user (up); 0 without a mouse.
int mach_mouse_wheel();
// Whether the system's pointer is over the picture, which a DOS screen
// never left: false while it is out of the window or over the bars beside
// the picture, where the system shows its own pointer. Always true without
// a mouse.
bool mach_pointer_over_picture();

// ---- Clock ----
// Timer channel 0 divisor (65536 is the BIOS rate of 18.2 Hz); ticks are
// counted from program start at the programmed rate and never drift.
void mach_set_timer_divisor(uint32_t divisor);
uint32_t mach_timer_ticks();
void mach_wait_ticks_until(uint32_t tick);  // sleeps until the count reaches tick
uint64_t mach_micros();                     // microseconds since start

// ---- Calendar and equipment ----
void mach_time_of_day(int* hour, int* minute, int* second, int* hundredths);
// The calendar date; weekday 0 is Sunday.
void mach_date(int* year, int* month, int* day, int* weekday);
uint16_t mach_equipment_word();  // INT 11h: no floppies on this host

// ---- Waiting and presenting ----
// Sleep until the next input event, timer tick or retrace edge, whichever
// comes first. Polling loops that found nothing call it.
void mach_idle();
// Show video memory through the DAC now (at most once per retrace period
// in the window; every call is a capture in the headless machine).
void mach_present();
// A cheap point at which the machine may show what video memory holds (at
// most once per retrace period) and take window events, for programs that
// draw straight into video memory for a long time between other machine
// calls. Nothing is waited for and nothing is captured.
void mach_update();

// ---- The window's title ----
// Shown in the window's title bar (the headless machine keeps the last one
// for tests to read).
void mach_set_title(const char* text);

// ---- Leaving ----
// A window close, SIGINT or SIGTERM (unless the program has put a handler of
// its own on the signal first) asks the program to leave: the handler
// set here is called (once) from the next machine call of the program's own
// flow of control. Without a handler the machine exits with status 0.
void mach_on_quit(void (*handler)());
bool mach_quit_requested();
// Close the window and end the process with the status.
[[noreturn]] void mach_exit(int status);
