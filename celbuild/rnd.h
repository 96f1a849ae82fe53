// Rendering replay files: the per-file steps the frame loop runs in both
// passes, and the drawing of one frame through the band rasteriser.
#pragma once

// Opens the file, checks its signature and device, reads its colour map
// (pass 0: merged into the animation palette; pass 1: the polygons'
// position is noted). Every failure prints its message and ends the
// program with its status, so a return means the file is ready.
void rnd_begin(const char* name, int pass);
// Pass 1: draws the polygons into scrbuf. Returns 0 when a polygon could
// not be read (the frame holds what was drawn before).
int rnd_draw();
// Releases the file's colour map and closes it.
void rnd_end();
