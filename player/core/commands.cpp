// The FILE menu's load commands.
#include "player/core/player.h"

void cmd_load_animation() {}
void cmd_load_picture() {}
void cmd_load_script() {}
