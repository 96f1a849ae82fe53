// The seam between the one machine front (platform/common/machine.cpp,
// which implements machine.h) and the backends under it: the few things
// that really differ between a window and the headless machine. Each
// backend (platform/sdl, platform/headless) defines the backend_* functions;
// the front owns everything else (mode, DAC, key buffer, clock arithmetic,
// mouse counts, waiting rules, quit delivery) and offers the input_* and
// frame_* calls below for the backends to report what happened.
// Internal to platform/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fbm {

// ---- What each backend provides ----

// Microseconds since the machine started. The headless clock is virtual.
uint64_t backend_now();
// Takes what the host has to say (window events, scripted events, signals)
// and reports it through the input_* calls. Called at the start of every
// machine call, so it must be cheap when nothing is due.
void backend_pump();
// Sleeps until `deadline` or until something happens on the host, whichever
// comes first, reporting what happened through the input_* calls. May
// return early for any reason; the front loops.
void backend_wait(uint64_t deadline);

// Opens the display for the mode being set (mode 13h, or an extended mode:
// `screen` already describes it); a display already open takes the new
// mode's shape. On failure writes the reason (for the user) into `why` and
// returns false.
bool backend_open_display(char* why, size_t why_size);
void backend_close_display();

// Why a frame is shown.
enum SHOW_WHY {
  SHOW_PRESENT,  // the program asked (mach_present)
  SHOW_RETRACE,  // a retrace wait, with the frame changed
  SHOW_WAIT,     // another wait (idle, tick, key, a busy loop), frame changed
  SHOW_MODE,     // mode 13h or an extended mode was just set
};
// Shows (or captures) video memory through the DAC, and then calls
// frame_shown() for what it has shown. Only called in a graphics mode.
void backend_show(SHOW_WHY why);

// False when nobody looks at frames (a headless machine without captures):
// the front then neither compares nor shows them.
bool backend_wants_frames();
bool backend_has_mouse();
void backend_set_title(const char* text);
void backend_time_of_day(int* hour, int* minute, int* second, int* hundredths);
void backend_date(int* year, int* month, int* day, int* weekday);
// Closes the display and ends the process (standard streams are flushed).
[[noreturn]] void backend_leave(int status);

// ---- What the front offers the backends ----

// Input as it happens.
void input_key(uint16_t word);        // a key word into the BIOS buffer
void input_shift(uint16_t flags);     // the INT 16h 02h flags from now on
void input_pointer(int x, int y);     // the pointer at this picture pixel (clamped)
void input_buttons(uint16_t held);    // bit 0 left, bit 1 right, held from now on
void input_wheel(int notches);        // turned towards the user (> 0) or away (< 0)
void input_pointer_over(bool over);   // the pointer came onto the picture, or left it
void input_quit();                    // the window was closed, or a signal came
void input_pointer_position(int* x, int* y);

// The frame last shown: video memory as it was then, and whether the DAC
// changed since.
const uint8_t* frame_last_shown();
bool frame_valid();    // false until a first frame is shown after a mode set
bool frame_changed();  // video memory or the DAC differ from the last frame shown
// frame_changed for a look that may come late (a wait, an idle window): a
// large video memory is compared only so often.
bool frame_changed_lately();
void frame_shown();    // what video memory and the DAC hold now has been shown

int current_mode();
// The timer channel as the program set it.
struct TIMER_BASE;
const TIMER_BASE* current_timer();
const char* current_title();

// Back to the start state (text mode, memory and DAC 0, clock at the BIOS
// rate from backend_now(), no input, no quit handler).
void machine_reset();

}  // namespace fbm
