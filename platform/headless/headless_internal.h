// Between the headless machine and its child-process runner.
#pragma once

#include <cstdio>

#include "platform/headless/headless.h"

namespace hl {
// Capture records go to this stream instead of the in-memory list.
void set_capture_stream(FILE* f);
// Marks the process as a child of hl_run: mach_exit ends it with _exit after
// writing the final frame.
void set_child(bool child);
// Writes the final frame record and flushes stdio (the end of a child).
void finish_child();
bool write_record(FILE* f, const HL_CAPTURE& c, int mode, uint32_t dropped);
// A record of the window's title, as the program set it.
bool write_title(FILE* f, const char* title);
}  // namespace hl
