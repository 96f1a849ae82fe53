// Pictures for FLC fixtures: a scene that moves a little from frame to
// frame (runs, literals, unchanged stretches and whole-line changes all
// come up), and a colour map of 8-bit levels.
#pragma once

#include <cstdint>

void moving_scene(int k, int w, int h, uint8_t* pixels);
// moving_scene with a last column that holds still.
void still_edge_scene(int k, int w, int h, uint8_t* pixels);
// Every pixel changes from frame to frame, in short runs and literals.
void busy_scene(int k, int w, int h, uint8_t* pixels);
extern const uint8_t* const scene_cmap8;
