// The headless machine: virtual clock, scripted input, captured frames.
#include "platform/headless/headless.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/common/core.h"
#include "platform/headless/headless_internal.h"
#include "platform/machine.h"

namespace {

constexpr uint64_t HARD_STOP_AFTER_US = 60ull * 1000000;
constexpr uint32_t SPIN_LIMIT = 10000;

struct STATE {
  bool configured = false;
  HL_SCRIPT script;
  size_t next_event = 0;
  uint64_t now = 0;
  int mode = 3;
  fbm::TIMER_BASE timer{0, 0, 65536};
  // Input.
  uint16_t shift = 0;
  uint16_t buttons = 0;
  int px = 0, py = 0;
  fbm::MOUSE_SHADOW shadow{0, 0};
  // Waiting.
  int empty_key_polls = 0;
  uint32_t spin = 0;
  // The time of the last pump: nothing new can fall due before the clock
  // moves or the divisor changes, so a pump at the same moment does nothing.
  uint64_t pumped_at = UINT64_MAX;
  // Leaving.
  void (*quit_handler)() = nullptr;
  bool quit_requested = false;
  bool quit_delivered = false;
  bool in_handler = false;
  // Captures.
  std::vector<HL_CAPTURE> captures;
  size_t dropped = 0;
  size_t kept = 0;
  std::unique_ptr<uint8_t[]> shown;  // video memory at the last capture
  bool shown_valid = false;
  FILE* capture_stream = nullptr;
  bool child = false;
};

STATE& st() {
  static STATE s;
  return s;
}

void pump();

void configure_from_environment() {
  STATE& s = st();
  s.configured = true;
  s.shown.reset(new uint8_t[64000]);
  const char* v = std::getenv("FB_HEADLESS_NO_DISPLAY");
  if (v && *v && *v != '0') s.script.no_display = true;
  v = std::getenv("FB_HEADLESS_NO_MOUSE");
  if (v && *v && *v != '0') s.script.no_mouse = true;
  v = std::getenv("FB_HEADLESS_CAPTURES");
  if (v && *v) s.capture_stream = std::fopen(v, "ab");
}

STATE& ready() {
  STATE& s = st();
  if (!s.configured) configure_from_environment();
  return s;
}

bool event_due(const STATE& s, const HL_EVENT& e) {
  if (e.in_ticks) return fbm::timer_ticks_at(&s.timer, s.now) >= e.at;
  return s.now >= e.at;
}

uint64_t event_time(const STATE& s, const HL_EVENT& e) {
  if (!e.in_ticks) return e.at;
  uint32_t tick = e.at > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(e.at);
  return fbm::timer_time_of_tick(&s.timer, tick);
}

void deliver(STATE& s, const HL_EVENT& e) {
  switch (e.kind) {
    case HL_KEY:
      fbm::keybuf_push(e.key);
      break;
    case HL_SHIFT:
      s.shift = e.shift;
      break;
    case HL_POINTER:
      s.px = e.x < 0 ? 0 : (e.x > 319 ? 319 : e.x);
      s.py = e.y < 0 ? 0 : (e.y > 199 ? 199 : e.y);
      break;
    case HL_BUTTONS:
      s.buttons = e.buttons & 3;
      break;
    case HL_CLOSE:
      s.quit_requested = true;
      break;
  }
}

// The next moment something happens by itself: an event, a tick, the time
// limit (and, when asked, a retrace edge).
uint64_t next_wake(const STATE& s, bool retrace_edges) {
  uint64_t t = UINT64_MAX;
  if (s.next_event < s.script.events.size()) {
    uint64_t e = event_time(s, s.script.events[s.next_event]);
    if (e > s.now && e < t) t = e;
    if (e <= s.now) return s.now;
  }
  uint32_t ticks = fbm::timer_ticks_at(&s.timer, s.now);
  uint64_t nt = fbm::timer_time_of_tick(&s.timer, ticks + 1);
  if (nt < t) t = nt;
  if (retrace_edges) {
    uint64_t r = fbm::retrace_next_edge(s.now);
    if (r < t) t = r;
  }
  uint64_t limit = s.script.time_limit_us;
  if (limit > s.now && limit < t) t = limit;
  if (t <= s.now) t = s.now + 1;
  return t;
}

// Video memory, the DAC and the clock as they stand.
void fill_capture(const STATE& s, HL_WHY why, HL_CAPTURE* c) {
  std::memcpy(c->pixels, fbm::video_memory, 64000);
  std::memcpy(c->dac, fbm::dac, 768);
  c->us = s.now;
  c->ticks = fbm::timer_ticks_at(&s.timer, s.now);
  c->why = why;
}

void take_capture(STATE& s, HL_WHY why) {
  if (s.mode != 0x13 || s.script.no_captures) return;
  std::memcpy(s.shown.get(), fbm::video_memory, 64000);
  s.shown_valid = true;
  fbm::dac_changed = false;
  if (s.kept >= s.script.max_captures) {
    ++s.dropped;
    return;
  }
  ++s.kept;
  if (s.capture_stream) {
    auto c = std::make_unique<HL_CAPTURE>();
    fill_capture(s, why, c.get());
    hl::write_record(s.capture_stream, *c, s.mode, 0);
    std::fflush(s.capture_stream);
    return;
  }
  s.captures.emplace_back();
  fill_capture(s, why, &s.captures.back());
}

bool frame_changed(const STATE& s) {
  if (s.mode != 0x13 || s.script.no_captures) return false;
  if (fbm::dac_changed || !s.shown_valid) return true;
  return std::memcmp(s.shown.get(), fbm::video_memory, 64000) != 0;
}

void capture_if_changed(STATE& s, HL_WHY why) {
  if (frame_changed(s)) take_capture(s, why);
}

[[noreturn]] void hard_stop() {
  std::fflush(stdout);
  std::fprintf(stderr, "headless machine: virtual time limit passed, program stopped\n");
  mach_exit(HL_HARD_STOP_STATUS);
}

// Delivers due events, applies the time limit and calls the quit handler.
void pump() {
  STATE& s = ready();
  if (s.now == s.pumped_at && (!s.quit_requested || s.quit_delivered)) return;
  s.pumped_at = s.now;
  while (s.next_event < s.script.events.size() && event_due(s, s.script.events[s.next_event])) {
    deliver(s, s.script.events[s.next_event]);
    ++s.next_event;
  }
  if (s.now >= s.script.time_limit_us) s.quit_requested = true;
  if (s.now >= s.script.time_limit_us + HARD_STOP_AFTER_US) hard_stop();
  if (s.quit_requested && !s.quit_delivered && !s.in_handler) {
    s.quit_delivered = true;
    if (!s.quit_handler) mach_exit(0);
    s.in_handler = true;
    s.quit_handler();
    s.in_handler = false;
  }
}

void advance_to(STATE& s, uint64_t t) {
  if (t > s.now) s.now = t;
  s.spin = 0;
  pump();
}

// A read that cannot change anything: after SPIN_LIMIT of them in a row the
// program is busy waiting, and time moves on.
void pure_read(STATE& s) {
  if (++s.spin >= SPIN_LIMIT) {
    capture_if_changed(s, HL_AT_WAIT);
    advance_to(s, next_wake(s, true));
  }
}

void activity(STATE& s) {
  s.empty_key_polls = 0;
  s.spin = 0;
}

}  // namespace

