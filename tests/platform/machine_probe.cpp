// A short program that exercises machine.h and prints what it observes.
// Built once for each backend; the backends test runs both and compares
// their reports line by line, so that the window and the headless machine
// cannot drift apart in anything a program can see.
#include <cstdio>
#include <cstring>

#include "platform/machine.h"

namespace {

void report(const char* what, long value) { std::printf("%s %ld\n", what, value); }

int quit_calls = 0;
void on_quit() { ++quit_calls; }

}  // namespace

int main() {
  report("mode at start", mach_get_video_mode());
  report("mode 13h set", mach_set_video_mode(0x13));
  report("mode", mach_get_video_mode());
  report("reason empty", mach_video_error()[0] == 0);
  report("unknown mode set", mach_set_video_mode(0x12));
  report("mode after unknown", mach_get_video_mode());

  // Video memory: cleared by a mode set, kept when bit 7 asks.
  uint8_t* vm = mach_video_memory();
  long sum = 0;
  for (int i = 0; i < 64000; ++i) sum += vm[i];
  report("memory after mode set", sum);
  std::memset(vm, 7, 64000);
  mach_set_video_mode(0x93);
  report("kept with bit 7", vm[0] + vm[63999]);
  mach_set_video_mode(0x13);
  report("cleared without", vm[0] + vm[63999]);

  // The DAC: six bits kept, auto-increment, the read index its own.
  mach_port_out(0x3C8, 254);
  const uint8_t levels[6] = {1, 2, 0x43, 63, 64, 255};
  for (uint8_t v : levels) mach_port_out(0x3C9, v);
  mach_port_out(0x3C9, 9);  // wraps to entry 0
  report("write index read back", mach_port_in(0x3C8));
  mach_port_out(0x3C7, 254);
  for (int i = 0; i < 7; ++i) report("dac read", mach_port_in(0x3C9));
  report("dac[0] through mach_dac", mach_dac()[0]);
  report("dac[254*3+2] through mach_dac", mach_dac()[254 * 3 + 2]);
  report("unknown port", mach_port_in(0x60));

  // The retrace bit, waited for both ways, and found by a busy loop.
  // The first wait shows the changed frame; a later one, with nothing
  // changed, shows nothing and so returns inside the retrace (a host that
  // is busy elsewhere may take the process off the processor for the
  // retrace's 1.56 ms, so each look is tried until it holds, up to 200
  // times; only a machine that never lets the process run in time fails).
  mach_wait_retrace();
  bool seen = false, seen_bit = false;
  for (int i = 0; i < 200 && !(seen && seen_bit); ++i) {
    mach_wait_no_retrace();
    mach_wait_retrace();
    seen = mach_in_retrace();
    seen_bit = mach_port_in(0x3DA) & 8;
  }
  report("in retrace after wait", seen);
  report("port 3DAh bit 3 after wait", seen_bit);
  bool inside = true;
  for (int i = 0; i < 200 && inside; ++i) {
    mach_wait_no_retrace();
    inside = mach_in_retrace();
  }
  report("in retrace after no-retrace wait", inside);
  while (!(mach_port_in(0x3DA) & 8)) {
  }
  report("busy loop found the retrace", 1);

  // The clock at the player's rate.
  mach_set_timer_divisor(16962);
  uint32_t t0 = mach_timer_ticks();
  mach_wait_ticks_until(t0 + 3);
  uint32_t t1 = mach_timer_ticks();
  report("ticks waited for reached", t1 >= t0 + 3 && t1 <= t0 + 4);
  uint64_t us0 = mach_micros();
  uint32_t t2 = mach_timer_ticks();
  while (mach_timer_ticks() < t2 + 2) {
  }
  report("busy loop on ticks ends, time moved", mach_micros() > us0);

  // Input that nobody gave.
  uint16_t key = 0;
  report("key waiting", mach_key_waiting(&key));
  report("key waiting again", mach_key_waiting(&key));
  report("shift flags", mach_shift_flags());
  report("mouse", mach_mouse_reset());
  report("buttons", mach_mouse_buttons());
  mach_idle();
  mach_present();
  mach_update();
  mach_set_title("probe - TEST.FLI");
  report("equipment", mach_equipment_word());
  mach_on_quit(on_quit);
  report("quit requested", mach_quit_requested());
  report("quit handler calls", quit_calls);
  int year, month, day, weekday;
  mach_date(&year, &month, &day, &weekday);
  report("date in range", month >= 1 && month <= 12 && day >= 1 && day <= 31 && weekday >= 0 && weekday <= 6);
  int h, m, s, c;
  mach_time_of_day(&h, &m, &s, &c);
  report("time in range", h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60 && c >= 0 && c < 100);

  report("text mode set", mach_set_video_mode(3));
  report("mode at end", mach_get_video_mode());
  std::fflush(stdout);
  mach_exit(3);
}
