// machine.h, written once over the backend seam of backend.h: the video
// mode, the ports, the key buffer, the mouse driver, the clock, the rules
// of waiting and the delivery of a quit. The backends only tell the time,
// sleep, pump host events, show frames, open and close the display and
// leave.
//
// Waiting. Nothing busy-waits on the host: every wait becomes "sleep until
// a deadline or an input event" (backend_wait). A poll of the keyboard that
// finds nothing costs nothing the first time; from the second empty poll in
// a row each one sleeps to the next tick or input. Reads that cannot change
// anything (clock, retrace bit, mouse, shift flags, calendar, video mode)
// repeated SPIN_LIMIT times with nothing else between are a busy loop: the
// machine then sleeps to the next tick, retrace edge or input. Anything that
// can change what the program sees (a port access, a mode set, a wait, a
// key found) starts both counts again.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/common/backend.h"
#include "platform/common/core.h"
#include "platform/machine.h"

namespace fbm {
namespace {

// Reads in a row, with nothing else between, that make a busy loop. Low
// enough that a loop spinning on the clock in a window costs the host next
// to nothing, high enough that no program doing real work between its reads
// of the clock reaches it.
constexpr uint32_t SPIN_LIMIT = 1000;

struct FRONT {
  int mode = 3;
  char video_error[256] = "";
  char title[256] = "";
  TIMER_BASE timer{0, 0, 65536};
  // Input.
  uint16_t shift = 0;
  uint16_t buttons = 0;         // held now
  uint16_t unread_presses = 0;  // pressed since the last reading of the buttons
  int px = 0, py = 0;
  int wheel = 0;  // notches not yet read, towards the user positive
  bool pointer_over = true;  // over the picture, not out of the window or over its bars
  MOUSE_SHADOW shadow{0, 0};
  uint64_t inputs = 0;  // input events so far: a wait for input ends when it moves
  // Waiting.
  int empty_key_polls = 0;
  uint32_t spin = 0;
  // Leaving.
  void (*quit_handler)() = nullptr;
  bool quit_requested = false;
  bool quit_delivered = false;
  bool in_handler = false;
  // The frame last shown.
  std::unique_ptr<uint8_t[]> shown{new uint8_t[64000]()};
  bool shown_valid = false;
  // An extended mode's video memory.
  std::unique_ptr<uint8_t[]> extended;
  // Calls of the program into the machine so far, and the one during which
  // video memory was last found (or made) the same as the frame shown: the
  // program writes video memory only between its calls, so within one call
  // (a wait of many wake-ups) one comparison says it for all.
  uint64_t calls = 0;
  uint64_t unchanged_in = UINT64_MAX;
  uint64_t compared_at = 0;  // when video memory was last compared whole
};

FRONT F;

void deliver_quit() {
  if (F.quit_requested && !F.quit_delivered && !F.in_handler) {
    F.quit_delivered = true;
    if (!F.quit_handler) mach_exit(0);
    F.in_handler = true;
    F.quit_handler();
    F.in_handler = false;
  }
}

// The start of every machine call that looks at the world.
void service() {
  ++F.calls;
  backend_pump();
  deliver_quit();
}

// The same, on each wake-up inside one call's wait.
void service_in_wait() {
  backend_pump();
  deliver_quit();
}

void activity() {
  F.empty_key_polls = 0;
  F.spin = 0;
}

// Sleeps until the deadline; with wake_on_input, an input event ends the
// sleep early.
void sleep_until(uint64_t deadline, bool wake_on_input) {
  uint64_t seen = F.inputs;
  for (;;) {
    service_in_wait();
    if (backend_now() >= deadline) break;
    if (wake_on_input && F.inputs != seen) break;
    backend_wait(deadline);
  }
  F.spin = 0;
}

uint64_t next_tick_time() {
  uint64_t now = backend_now();
  return timer_time_of_tick(&F.timer, timer_ticks_at(&F.timer, now) + 1);
}

// The next tick or retrace edge, whichever comes first.
uint64_t next_edge_time() {
  uint64_t t = next_tick_time(), r = retrace_next_edge(backend_now());
  return r < t ? r : t;
}

bool graphics_mode() { return F.mode == 0x13 || F.mode == MACH_MODE_EXTENDED; }

void show_if_changed(SHOW_WHY why) {
  if (!graphics_mode() || !backend_wants_frames()) return;
  if (why == SHOW_WAIT ? frame_changed_lately() : frame_changed()) backend_show(why);
}

// An extended mode's last picture is shown before the mode goes (its
// memory goes with it).
void leaving_extended_mode() {
  if (F.mode == MACH_MODE_EXTENDED && backend_wants_frames() && frame_changed()) backend_show(SHOW_WAIT);
}

// The pointer held within the mode's pixels.
void clamp_pointer() {
  if (F.px > screen.w - 1) F.px = screen.w - 1;
  if (F.py > screen.h - 1) F.py = screen.h - 1;
}

// Video memory becomes mode 13h's 320 x 200 bytes again.
void back_to_13h_memory() {
  screen = SCREEN{video_memory, 320, 200, false};
  clamp_pointer();
  if (!F.extended) return;
  F.extended.reset();
  F.shown.reset(new uint8_t[64000]());
}

void pure_read() {
  if (++F.spin >= SPIN_LIMIT) {
    show_if_changed(SHOW_WAIT);
    sleep_until(next_edge_time(), true);
  }
}

}  // namespace

// ---- The front's side of the seam ----

void input_key(uint16_t word) {
  keybuf_push(word);
  ++F.inputs;
}

void input_shift(uint16_t flags) {
  F.shift = flags;
  ++F.inputs;
}

void input_pointer(int x, int y) {
  F.px = x < 0 ? 0 : (x > screen.w - 1 ? screen.w - 1 : x);
  F.py = y < 0 ? 0 : (y > screen.h - 1 ? screen.h - 1 : y);
  ++F.inputs;
}

void input_buttons(uint16_t held) {
  held &= 3;
  F.unread_presses |= held & ~F.buttons;
  F.buttons = held;
  ++F.inputs;
}

void input_wheel(int notches) {
  // Kept within what a reading can report; a wheel spun for minutes
  // without anyone reading it has said all it can.
  const long w = long(F.wheel) + notches;
  F.wheel = int(w > 32767 ? 32767 : w < -32767 ? -32767 : w);
  ++F.inputs;
}

void input_quit() {
  if (F.quit_requested) return;  // asked once; asking again wakes nobody
  F.quit_requested = true;
  ++F.inputs;
}

void input_pointer_position(int* x, int* y) {
  *x = F.px;
  *y = F.py;
}

const uint8_t* frame_last_shown() { return F.shown.get(); }
bool frame_valid() { return F.shown_valid; }

bool frame_changed() {
  if (dac_changed || !F.shown_valid) return true;
  if (F.unchanged_in == F.calls) return false;
  F.compared_at = backend_now();
  const bool changed = std::memcmp(F.shown.get(), screen.pixels, screen_bytes()) != 0;
  if (!changed) F.unchanged_in = F.calls;
  return changed;
}

bool frame_changed_lately() {
  if (dac_changed || !F.shown_valid) return true;
  // Up to a mebibyte of video memory is compared whenever asked; a larger
  // one (an extended mode of up to 16 MiB) about a mebibyte a retrace
  // period, so a program polling for keys over a still picture costs the
  // host what it does in mode 13h.
  const size_t mib = screen_bytes() >> 20;
  if (mib > 0 && backend_now() - F.compared_at < mib * RETRACE_PERIOD_NUM / RETRACE_PERIOD_DEN) return false;
  return frame_changed();
}

void frame_shown() {
  std::memcpy(F.shown.get(), screen.pixels, screen_bytes());
  F.shown_valid = true;
  F.unchanged_in = F.calls;
  dac_changed = false;
}

int current_mode() { return F.mode; }
const TIMER_BASE* current_timer() { return &F.timer; }
const char* current_title() { return F.title; }

void input_pointer_over(bool over) {
  if (F.pointer_over == over) return;
  F.pointer_over = over;
  ++F.inputs;
}

void machine_reset() {
  F.mode = 3;
  F.video_error[0] = 0;
  F.title[0] = 0;
  timer_start(&F.timer, backend_now(), 65536);
  F.shift = F.buttons = F.unread_presses = 0;
  F.px = F.py = 0;
  F.wheel = 0;
  F.pointer_over = true;
  F.shadow = MOUSE_SHADOW{0, 0};
  F.inputs = 0;
  F.empty_key_polls = 0;
  F.spin = 0;
  F.quit_handler = nullptr;
  F.quit_requested = F.quit_delivered = F.in_handler = false;
  F.shown_valid = false;
  F.unchanged_in = UINT64_MAX;
  F.compared_at = 0;
  back_to_13h_memory();
  std::memset(video_memory, 0, sizeof video_memory);
  dac_bits = 6;
  dac_reset();
  dac_changed = false;
  keybuf_clear();
}

}  // namespace fbm

