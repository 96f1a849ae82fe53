// The few pieces of the player that the interpreter reaches, for the tests
// that run it alone: the run flags, a keyboard, and stand-ins for playback
// and the alert box (which are replaced through the interpreter's hooks).
#include "tests/script/player_fakes.h"

#include "lib/jfile.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/ui/alerts.h"

RUN_STATE run_state;
void run_state_reset() { run_state = RUN_STATE{}; }
int& exit_to_dos = run_state.exit_to_dos;
int& script_abort = run_state.script_abort;
int& stop_enabled = run_state.stop_enabled;
std::deque<uint16_t> fake_keys;

int play_file(const char*, int, int, int, int, int, int) { return 0; }
int continue_alert(const char* const*) { return 1; }
// The show here is only ever locked with Ctrl+L.
int unlocks_show(uint16_t key) { return !stop_enabled && key == 0x260C; }

// INT 16h: 01h peeks at the head of the buffer (zero flag when empty), 00h
// takes it.
unsigned sysint(int interrupt, const sysregs* in, sysregs* out) {
  if (interrupt != 0x16) return 0;
  const unsigned function = in->ax >> 8;
  if (fake_keys.empty()) return 0x40;
  out->ax = fake_keys.front();
  if (function == 0x00) fake_keys.pop_front();
  return 0;
}
