// Picture frames: PNG files (one frame) and GIF files (one frame per image,
// composed as a web browser shows an animation), each frame placed on the
// 320 x 200 screen by the library's placement rule (lib/place.h) and made
// of 6-bit colour cells (celbuild/quantize.h) for the run's one palette.
#pragma once

#include <cstdint>

// Pictures wider or taller than this are refused before anything is
// allocated for them.
enum { PICTURE_MAX_SIDE = 16384 };

// A name whose last component ends in ".PNG" or ".GIF", in any case.
bool picture_name(const char* name);

// Takes one placed frame: 320 x 200 cells, row 0 first. False stops the
// reading (the run cannot go on).
using PICTURE_FRAME = bool (*)(void* self, const uint32_t* cells);

enum { PICTURE_READ = 0, PICTURE_REFUSED = 1, PICTURE_STOPPED = 2, PICTURE_CUT = 3 };

// Reads every frame of the picture file and hands each to `frame` as soon
// as it is composed. PICTURE_READ when the whole file was read;
// PICTURE_CUT when an animation ends early after whole frames (those were
// handed over; *reason says what ended it); PICTURE_REFUSED with *reason
// saying why (the file cannot be opened or is no regular file, is damaged,
// cut short before its first whole frame, too large or of a kind not read
// here); or PICTURE_STOPPED when `frame` said so. *frames: the frames
// handed over.
int picture_read(const char* name, PICTURE_FRAME frame, void* self, const char** reason, long* frames);

// The frame loop's step for a picture line. Pass 0 counts the colours of
// every frame for the palette; pass 1 draws every frame into scrbuf in the
// run's palette and has `save` append it (a picture refused in pass 0 is
// reported here, in its place in the run, and gives no frame; an animation
// cut short gives its whole frames, and one line says the rest is
// missing). Returns the frames the line gave, or -1 when `save` failed.
long picture_step(const char* name, int pass, bool (*save)(void* self), void* save_self);

// The reason the last picture refused in pass 0 was refused for; null
// when none was.
const char* picture_last_refusal();
// True when the picture of this name was refused in pass 0.
bool picture_refused(const char* name);

// Lets go of every block the picture readers and the palette hold.
void picture_reset();
