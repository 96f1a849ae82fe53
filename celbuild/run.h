// The converter's run: the state every part of it shares, the allocator
// all of them take their blocks from, and the one way the run ends.
#pragma once

#include <cstdint>
#include <cstdio>

extern uint8_t* scrbuf;  // the 320 x 200 frame buffer every importer draws into
extern uint8_t* cmap;    // colour map of the current replay frame
extern int usevga;       // option -v: scrbuf is the display itself

// Back to text mode when the live view is on, so that a message printed
// next can be read.
void run_text_mode();

// The allocator: never returns null. When the heap cannot give the block
// it calls termvga() with -v, writes "Not enough memory." to the error
// stream and ends the run with status 255. alloc_grow enlarges a block from
// alloc, keeping its contents.
void* alloc(long size);
void* alloc_grow(void* block, long size);
void alloc_free(void* block);
// (In the fuzz build the blocks may come from the block arena, lib/arena.h.)

// Ends the run with the status: both streams are flushed and the machine
// closes the display and ends the process.
//
// A harness that runs the converter inside its own process sets
// run_exit_hook: run_exit then hands it the status, records it in
// run_ended and returns, and every caller returns at once up to the
// harness, as though the program had ended there.
void run_exit(int status);
extern void (*run_exit_hook)(int status);
extern int run_ended;  // -1 while the run goes on

// The run-time's abort: "Abnormal program termination" and a line end on
// the error stream, then run_exit(3).
void run_abort();

// Opens a drawing for reading as raw bytes: only a regular file. A FIFO,
// a device or a directory is refused at once, never waited for (null, as
// for a file that cannot be opened; dosfs_irregular tells the two apart).
FILE* drawing_fopen(const char* name);

// The ends that cannot return to their callers (an exhausted heap, a
// closed live view): even with a hook the process ends here.
[[noreturn]] void run_leave(int status);

// What the run holds (the list, the files, the blocks), let go by the
// frame loop's release; run_leave calls it before the process ends, so that
// no way out leaves the list open or a block behind.
extern void (*run_release)();