// ---- machine.h ----

bool mach_set_video_mode(int mode) {
  STATE& s = ready();
  pump();
  activity(s);
  bool keep = (mode & 0x80) != 0;  // bit 7 asks the BIOS not to clear memory
  mode &= 0x7F;
  if (mode == 0x13) {
    if (s.script.no_display) return false;
    s.mode = 0x13;
    if (!keep) std::memset(fbm::video_memory, 0, sizeof fbm::video_memory);
    s.shown_valid = false;
    return true;
  }
  if (mode <= 3 || mode == 7) {
    s.mode = mode;
    return true;
  }
  return false;
}

int mach_get_video_mode() {
  STATE& s = ready();
  pump();
  pure_read(s);
  return s.mode;
}

uint8_t* mach_video_memory() {
  ready();
  return fbm::video_memory;
}

void mach_port_out(uint16_t port, uint8_t value) {
  STATE& s = ready();
  pump();
  activity(s);
  fbm::dac_port_out(port, value);
}

uint8_t mach_port_in(uint16_t port) {
  STATE& s = ready();
  pump();
  uint8_t v;
  if (fbm::dac_port_in(port, &v)) {
    activity(s);
    return v;
  }
  if (port == 0x3DA) {
    pure_read(s);
    return fbm::retrace_at(s.now) ? 0x08 : 0x00;
  }
  return 0xFF;
}

const uint8_t* mach_dac() {
  ready();
  return fbm::dac;
}

bool mach_in_retrace() {
  STATE& s = ready();
  pump();
  pure_read(s);
  return fbm::retrace_at(s.now);
}

