// Control of the headless machine, for tests.
//
// The clock is virtual: 64-bit microseconds that stand still while the
// program computes and jump forward when it waits. Waiting means:
//   - mach_idle: to the next scripted event, timer tick or retrace start;
//   - mach_wait_retrace / mach_wait_no_retrace: to the retrace edge;
//   - mach_wait_ticks_until: to that tick (events on the way are delivered);
//   - mach_key_read with an empty buffer: to the next event or tick, until
//     a key arrives;
//   - mach_key_waiting that finds nothing: only on the second empty poll in
//     a row. A program that checks for a key once and then works loses no
//     time; a loop that keeps polling sleeps to the next event or tick on
//     every poll after the first. The count of empty polls starts again
//     after a key is found or read, a retrace wait, a tick wait, mach_idle,
//     mach_present, a mode set, a timer divisor change or a port write.
//   - Any other read that cannot change anything (ticks, micros, retrace
//     status, mouse, shift flags, calendar) repeated 10000 times without a
//     call of the kinds above is a busy loop: the clock then jumps to the
//     next event, tick or retrace edge.
// So no scene waits for real time, and every run of a scene is the same.
//
// Captures: while mode 13h or an extended mode is on, every mach_present,
// and every wait (retrace, tick, idle, key) that finds video memory or the
// DAC changed since the last capture, records the index bytes (64000 in
// mode 13h, the mode's own width x height in an extended mode), the 768 DAC
// levels and their width, the virtual time and the timer count.
//
// Events are taken in the order they are given: each one is delivered when
// its time has come and all events before it were delivered. Times are in
// virtual microseconds or in timer ticks (the count mach_timer_ticks
// reports, at whatever divisor the program set).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum HL_KIND {
  HL_KEY,      // key: a BIOS key word into the 15-key buffer (dropped when full)
  HL_SHIFT,    // shift: the shift flags INT 16h 02h reports from then on
  HL_POINTER,  // x, y: the pointer moves to this pixel (clamped to 320 x 200)
  HL_BUTTONS,  // buttons: bit 0 left, bit 1 right, held from then on
  HL_WHEEL,    // notches: the wheel turned towards the user (> 0) or away (< 0)
  HL_CLOSE,    // the window is closed: quit requested
  HL_POINTER_OUT,  // the pointer leaves the window (the next HL_POINTER brings it back)
};

struct HL_EVENT {
  uint64_t at;    // microseconds, or ticks when in_ticks
  bool in_ticks;
  HL_KIND kind;
  uint16_t key;      // HL_KEY
  uint16_t shift;    // HL_SHIFT
  int x, y;          // HL_POINTER
  uint16_t buttons;  // HL_BUTTONS
  int notches;       // HL_WHEEL
};

struct HL_SCRIPT {
  std::vector<HL_EVENT> events;
  bool no_mouse = false;    // the mouse reset answers "no driver"
  bool no_display = false;  // setting mode 13h fails
  // At this virtual time a quit is requested (as if the window were closed);
  // 60 virtual seconds later the machine stops the program with status
  // HL_HARD_STOP_STATUS.
  uint64_t time_limit_us = 600ull * 1000000;
  size_t max_captures = 1000;  // later captures are counted, not kept
  // Nothing is captured, counted or compared: the waits cost no copies of
  // video memory (fuzz targets, which look at no frame).
  bool no_captures = false;
  // For hl_run: wall-clock seconds before the child is killed, and the text
  // its standard input reads.
  int wall_limit_s = 120;
  std::string stdin_text;
};

enum { HL_HARD_STOP_STATUS = 124 };

// Where a time is given.
struct HL_AT {
  uint64_t value;
  bool in_ticks;
};
inline HL_AT hl_us(uint64_t us) { return HL_AT{us, false}; }
inline HL_AT hl_ms(uint64_t ms) { return HL_AT{ms * 1000, false}; }
inline HL_AT hl_tick(uint32_t tick) { return HL_AT{tick, true}; }

