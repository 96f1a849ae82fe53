// One line segment of a slide drawn into scrbuf in the colour.
#pragma once

#include <cstdint>

// The line from (fx, fy) to (tx, ty), y upwards from the bottom row, in
// 1/20000 steps truncated toward zero; the pixels outside the 320 x 200
// frame are not drawn.
void slide_line(int32_t fx, int32_t fy, int32_t tx, int32_t ty, uint8_t color);