void mach_wait_retrace() {
  STATE& s = ready();
  pump();
  activity(s);
  if (!fbm::retrace_at(s.now)) advance_to(s, fbm::retrace_next_start(s.now));
  capture_if_changed(s, HL_AT_RETRACE);
}

void mach_wait_no_retrace() {
  STATE& s = ready();
  pump();
  activity(s);
  if (fbm::retrace_at(s.now)) advance_to(s, fbm::retrace_next_end(s.now));
}

bool mach_key_waiting(uint16_t* key) {
  STATE& s = ready();
  pump();
  s.spin = 0;
  uint16_t k;
  if (fbm::keybuf_peek(&k)) {
    s.empty_key_polls = 0;
    if (key) *key = k;
    return true;
  }
  if (++s.empty_key_polls >= 2) {
    s.empty_key_polls = 1;
    capture_if_changed(s, HL_AT_WAIT);
    advance_to(s, next_wake(s, false));
    if (fbm::keybuf_peek(&k)) {
      s.empty_key_polls = 0;
      if (key) *key = k;
      return true;
    }
  }
  return false;
}

uint16_t mach_key_read() {
  STATE& s = ready();
  pump();
  activity(s);
  uint16_t k;
  while (!fbm::keybuf_pop(&k)) {
    capture_if_changed(s, HL_AT_WAIT);
    advance_to(s, next_wake(s, false));
  }
  return k;
}

uint16_t mach_shift_flags() {
  STATE& s = ready();
  pump();
  pure_read(s);
  return s.shift;
}

bool mach_mouse_reset() {
  STATE& s = ready();
  pump();
  activity(s);
  return !s.script.no_mouse;
}

uint16_t mach_mouse_buttons() {
  STATE& s = ready();
  pump();
  pure_read(s);
  return s.script.no_mouse ? 0 : s.buttons;
}

void mach_mouse_motion(int16_t* dx, int16_t* dy) {
  STATE& s = ready();
  pump();
  pure_read(s);
  if (s.script.no_mouse) {
    *dx = *dy = 0;
    return;
  }
  fbm::mouse_motion_to(&s.shadow, s.px, s.py, dx, dy);
}

void mach_set_timer_divisor(uint32_t divisor) {
  STATE& s = ready();
  pump();
  activity(s);
  fbm::timer_set_divisor(&s.timer, s.now, divisor);
  s.pumped_at = UINT64_MAX;
}

uint32_t mach_timer_ticks() {
  STATE& s = ready();
  pump();
  pure_read(s);
  return fbm::timer_ticks_at(&s.timer, s.now);
}

void mach_wait_ticks_until(uint32_t tick) {
  STATE& s = ready();
  pump();
  activity(s);
  capture_if_changed(s, HL_AT_WAIT);
  while (fbm::timer_ticks_at(&s.timer, s.now) < tick) {
    uint64_t t = fbm::timer_time_of_tick(&s.timer, tick);
    if (s.next_event < s.script.events.size()) {
      uint64_t e = event_time(s, s.script.events[s.next_event]);
      if (e > s.now && e < t) t = e;
    }
    if (s.script.time_limit_us > s.now && s.script.time_limit_us < t) t = s.script.time_limit_us;
    advance_to(s, t);
  }
}

uint64_t mach_micros() {
  STATE& s = ready();
  pump();
  pure_read(s);
  return s.now;
}

void mach_time_of_day(int* hour, int* minute, int* second, int* hundredths) {
  STATE& s = ready();
  pump();
  pure_read(s);
  // The virtual day starts at noon.
  uint64_t cs = s.now / 10000 + 12ull * 360000;
  *hundredths = int(cs % 100);
  *second = int(cs / 100 % 60);
  *minute = int(cs / 6000 % 60);
  *hour = int(cs / 360000 % 24);
}

void mach_date(int* year, int* month, int* day, int* weekday) {
  ready();
  *year = 1991;
  *month = 1;
  *day = 7;
  *weekday = 1;  // a Monday
}

uint16_t mach_equipment_word() {
  ready();
  // 80 x 25 colour display, a pointing device, no floppies, no coprocessor.
  return 0x0024;
}

void mach_idle() {
  STATE& s = ready();
  pump();
  activity(s);
  capture_if_changed(s, HL_AT_WAIT);
  advance_to(s, next_wake(s, true));
}

void mach_present() {
  STATE& s = ready();
  pump();
  activity(s);
  take_capture(s, HL_AT_PRESENT);
}

void mach_update() { pump(); }

