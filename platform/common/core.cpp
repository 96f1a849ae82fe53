// Shared machine state and clock arithmetic.
#include "platform/common/core.h"

#include <cstring>

namespace fbm {

// Holds the state the rest of the machine reads directly (video memory, the mode's screen and the
// DAC levels) and turns microsecond times into timer ticks, retrace edges and mouse motion. DAC
// port writes walk through the levels one byte at a time and raise dac_changed, which decides
// whether a frame needs showing. Keys pass through a small ring in order of arrival. The timer and
// retrace functions read no clock of their own: the caller passes in the time, so equal arguments
// give equal answers.
uint8_t video_memory[64000];
SCREEN screen{video_memory, 320, 200, false};
uint8_t dac[768];
int dac_bits = 6;
bool dac_changed = false;

namespace {
// Reading and writing keep separate positions, so a read-back does not disturb a palette load in
// progress.
int dac_write_index = 0;  // register, 0..255
int dac_write_part = 0;   // 0 red, 1 green, 2 blue
int dac_read_index = 0;
int dac_read_part = 0;

uint16_t key_ring[KEY_BUFFER_SIZE];
int key_head = 0;
int key_count = 0;
}  // namespace

bool dac_port_out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C8:
      dac_write_index = value;
      dac_write_part = 0;
      return true;
    case 0x3C7:
      dac_read_index = value;
      dac_read_part = 0;
      return true;
    case 0x3C9: {
      uint8_t* slot = &dac[dac_write_index * 3 + dac_write_part];
      uint8_t level = dac_bits == 8 ? value : uint8_t(value & 63);  // six bits, or eight once switched
      // Rewriting the same level leaves dac_changed alone, so reloading an identical palette does
      // not call for a new frame.
      if (*slot != level) {
        *slot = level;
        dac_changed = true;
      }
      // After blue the index moves on by itself and wraps from 255 to 0, so one index write and
      // 768 data writes load the whole palette.
      if (++dac_write_part == 3) {
        dac_write_part = 0;
        dac_write_index = (dac_write_index + 1) & 255;
      }
      return true;
    }
    default:
      return false;
  }
}

bool dac_port_in(uint16_t port, uint8_t* value) {
  switch (port) {
    case 0x3C8:
      *value = uint8_t(dac_write_index);
      return true;
    case 0x3C9:
      *value = dac[dac_read_index * 3 + dac_read_part];
      if (++dac_read_part == 3) {
        dac_read_part = 0;
        dac_read_index = (dac_read_index + 1) & 255;
      }
      return true;
    default:
      return false;
  }
}

void dac_reset() {
  std::memset(dac, 0, sizeof dac);
  dac_write_index = dac_write_part = dac_read_index = dac_read_part = 0;
  dac_changed = true;
}

bool keybuf_push(uint16_t key) {
  if (key_count == KEY_BUFFER_SIZE) return false;
  // The free slot follows the newest key: head 13 with 4 keys held gives 17 % 15 = slot 2.
  key_ring[(key_head + key_count) % KEY_BUFFER_SIZE] = key;
  ++key_count;
  return true;
}

bool keybuf_peek(uint16_t* key) {
  if (key_count == 0) return false;
  *key = key_ring[key_head];
  return true;
}

bool keybuf_pop(uint16_t* key) {
  if (key_count == 0) return false;
  *key = key_ring[key_head];
  key_head = (key_head + 1) % KEY_BUFFER_SIZE;
  --key_count;
  return true;
}

void keybuf_clear() { key_head = key_count = 0; }
int keybuf_count() { return key_count; }

// ---- Timer ----

static uint32_t clamp_divisor(uint32_t d) { return (d == 0 || d > 65536) ? 65536 : d; }

void timer_start(TIMER_BASE* t, uint64_t now_us, uint32_t divisor) {
  t->since_us = now_us;
  t->base_ticks = 0;
  t->divisor = clamp_divisor(divisor);
}

