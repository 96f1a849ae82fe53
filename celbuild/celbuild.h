// The converter's program-wide state, shared by the frame loop and its
// importers.
#pragma once

#include <cstdint>

#include "celbuild/ecpack.h"

extern uint8_t* scrbuf;        // the 320 x 200 frame buffer every importer draws into
extern uint8_t* cmap;          // colour map of the current replay frame
extern int usevga;             // option -v
extern const uint8_t defcmap[768];  // colour map of every slide frame

// The frame loop's allocator: never returns null. When the heap cannot give
// the block it calls termvga() with -v, writes "Not enough memory." to the
// error stream and ends with status 255. alloc_grow enlarges a block from
// alloc, keeping its contents.
void* alloc(long size);
void* alloc_grow(void* block, long size);
void alloc_free(void* block);

// The converter's entry: parses the command line, runs both passes and
// returns the exit status (fatal paths end the process themselves).
int celbuild_main(int argc, char** argv);
