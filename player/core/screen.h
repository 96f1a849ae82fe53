// The player's two screen forms and the palette the screen starts with.
#pragma once

#include <cstdint>

#include "lib/misc.h"

extern VIDEO_FORM display_form;  // the screen itself; cmap is startup_palette
extern VIDEO_FORM back_form;     // 64000 bytes out of sight
extern uint8_t startup_palette[768];
