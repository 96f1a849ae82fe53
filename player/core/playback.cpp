// Placeholder until playback lands: nothing is recognised or shown.
#include "player/core/playback.h"

int16_t speed_override = -1;

int play_file(const char*, int, int, int, int, int, int) { return 0; }
void show_palette() {}
