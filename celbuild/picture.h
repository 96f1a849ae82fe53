// Picture frames: PNG files (one frame) and GIF files (one frame per image,
// composed as a web browser shows an animation), each frame placed on the
// 320 x 200 screen by the library's placement rule (lib/place.h) and made
// of 6-bit colour cells (celbuild/quantize.h) for the run's one palette.
#pragma once

#include <cstddef>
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

// The frames' size and form: 320 x 200 cells of 6 bits for the FLI
// palette (the default), or, for an FLC run (rgb), w x h pixels of 8-bit
// colours, counted in pass 0 by celbuild/truecolour.h and mapped by it in
// pass 1 into `frame` (w * h bytes) before `save` is called.
void picture_target(int w, int h, bool rgb, uint8_t* frame);

// The size of a picture as its frames are composed (a GIF's logical
// screen, or its first image's extent where the screen has no size), from
// its header alone; false when it cannot be told or is out of range.
bool picture_size(const char* name, int* w, int* h);

// The most common frame delay of the GIF frames counted in an FLC run's
// pass 0, in milliseconds (a delay of 0 or 1 hundredths counting as 10, as
// browsers show it); -1 when no GIF frame was counted.
long picture_common_delay_ms();

// The reason the last picture refused in pass 0 was refused for; null
// when none was.
const char* picture_last_refusal();
// True when the picture of this name was refused in pass 0.
bool picture_refused(const char* name);

// The bytes of composed frames kept from pass 0 for pass 1, counted as
// their shown cells alone (256 MB; a test may make it smaller): pictures
// beyond it are read again.
extern size_t picture_cache_limit;

// Lets go of every block the picture readers and the palette hold.
void picture_reset();