using namespace fbm;

// ---- machine.h ----

bool mach_set_video_mode(int mode) {
  service();
  activity();
  leaving_extended_mode();
  bool keep = (mode & 0x80) != 0;  // bit 7 asks the BIOS not to clear memory
  mode &= 0x7F;
  if (mode == 0x13) {
    F.video_error[0] = 0;
    const SCREEN before = screen;
    screen = SCREEN{video_memory, 320, 200, false};
    if (!backend_open_display(F.video_error, sizeof F.video_error)) {
      screen = before;
      if (!F.video_error[0]) std::snprintf(F.video_error, sizeof F.video_error, "no display");
      return false;
    }
    back_to_13h_memory();
    F.mode = 0x13;
    dac_bits = 6;
    if (!keep) std::memset(video_memory, 0, sizeof video_memory);
    F.shown_valid = false;
    backend_show(SHOW_MODE);
    return true;
  }
  if (mode <= 3 || mode == 7) {
    backend_close_display();
    back_to_13h_memory();
    F.mode = mode;
    dac_bits = 6;
    return true;
  }
  return false;
}

bool mach_set_extended_mode(int width, int height) {
  service();
  activity();
  F.video_error[0] = 0;
  if (width < MACH_EXTENDED_MIN_W || width > MACH_EXTENDED_MAX || height < MACH_EXTENDED_MIN_H ||
      height > MACH_EXTENDED_MAX) {
    std::snprintf(F.video_error, sizeof F.video_error, "no video mode of %d x %d", width, height);
    return false;
  }
  const size_t bytes = size_t(width) * size_t(height);
  std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[bytes]());
  std::unique_ptr<uint8_t[]> shown(memory ? new (std::nothrow) uint8_t[bytes]() : nullptr);
  if (!shown) {
    std::snprintf(F.video_error, sizeof F.video_error, "no memory for a video mode of %d x %d", width,
                  height);
    return false;
  }
  leaving_extended_mode();
  const SCREEN before = screen;
  screen = SCREEN{memory.get(), width, height, true};
  if (!backend_open_display(F.video_error, sizeof F.video_error)) {
    screen = before;
    if (!F.video_error[0]) std::snprintf(F.video_error, sizeof F.video_error, "no display");
    return false;
  }
  F.extended = std::move(memory);
  F.shown = std::move(shown);
  F.mode = MACH_MODE_EXTENDED;
  dac_bits = 6;
  F.shown_valid = false;
  clamp_pointer();
  backend_show(SHOW_MODE);
  return true;
}

