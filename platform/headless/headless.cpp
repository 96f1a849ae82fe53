// The headless machine: virtual clock, scripted input, captured frames.
// Only what differs from a window lives here; machine.h itself is the
// common front (platform/common/machine.cpp).
#include "platform/headless/headless.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/common/backend.h"
#include "platform/common/core.h"
#include "platform/headless/headless_internal.h"
#include "platform/machine.h"

namespace {

// Virtual time a program still gets, past its script's limit, to act on the quit request. With a
// limit of 5 s, input_quit is called from 5 s on and hard_stop at 65 s.
constexpr uint64_t HARD_STOP_AFTER_US = 60ull * 1000000;

struct STATE {
  bool configured = false;
  HL_SCRIPT script;
  // Index into script.events, which is worked through in list order and not sorted: an event at
  // 200 listed after one at 500 is held back until 500.
  size_t next_event = 0;
  uint64_t now = 0;
  std::string title;
  // Captures.
  std::vector<HL_CAPTURE> captures;
  size_t dropped = 0;
  // Counts frames written to the stream as well as those put in captures, so max_captures holds
  // for both.
  size_t kept = 0;
  FILE* capture_stream = nullptr;
  bool child = false;
  // The moment (and timer setting) of the last pump: until the clock moves
  // or the divisor changes nothing new falls due, so a pump then does
  // nothing (a palette load pumps 768 times at one moment).
  uint64_t pumped_at = UINT64_MAX;
  // A copy by value, so a change made to the live timer shows when backend_pump compares the two.
  fbm::TIMER_BASE pumped_timer{};
};

STATE& st() {
  static STATE s;
  return s;
}

// A flag that is empty or begins with 0 counts as off. The stream is opened for appending, so
// records already in the file stay; if opening fails it is null and captures are kept in memory.
void configure_from_environment() {
  STATE& s = st();
  s.configured = true;
  const char* v = std::getenv("FB_HEADLESS_NO_DISPLAY");
  if (v && *v && *v != '0') s.script.no_display = true;
  v = std::getenv("FB_HEADLESS_NO_MOUSE");
  if (v && *v && *v != '0') s.script.no_mouse = true;
  v = std::getenv("FB_HEADLESS_CAPTURES");
  if (v && *v) s.capture_stream = std::fopen(v, "ab");
}

// Reads the environment on first use only, and not at all once hl_reset has set configured, so it
// cannot alter a script given there.
STATE& ready() {
  STATE& s = st();
  if (!s.configured) configure_from_environment();
  return s;
}

// Tick events are measured against the timer as it is set now, so a program that changes the
// divisor shifts the moment they fall due.
bool event_due(const STATE& s, const HL_EVENT& e) {
  if (e.in_ticks) return fbm::timer_ticks_at(fbm::current_timer(), s.now) >= e.at;
  return s.now >= e.at;
}

uint64_t event_time(const HL_EVENT& e) {
  if (!e.in_ticks) return e.at;
  // Without the clamp the cast would wrap 0x100000005 to tick 5 and make a far event look long
  // past.
  uint32_t tick = e.at > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(e.at);
  return fbm::timer_time_of_tick(fbm::current_timer(), tick);
}

void deliver(const HL_EVENT& e) {
  switch (e.kind) {
    case HL_KEY:
      fbm::input_key(e.key);
      break;
    case HL_SHIFT:
      fbm::input_shift(e.shift);
      break;
    case HL_POINTER:
      fbm::input_pointer(e.x, e.y);
      // A move also brings the pointer back over the screen, so a script needs no separate event
      // after HL_POINTER_OUT.
      fbm::input_pointer_over(true);
      break;
    case HL_POINTER_OUT:
      fbm::input_pointer_over(false);
      break;
    case HL_BUTTONS:
      fbm::input_buttons(e.buttons & 3);
      break;
    case HL_WHEEL:
      fbm::input_wheel(e.notches);
      break;
    case HL_CLOSE:
      fbm::input_quit();
      break;
  }
}

// Video memory, the DAC and the clock as they stand.
void fill_capture(const STATE& s, HL_WHY why, HL_CAPTURE* c) {
  const fbm::SCREEN& screen = fbm::screen;
  c->mode = fbm::current_mode();
  c->width = screen.w;
  c->height = screen.h;
  c->dac_bits = fbm::dac_bits;
  // When the screen lies in video_memory, the fixed array holds the picture and extended is empty.
  // Otherwise the array is zeroed and extended gets its own copy, which later drawing does not
  // touch.
  if (screen.pixels == fbm::video_memory) {
    std::memcpy(c->pixels, fbm::video_memory, 64000);
    c->extended.clear();
  } else {
    std::memset(c->pixels, 0, sizeof c->pixels);
    c->extended.assign(screen.pixels, screen.pixels + fbm::screen_bytes());
  }
  std::memcpy(c->dac, fbm::dac, 768);
  c->us = s.now;
  c->ticks = fbm::timer_ticks_at(fbm::current_timer(), s.now);
  c->why = why;
}

void take_capture(STATE& s, HL_WHY why) {
  if (s.script.no_captures) return;
  fbm::frame_shown();
  // The first frames are the ones kept: with max_captures 2, five frames give kept 2 and dropped
  // 3. frame_shown is called for the dropped ones too.
  if (s.kept >= s.script.max_captures) {
    ++s.dropped;
    return;
  }
  ++s.kept;
  if (s.capture_stream) {
    auto c = std::make_unique<HL_CAPTURE>();
    fill_capture(s, why, c.get());
    hl::write_record(s.capture_stream, *c, fbm::current_mode(), 0);
    std::fflush(s.capture_stream);
    return;
  }
  s.captures.emplace_back();
  fill_capture(s, why, &s.captures.back());
}

[[noreturn]] void hard_stop() {
  std::fflush(stdout);
  std::fprintf(stderr, "headless machine: virtual time limit passed, program stopped\n");
  mach_exit(HL_HARD_STOP_STATUS);
}

}  // namespace