// Adding events (in the order they are to happen).
void hl_key(HL_SCRIPT* s, HL_AT at, uint16_t key);
void hl_shift(HL_SCRIPT* s, HL_AT at, uint16_t flags);
void hl_pointer(HL_SCRIPT* s, HL_AT at, int x, int y);
void hl_buttons(HL_SCRIPT* s, HL_AT at, uint16_t buttons);
// Notches of the wheel, towards the user (> 0) or away (< 0), as one event.
void hl_wheel(HL_SCRIPT* s, HL_AT at, int notches);
void hl_close(HL_SCRIPT* s, HL_AT at);
// The pointer leaves the window where it is; the next hl_pointer brings it
// back onto the picture.
void hl_pointer_out(HL_SCRIPT* s, HL_AT at);
// A key held from `at` for `held_us` microseconds: the first word, then the
// machine's repeats (500 ms, then every 33 ms), as the window gives them.
void hl_hold_key(HL_SCRIPT* s, uint64_t at_us, uint64_t held_us, uint16_t key);

// The microsecond at which the count reaches `tick` when the divisor was
// set at time 0 (16962 is the player's, 65536 the BIOS's).
uint64_t hl_tick_time(uint32_t tick, uint32_t divisor = 16962);

enum HL_WHY {
  HL_AT_PRESENT,  // mach_present
  HL_AT_RETRACE,  // a retrace wait after a change
  HL_AT_WAIT,     // an idle, tick or key wait after a change
  HL_AT_EXIT,     // the state at the end of the run (hl_run's final frame)
};

struct HL_CAPTURE {
  uint8_t pixels[64000];  // mode 13h's video memory (all 0 in an extended mode)
  uint8_t dac[768];       // levels of dac_bits bits
  uint64_t us;
  uint32_t ticks;
  HL_WHY why;
  int mode = 0x13;        // the video mode (MACH_MODE_EXTENDED for an extended one)
  int width = 320, height = 200;
  int dac_bits = 6;
  std::vector<uint8_t> extended;  // an extended mode's width x height index bytes
  // The index bytes of the picture, whichever mode it is in, rows `width` apart.
  const uint8_t* screen() const { return extended.empty() ? pixels : extended.data(); }
};

// ---- In the test process ----
// Puts the machine in its start state (text mode 3, video memory and DAC 0,
// clock 0 at the BIOS divisor, empty key buffer, pointer at 0, 0, no quit
// handler, no captures) and takes the script.
void hl_reset(const HL_SCRIPT& script);
const std::vector<HL_CAPTURE>& hl_captures();
size_t hl_captures_dropped();
// Moves the virtual clock forward (delivering due events), as a test's own
// passing of time.
void hl_advance_us(uint64_t us);
// The pointer position the machine holds (the target of the mouse motion).
void hl_pointer_position(int* x, int* y);
// The window title the program set last (mach_set_title); empty when none.
const std::string& hl_title();

// Writes a capture as an RGB PNG of its own size (a 6-bit level v shown as
// (v << 2) | (v >> 4)).
bool hl_write_png(const HL_CAPTURE& c, const char* path);
// The 0xRRGGBB colour of one pixel of a capture.
uint32_t hl_capture_rgb(const HL_CAPTURE& c, int x, int y);

// ---- A program entry in a child process ----
struct HL_RESULT {
  int status = -1;         // exit status; -signal when a signal ended it
  bool timed_out = false;  // killed after wall_limit_s
  std::vector<HL_CAPTURE> captures;
  size_t captures_dropped = 0;
  bool have_final = false;
  HL_CAPTURE final_frame;  // video memory and DAC when the program ended
  int final_mode = 0;      // the video mode when it ended
  std::string title;       // the window title it set last
  std::string out, err;    // its standard output and error stream
};
// Runs entry(argv.size(), argv) in a forked child with the script, in the
// working directory `workdir` (null: the current one). mach_exit and a
// return from the entry both end the child with their status (stdio
// flushed). argv[0] is the program name. False when the child could not be
// started.
bool hl_run(int (*entry)(int, char**), const std::vector<std::string>& argv,
            const HL_SCRIPT& script, const char* workdir, HL_RESULT* result);

// ---- Outside a test (a program linked with the headless machine) ----
// Without hl_reset the machine starts with an empty script; the environment
// can adjust it: FB_HEADLESS_NO_DISPLAY=1 (mode 13h fails),
// FB_HEADLESS_NO_MOUSE=1, FB_HEADLESS_CAPTURES=<file> (captures appended in
// hl_run's record format, read back with hl_read_captures).
bool hl_read_captures(const char* path, std::vector<HL_CAPTURE>* captures, HL_RESULT* final_state);
