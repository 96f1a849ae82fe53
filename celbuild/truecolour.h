// The colours of an FLC run's picture frames, at 8 bits a component.
// Pass 0 counts every placed pixel (colour r << 16 | g << 8 | b); after it
// the run gets one palette: each colour its own entry when the run holds
// no more than 256, else 256 chosen for the whole run (the 6-bit variance
// split of quantize.h, then moved by k-means over the pixels' own 8-bit
// colours). Pass 1 maps each pixel to its entry.
#pragma once

#include <cstdint>

void tc_add(const uint32_t* colours, long n);
void tc_take_back(const uint32_t* colours, long n);
// Distinct colours counted (257 stands for more than 256).
int tc_distinct();
// Makes the palette: 768 bytes of 8-bit levels (unused entries black).
void tc_make_palette(uint8_t* palette);
void tc_map(const uint32_t* colours, uint8_t* out, long n);
void tc_reset();