// ---- The backend ----

namespace fbm {

uint64_t backend_now() { return ready().now; }

// Delivers the events that are due and applies the time limit.
void backend_pump() {
  STATE& s = ready();
  const TIMER_BASE* t = current_timer();
  if (s.now == s.pumped_at && t->divisor == s.pumped_timer.divisor &&
      t->since_us == s.pumped_timer.since_us && t->base_ticks == s.pumped_timer.base_ticks)
    return;
  s.pumped_at = s.now;
  s.pumped_timer = *t;
  // Events due at one moment must all go out in this pump, since the next pump at that moment
  // returns early.
  while (s.next_event < s.script.events.size() && event_due(s, s.script.events[s.next_event])) {
    deliver(s.script.events[s.next_event]);
    ++s.next_event;
  }
  if (s.now >= s.script.time_limit_us) input_quit();
  if (s.now >= s.script.time_limit_us + HARD_STOP_AFTER_US) hard_stop();
}

// The virtual clock jumps to the deadline, or to the next scripted event or
// the time limit when that comes first.
void backend_wait(uint64_t deadline) {
  // With now 1000, deadline 55000, an event at 20000 and the limit at 30000, the clock stops at
  // 20000. A wait can thus end short of its deadline, and it delivers nothing itself: that is left
  // to backend_pump.
  STATE& s = ready();
  uint64_t t = deadline;
  if (s.next_event < s.script.events.size()) {
    uint64_t e = event_time(s.script.events[s.next_event]);
    if (e < t) t = e;
  }
  uint64_t limit = s.script.time_limit_us;
  if (limit > s.now && limit < t) t = limit;
  if (limit <= s.now && limit + HARD_STOP_AFTER_US < t) t = limit + HARD_STOP_AFTER_US;
  // The clock moves on by at least 1 us. A deadline already past, or a due event not yet pumped,
  // would otherwise hold it still or turn it back.
  if (t <= s.now) t = s.now + 1;
  s.now = t;
}

bool backend_open_display(char* why, size_t why_size) {
  if (ready().script.no_display) {
    std::snprintf(why, why_size, "no display: the machine was started without one");
    return false;
  }
  return true;
}

void backend_close_display() {}

void backend_show(SHOW_WHY why) {
  STATE& s = ready();
  switch (why) {
    case SHOW_PRESENT:
      take_capture(s, HL_AT_PRESENT);
      break;
    case SHOW_RETRACE:
      take_capture(s, HL_AT_RETRACE);
      break;
    case SHOW_WAIT:
      take_capture(s, HL_AT_WAIT);
      break;
    case SHOW_MODE:
      break;  // a mode set is no frame of its own: the next wait shows it
  }
}

bool backend_wants_frames() { return !ready().script.no_captures; }

bool backend_has_mouse() { return !ready().script.no_mouse; }

void backend_set_title(const char* text) {
  STATE& s = ready();
  s.title = text;
  if (s.capture_stream) {
    hl::write_title(s.capture_stream, text);
    std::fflush(s.capture_stream);
  }
}

// Works in hundredths of a second: 61230000 us gives 6123 + 4320000 = 4326123, which reads
// 12:01:01.23.
void backend_time_of_day(int* hour, int* minute, int* second, int* hundredths) {
  // The virtual day starts at noon.
  uint64_t cs = ready().now / 10000 + 12ull * 360000;
  *hundredths = int(cs % 100);
  *second = int(cs / 100 % 60);
  *minute = int(cs / 6000 % 60);
  *hour = int(cs / 360000 % 24);
}

void backend_date(int* year, int* month, int* day, int* weekday) {
  *year = 1991;
  *month = 1;
  *day = 7;
  *weekday = 1;  // a Monday
}

void backend_leave(int status) {
  STATE& s = ready();
  // _exit runs no exit handlers and flushes no streams, so finish_child has to do the flushing
  // first.
  if (s.child) {
    hl::finish_child();
    _exit(status & 0xFF);
  }
  if (s.capture_stream) std::fclose(s.capture_stream);
  // Cleared before std::exit, so that code run during exit does not find a closed stream.
  s.capture_stream = nullptr;
  std::exit(status);
}

}  // namespace fbm