void timer_set_divisor(TIMER_BASE* t, uint64_t now_us, uint32_t divisor) {
  // The same rate again changes nothing: re-basing would drop the part of
  // a tick already elapsed and put every later tick off by it.
  if (clamp_divisor(divisor) == t->divisor) return;
  // Must come first: it counts with the old since_us and divisor, which the next lines replace.
  t->base_ticks = timer_ticks_at(t, now_us);
  t->since_us = now_us;
  t->divisor = clamp_divisor(divisor);
}

uint32_t timer_ticks_at(const TIMER_BASE* t, uint64_t us) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (us <= t->since_us) return t->base_ticks;
  // In 64 bits this product would overflow after about 179 days.
  unsigned __int128 n = (unsigned __int128)(us - t->since_us) * PIT_HZ;
  unsigned __int128 d = (unsigned __int128)t->divisor * 1000000u;
  return t->base_ticks + uint32_t(uint64_t(n / d));
}

uint64_t timer_time_of_tick(const TIMER_BASE* t, uint32_t tick) {
  if (tick <= t->base_ticks) return t->since_us;
  unsigned __int128 n = (unsigned __int128)(tick - t->base_ticks) * t->divisor * 1000000u;
  // Rounded up so that timer_ticks_at already counts the tick at the returned time: divisor 65536,
  // tick 1 is 54925.4 us, giving 54926.
  uint64_t us = uint64_t((n + PIT_HZ - 1) / PIT_HZ);
  return t->since_us + us;
}

// ---- Retrace: pixel clock count = us * 25.175 ----

const uint64_t RETRACE_PERIOD_NUM = 359200ull * 1000;  // 359200 pixel clocks per frame
const uint64_t RETRACE_PERIOD_DEN = 25175;

namespace {
constexpr uint64_t FRAME_CLOCKS = 800ull * 449;
constexpr uint64_t SHOWN_CLOCKS = 800ull * 400;
inline uint64_t clocks_at(uint64_t us) { return uint64_t((unsigned __int128)us * 25175 / 1000); }
// First microsecond whose pixel clock count is at least c.
inline uint64_t time_of_clock(uint64_t c) {
  return uint64_t(((unsigned __int128)c * 1000 + 25174) / 25175);
}
}  // namespace

bool retrace_at(uint64_t us) { return clocks_at(us) % FRAME_CLOCKS >= SHOWN_CLOCKS; }

uint64_t retrace_next_start(uint64_t us) {
  uint64_t c = clocks_at(us);
  uint64_t start = c / FRAME_CLOCKS * FRAME_CLOCKS + SHOWN_CLOCKS;
  uint64_t t = time_of_clock(start);
  // Inside a retrace this frame's start has passed: at 13000 us it was 12712, so the next frame's,
  // 26980, is returned.
  while (t <= us) {
    start += FRAME_CLOCKS;
    t = time_of_clock(start);
  }
  return t;
}

uint64_t retrace_next_edge(uint64_t us) {
  return retrace_at(us) ? retrace_next_end(us) : retrace_next_start(us);
}

uint64_t retrace_next_end(uint64_t us) {
  uint64_t c = clocks_at(us);
  uint64_t end = (c / FRAME_CLOCKS + 1) * FRAME_CLOCKS;
  uint64_t t = time_of_clock(end);
  while (t <= us) {
    end += FRAME_CLOCKS;
    t = time_of_clock(end);
  }
  return t;
}

// ---- Mouse ----

void mouse_motion_to(MOUSE_SHADOW* s, int px, int py, int16_t* dx, int16_t* dy) {
  if (px < 0) px = 0;
  if (px > screen.w - 1) px = screen.w - 1;
  if (py < 0) py = 0;
  if (py > screen.h - 1) py = screen.h - 1;
  // Motion is the difference from the shadow: from 400, pixel 90 gives 360 - 400 = -40.
  int32_t tx = px * MICKEYS_PER_PIXEL, ty = py * MICKEYS_PER_PIXEL;
  *dx = int16_t(tx - s->acc_x);
  *dy = int16_t(ty - s->acc_y);
  s->acc_x = tx;
  s->acc_y = ty;
}

}  // namespace fbm
