// The converter's frame loop and the colour map of its slide frames. The
// state the whole run shares, its allocator and its exit are in run.h.
#pragma once

#include <cstdint>

#include "celbuild/ecpack.h"
#include "celbuild/run.h"

extern const uint8_t defcmap[768];  // colour map of every slide frame

// The converter's entry: parses the command line, runs both passes and
// ends the run with its exit status (see run_exit). Only under a harness's
// run_exit_hook does it return, with that status.
int celbuild_main(int argc, char** argv);
