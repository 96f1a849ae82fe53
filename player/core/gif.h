// GIF pictures of 320 x 200.
#pragma once

#include "lib/misc.h"

int gif_load(const char* name, VIDEO_FORM* form);