int mach_screen_width() { return screen.w; }
int mach_screen_height() { return screen.h; }

bool mach_set_dac_width(int bits) {
  service();
  activity();
  if ((bits != 6 && bits != 8) || !graphics_mode()) return false;
  if (bits != dac_bits) dac_changed = true;
  dac_bits = bits;
  return true;
}

int mach_dac_width() { return dac_bits; }

int mach_get_video_mode() {
  service();
  pure_read();
  return F.mode;
}

const char* mach_video_error() { return F.video_error; }

uint8_t* mach_video_memory() { return screen.pixels; }

void mach_port_out(uint16_t port, uint8_t value) {
  service();
  activity();
  dac_port_out(port, value);
}

uint8_t mach_port_in(uint16_t port) {
  service();
  uint8_t v;
  // A DAC read moves the read index: it is not a read that changes nothing.
  if (dac_port_in(port, &v)) {
    activity();
    return v;
  }
  if (port == 0x3DA) {
    pure_read();
    return retrace_at(backend_now()) ? 0x08 : 0x00;
  }
  return 0xFF;
}

const uint8_t* mach_dac() { return dac; }

bool mach_in_retrace() {
  service();
  pure_read();
  return retrace_at(backend_now());
}

void mach_wait_retrace() {
  service();
  activity();
  uint64_t now = backend_now();
  if (!retrace_at(now)) sleep_until(retrace_next_start(now), false);
  show_if_changed(SHOW_RETRACE);
}