// ---- Test control ----

void hl_reset(const HL_SCRIPT& script) {
  // The stream and the child flag belong to the process, not to one run, and are carried over.
  // machine_reset comes last, when the clock is 0 and the new script is in place.
  STATE& s = st();
  FILE* stream = s.capture_stream;
  bool child = s.child;
  s = STATE();
  s.configured = true;
  s.script = script;
  s.capture_stream = stream;
  s.child = child;
  fbm::machine_reset();
}

// A reference into the live state: hl_reset empties it, and a later capture may move its elements.
// Frames that go to a stream are not in it.
const std::vector<HL_CAPTURE>& hl_captures() { return ready().captures; }
size_t hl_captures_dropped() { return ready().dropped; }
const std::string& hl_title() { return ready().title; }

void hl_advance_us(uint64_t us) {
  STATE& s = ready();
  // Unlike backend_wait this does not stop at scripted events: those passed over fall due together
  // at the new time.
  s.now += us;
  mach_update();
}

void hl_pointer_position(int* x, int* y) { fbm::input_pointer_position(x, y); }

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

void hl_wheel(HL_SCRIPT* s, HL_AT at, int notches) {
  HL_EVENT e = make_event(at, HL_WHEEL);
  e.notches = notches;
  s->events.push_back(e);
}

void hl_close(HL_SCRIPT* s, HL_AT at) { s->events.push_back(make_event(at, HL_CLOSE)); }

void hl_pointer_out(HL_SCRIPT* s, HL_AT at) { s->events.push_back(make_event(at, HL_POINTER_OUT)); }

// With a delay of 500 and an interval of 100, a hold of 700 gives keys at +0, +500 and +600; the
// one at +700 is left out. All are appended at once, so an event added afterwards waits behind the
// last repeat.
void hl_hold_key(HL_SCRIPT* s, uint64_t at_us, uint64_t held_us, uint16_t key) {
  hl_key(s, hl_us(at_us), key);
  for (uint64_t t = fbm::REPEAT_DELAY_US; t < held_us; t += fbm::REPEAT_INTERVAL_US)
    hl_key(s, hl_us(at_us + t), key);
}

// Uses a timer of its own started at 0, so the answer does not depend on the machine's current
// one.
uint64_t hl_tick_time(uint32_t tick, uint32_t divisor) {
  fbm::TIMER_BASE t;
  fbm::timer_start(&t, 0, divisor);
  return fbm::timer_time_of_tick(&t, tick);
}

uint32_t hl_capture_rgb(const HL_CAPTURE& c, int x, int y) {
  // Pixel value 5 picks DAC bytes 15 to 17. x and y are not checked and must lie inside the
  // capture.
  const uint8_t* rgb = &c.dac[c.screen()[size_t(y) * size_t(c.width) + size_t(x)] * 3];
  if (c.dac_bits == 8) return (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
  return (uint32_t(fbm::dac_to_8bit(rgb[0])) << 16) | (uint32_t(fbm::dac_to_8bit(rgb[1])) << 8) |
         fbm::dac_to_8bit(rgb[2]);
}

namespace hl {

void set_capture_stream(FILE* f) { st().capture_stream = f; }
void set_child(bool child) { st().child = child; }

// The closing record bypasses take_capture, so it is written even when max_captures is reached or
// captures are off, and it alone carries the count of dropped frames.
void finish_child() {
  STATE& s = st();
  std::fflush(stdout);
  std::fflush(stderr);
  if (!s.capture_stream) return;
  auto c = std::make_unique<HL_CAPTURE>();
  fill_capture(s, HL_AT_EXIT, c.get());
  write_record(s.capture_stream, *c, fbm::current_mode(), uint32_t(s.dropped));
  std::fflush(s.capture_stream);
}

}  // namespace hl