void mach_on_quit(void (*handler)()) {
  STATE& s = ready();
  s.quit_handler = handler;
}

bool mach_quit_requested() {
  STATE& s = ready();
  pump();
  pure_read(s);
  return s.quit_requested;
}

void mach_exit(int status) {
  STATE& s = ready();
  std::fflush(stdout);
  std::fflush(stderr);
  if (s.child) {
    hl::finish_child();
    _exit(status & 0xFF);
  }
  if (s.capture_stream) std::fclose(s.capture_stream);
  s.capture_stream = nullptr;
  std::exit(status);
}

// ---- Test control ----

void hl_reset(const HL_SCRIPT& script) {
  STATE& s = st();
  FILE* stream = s.capture_stream;
  bool child = s.child;
  std::unique_ptr<uint8_t[]> shown = std::move(s.shown);
  s = STATE();
  s.configured = true;
  s.shown = shown ? std::move(shown) : std::unique_ptr<uint8_t[]>(new uint8_t[64000]);
  s.script = script;
  s.capture_stream = stream;
  s.child = child;
  std::memset(fbm::video_memory, 0, sizeof fbm::video_memory);
  fbm::dac_reset();
  fbm::dac_changed = false;
  fbm::keybuf_clear();
  fbm::timer_start(&s.timer, 0, 65536);
}

const std::vector<HL_CAPTURE>& hl_captures() { return ready().captures; }
size_t hl_captures_dropped() { return ready().dropped; }

void hl_advance_us(uint64_t us) {
  STATE& s = ready();
  advance_to(s, s.now + us);
}

void hl_pointer_position(int* x, int* y) {
  STATE& s = ready();
  *x = s.px;
  *y = s.py;
}

static HL_EVENT make_event(HL_AT at, HL_KIND kind) {
  HL_EVENT e{};
  e.at = at.value;
  e.in_ticks = at.in_ticks;
  e.kind = kind;
  return e;
}

void hl_key(HL_SCRIPT* s, HL_AT at, uint16_t key) {
  HL_EVENT e = make_event(at, HL_KEY);
  e.key = key;
  s->events.push_back(e);
}

void hl_shift(HL_SCRIPT* s, HL_AT at, uint16_t flags) {
  HL_EVENT e = make_event(at, HL_SHIFT);
  e.shift = flags;
  s->events.push_back(e);
}

void hl_pointer(HL_SCRIPT* s, HL_AT at, int x, int y) {
  HL_EVENT e = make_event(at, HL_POINTER);
  e.x = x;
  e.y = y;
  s->events.push_back(e);
}

void hl_buttons(HL_SCRIPT* s, HL_AT at, uint16_t buttons) {
  HL_EVENT e = make_event(at, HL_BUTTONS);
  e.buttons = buttons;
  s->events.push_back(e);
}

void hl_close(HL_SCRIPT* s, HL_AT at) { s->events.push_back(make_event(at, HL_CLOSE)); }

void hl_hold_key(HL_SCRIPT* s, uint64_t at_us, uint64_t held_us, uint16_t key) {
  hl_key(s, hl_us(at_us), key);
  for (uint64_t t = fbm::REPEAT_DELAY_US; t < held_us; t += fbm::REPEAT_INTERVAL_US)
    hl_key(s, hl_us(at_us + t), key);
}

uint64_t hl_tick_time(uint32_t tick, uint32_t divisor) {
  fbm::TIMER_BASE t;
  fbm::timer_start(&t, 0, divisor);
  return fbm::timer_time_of_tick(&t, tick);
}

uint32_t hl_capture_rgb(const HL_CAPTURE& c, int x, int y) {
  const uint8_t* rgb = &c.dac[c.pixels[y * 320 + x] * 3];
  return (uint32_t(fbm::dac_to_8bit(rgb[0])) << 16) | (uint32_t(fbm::dac_to_8bit(rgb[1])) << 8) |
         fbm::dac_to_8bit(rgb[2]);
}

namespace hl {

void set_capture_stream(FILE* f) { st().capture_stream = f; }
void set_child(bool child) { st().child = child; }

void finish_child() {
  STATE& s = st();
  std::fflush(stdout);
  std::fflush(stderr);
  if (!s.capture_stream) return;
  auto c = std::make_unique<HL_CAPTURE>();
  fill_capture(s, HL_AT_EXIT, c.get());
  write_record(s.capture_stream, *c, s.mode, uint32_t(s.dropped));
  std::fflush(s.capture_stream);
}

}  // namespace hl
