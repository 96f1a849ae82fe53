// The palette of a run's picture frames: colour statistics of every picture
// frame gathered in the first pass, one palette of at most 256 colours made
// from them together with the replay frames' colours, and the mapping of
// picture pixels to it in the second pass.
//
// A picture pixel here is a colour cell: its red, green and blue in the
// FLI's 6-bit levels, packed as r << 12 | g << 6 | b.
#pragma once

#include <cstdint>

#include "celbuild/ecpack.h"
#include "lib/place.h"

enum { QUANT_CELLS = 1 << 18 };

inline uint32_t quant_cell(unsigned r6, unsigned g6, unsigned b6) { return r6 << 12 | g6 << 6 | b6; }

// Pass 0: counts the cells of one placed frame of fw x fh cells, every
// one of them black (0) outside the shown rectangle; quant_take_back_frame
// counts them off again (a picture found bad after some of its frames).
void quant_add_frame(const uint32_t* cells, int fw, int fh, const PLACEMENT& shown);
void quant_take_back_frame(const uint32_t* cells, int fw, int fh, const PLACEMENT& shown);
// Pass 0: a replay frame was read (its colours are in the animation
// palette); the reduction weighs the replay colours by these frames.
void quant_add_replay_frame();
// The frames counted so far.
long quant_frames();

// After pass 0: when picture frames were counted, makes the run's palette
// in `map` (the animation palette, whose first map->nshades entries hold
// the replay frames' colours and stay where they are when all colours
// fit). Without picture frames the animation palette is reduced as it
// always was, only when it holds more than 256 colours.
void quant_make_palette(MAP* map);

// Pass 1: the palette index of every cell of such a frame.
void quant_map(const uint32_t* cells, uint8_t* out, int fw, int fh, const PLACEMENT& shown);

// Lets go of the statistics and the mapping; the next run starts afresh.
void quant_reset();

// The reduction itself, for a histogram of weighted cells: fills `palette`
// (count entries of 6-bit red, green, blue) with at most `count` colours
// and returns how many it made. Exposed for the benchmark and the tests.
int quant_reduce(const uint32_t* cells, const uint32_t* weights, int n, uint8_t* palette, int count);
