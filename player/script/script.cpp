// Placeholder until the script interpreter lands.
#include "player/script/script.h"

int run_script(char*) { return 0; }
