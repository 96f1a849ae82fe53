// The FLI writer: one file at a time, frame by frame, ending with the ring
// frame that leads from the last picture back to the first.
#pragma once

#include <cstdint>

#include "lib/fli.h"
#include "lib/misc.h"

// The converter's current form: the frame loop points vf.p at its frame
// buffer and vf.cmap at the frame's colour map before each save_next_fli.
extern VIDEO_FORM vf;

int create_fli(const char* name, int speed);
int save_next_fli();
void end_fli();