void mach_wait_no_retrace() {
  service();
  activity();
  uint64_t now = backend_now();
  if (retrace_at(now)) sleep_until(retrace_next_end(now), false);
}

bool mach_key_waiting(uint16_t* key) {
  service();
  F.spin = 0;
  uint16_t k;
  if (!keybuf_peek(&k) && ++F.empty_key_polls >= 2) {
    F.empty_key_polls = 1;
    show_if_changed(SHOW_WAIT);
    sleep_until(next_tick_time(), true);
  }
  if (keybuf_peek(&k)) {
    F.empty_key_polls = 0;
    if (key) *key = k;
    return true;
  }
  return false;
}

uint16_t mach_key_read() {
  service();
  activity();
  uint16_t k;
  while (!keybuf_pop(&k)) {
    show_if_changed(SHOW_WAIT);
    sleep_until(next_tick_time(), true);
  }
  return k;
}

uint16_t mach_shift_flags() {
  service();
  pure_read();
  return F.shift;
}

bool mach_mouse_reset() {
  service();
  activity();
  return backend_has_mouse();
}

uint16_t mach_mouse_buttons() {
  service();
  pure_read();
  if (!backend_has_mouse()) return 0;
  // A press released before anyone read the buttons is not lost: this
  // reading shows it down, the next one up.
  uint16_t seen = F.buttons | F.unread_presses;
  F.unread_presses = 0;
  return seen;
}

void mach_mouse_motion(int16_t* dx, int16_t* dy) {
  service();
  pure_read();
  if (!backend_has_mouse()) {
    *dx = *dy = 0;
    return;
  }
  mouse_motion_to(&F.shadow, F.px, F.py, dx, dy);
}

int mach_mouse_wheel() {
  service();
  pure_read();
  if (!backend_has_mouse()) return 0;
  const int notches = F.wheel;
  F.wheel = 0;
  return notches;
}

bool mach_pointer_over_picture() {
  service();
  pure_read();
  return !backend_has_mouse() || F.pointer_over;
}

void mach_set_timer_divisor(uint32_t divisor) {
  service();
  activity();
  timer_set_divisor(&F.timer, backend_now(), divisor);
}

uint32_t mach_timer_ticks() {
  service();
  pure_read();
  return timer_ticks_at(&F.timer, backend_now());
}

void mach_wait_ticks_until(uint32_t tick) {
  service();
  activity();
  show_if_changed(SHOW_WAIT);
  while (timer_ticks_at(&F.timer, backend_now()) < tick)
    sleep_until(timer_time_of_tick(&F.timer, tick), true);
}

uint64_t mach_micros() {
  service();
  pure_read();
  return backend_now();
}

void mach_time_of_day(int* hour, int* minute, int* second, int* hundredths) {
  service();
  pure_read();
  backend_time_of_day(hour, minute, second, hundredths);
}

void mach_date(int* year, int* month, int* day, int* weekday) {
  backend_date(year, month, day, weekday);
}

uint16_t mach_equipment_word() {
  // 80 x 25 colour display, a pointing device, no floppies, no coprocessor.
  return 0x0024;
}

void mach_idle() {
  service();
  activity();
  show_if_changed(SHOW_WAIT);
  sleep_until(next_edge_time(), true);
}

void mach_present() {
  service();
  activity();
  if (graphics_mode()) backend_show(SHOW_PRESENT);
}

void mach_update() { service(); }

void mach_set_title(const char* text) {
  std::snprintf(F.title, sizeof F.title, "%s", text ? text : "");
  backend_set_title(F.title);
}

void mach_on_quit(void (*handler)()) { F.quit_handler = handler; }

bool mach_quit_requested() {
  service();
  pure_read();
  return F.quit_requested;
}

void mach_exit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  backend_leave(status);
}
