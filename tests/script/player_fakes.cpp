// The few pieces of the player that the interpreter reaches, for tests that
// run it alone: the run flags, and stand-ins for playback and the alert box
// (the tests replace both through the interpreter's hooks).
#include "lib/jfile.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/ui/alerts.h"

int exit_to_dos;
int script_abort;

int play_file(const char*, int, int, int, int, int, int) { return 0; }
int continue_alert(const char* const*) { return 1; }
// The keyboard between items: never a key waiting (zero flag set).
unsigned sysint(int, const sysregs*, sysregs*) { return 0x40; }
