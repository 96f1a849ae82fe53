// The player's clock, mouse and keyboard.
//
// The clock counts ticks of timer channel 0 at the divisor the player
// programs (16962, about 70.34 Hz), the rate FLI speeds are counted in. The
// machine keeps the count from its own clock; this module only remembers
// where the player's count started, so a change of divisor never makes it
// jump.
//
// Mouse and keyboard are read through sysint, INT 33h and INT 16h, with one
// register block for every mouse call.
#include "player/core/input.h"

#include "lib/jfile.h"
#include "platform/machine.h"
#include "player/core/bigscreen.h"
#include "player/ui/cursor.h"

namespace {

struct INPUT_STATE {
  int mouse_present = 0;
  int16_t mouse_x = 0, mouse_y = 0;
  uint16_t mouse_buttons = 0, mouse_prev_buttons = 0;
  int mouse_wheel = 0;
  int key_hit = 0;
  uint16_t key_code = 0;
  int input_changed = 0;
  int timer_hooked = 0;
  int break_hooked = 0;
  int critical_error_hooked = 0;
  sysregs mouse_regs{};
  int32_t acc_x = 0, acc_y = 0;  // motion accumulators in mickeys
  // The tick counter is `counted` plus the machine's ticks since `mark`.
  uint32_t counted = 0;
  uint32_t mark = 0;
};

INPUT_STATE input_state;

}  // namespace

int& mouse_present = input_state.mouse_present;
int16_t& mouse_x = input_state.mouse_x;
int16_t& mouse_y = input_state.mouse_y;
uint16_t& mouse_buttons = input_state.mouse_buttons;
uint16_t& mouse_prev_buttons = input_state.mouse_prev_buttons;
int& mouse_wheel = input_state.mouse_wheel;
int& key_hit = input_state.key_hit;
uint16_t& key_code = input_state.key_code;
int& input_changed = input_state.input_changed;
int& timer_hooked = input_state.timer_hooked;
int& break_hooked = input_state.break_hooked;
int& critical_error_hooked = input_state.critical_error_hooked;

namespace {

constexpr uint32_t FAST_DIVISOR = 0x4242;  // 16962
// The BIOS's own 18.2 Hz: divisor 0, which the timer counts as 65536. The
// rate is put back exactly; FFFFh would leave the clock a little fast.
constexpr uint32_t BIOS_DIVISOR = 65536;
constexpr int MOUSE_SCALE = 4;             // mickeys per pixel

sysregs& mouse_regs = input_state.mouse_regs;
int32_t& acc_x = input_state.acc_x;
int32_t& acc_y = input_state.acc_y;
uint32_t& counted = input_state.counted;
uint32_t& mark = input_state.mark;

void rebase_clock() {
  uint32_t now = mach_timer_ticks();
  counted += now - mark;
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

void hook_timer() {
  // The machine counts ticks itself; taking over the vector starts the
  // player's count at 0 from here (the ticks before were the BIOS's).
  counted = 0;
  mark = mach_timer_ticks();
}

void set_fast_timer() {
  rebase_clock();
  mach_set_timer_divisor(FAST_DIVISOR);
  mark = mach_timer_ticks();
}

void unhook_timer() {
  rebase_clock();
  mach_set_timer_divisor(BIOS_DIVISOR);
  mark = mach_timer_ticks();
}

uint32_t clock_ticks() { return counted + (mach_timer_ticks() - mark); }

void wait_ticks(int16_t n) {
  uint32_t target = clock_ticks() + uint32_t(int32_t(n));
  // A signed comparison of the whole count: a negative n is already reached.
  while (int32_t(clock_ticks() - target) < 0) {
    if (mach_quit_requested()) return;
    uint32_t left = target - clock_ticks();
    mach_wait_ticks_until(mach_timer_ticks() + left);
  }
}

void mouse_call(uint16_t function) {
  mouse_regs.ax = function;
  sysint(0x33, &mouse_regs, &mouse_regs);
}

int mouse_reset() {
  mouse_regs.ax = 0;
  mouse_regs.bx = 0;
  mouse_call(0);
  return mouse_regs.ax == 0xFFFF;
}

uint16_t mouse_read_buttons() {
  mouse_call(3);
  return mouse_regs.bx;
}

void poll_input() {
  if (input_held) {
    input_held = 0;
    return;
  }
  int16_t prev_x = mouse_x, prev_y = mouse_y;
  int away = 0;
  mouse_prev_buttons = mouse_buttons;
  key_hit = 0;
  mouse_wheel = 0;

  // Without a driver there is nobody to answer INT 33h: the mouse state
  // simply stays where it is.
  if (mouse_present) {
    mouse_call(3);
    mouse_buttons = mouse_regs.bx & 3;
    mouse_call(0x0B);
    acc_x += int16_t(mouse_regs.cx);
    acc_y += int16_t(mouse_regs.dx);
    // The wheel has no INT 33h function: the machine reports it apart.
    mouse_wheel = mach_mouse_wheel();
    // Nor where the system's pointer is: off the picture the system shows
    // its own, and ours is taken off meanwhile (it stays where it was).
    away = mach_pointer_over_picture() ? 0 : 1;
  }

  if (bios_key_waiting()) {
    key_hit = 1;
    key_code = bios_key_read();
  }

  // In an extended mode the pointer moves over the whole mode and is read
  // in the 320 x 200 window at its centre.
  int left, top, mode_w, mode_h;
  big_window(&left, &top, &mode_w, &mode_h);
  acc_x = clamp(acc_x, 0, MOUSE_SCALE * (mode_w - 1));
  acc_y = clamp(acc_y, 0, MOUSE_SCALE * (mode_h - 1));
  mouse_x = int16_t(clamp(acc_x / MOUSE_SCALE - left, 0, 319));
  mouse_y = int16_t(clamp(acc_y / MOUSE_SCALE - top, 0, 199));

  input_changed = 0;
  const bool moved = mouse_x != prev_x || mouse_y != prev_y;
  const bool came_or_went = note_pointer_away(away);
  if (cursor_shown && (moved || came_or_went)) follow_pointer();
  if (cursor_shown && moved) input_changed = 1;
  if (mouse_buttons != mouse_prev_buttons) input_changed = 1;
}

// Ctrl-C and Ctrl-Break. Under DOS they would end the program, so the
// player took the vector over. Here no key ends the program: the machine
// hands Ctrl-C to the keyboard as an ordinary key word, and a terminal's
// SIGINT arrives as a quit request that leaves as the player's own quit
// does. What is left is the bookkeeping restore_system relies on.
void hook_break() { break_hooked = 1; }

// Critical errors. Under DOS an unreadable disk put an abort/retry prompt
// over the graphics screen. Here every file service reports failure to its
// caller as a result (0 handle, short count, -1), which is exactly the
// "ignore" answer, so there is nothing to install and no prompt can appear.
void hook_critical_error() { critical_error_hooked = 1; }

void input_reset_state() {
  input_state = INPUT_STATE{};
  mark = mach_timer_ticks();
}
