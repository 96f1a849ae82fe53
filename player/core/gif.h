// GIF pictures: of 320 x 200 as the screen is, or of any other size up to
// GIF_MAX_SIDE a side, placed on the screen by the placement rule.
#pragma once

#include <cstdint>

#include "lib/misc.h"

enum { GIF_MAX_SIDE = 4096 };

// Loads the first image of the file into the form (the screen): colours
// first, then the picture line by line. 1 when loaded, 0 after the alerts.
int gif_load(const char* name, VIDEO_FORM* form);
// Reports a failed load in the Continue alert "Error loading file ...",
// after the truncated alert (lib_alerts.truncated) when the file ended
// early or its data is damaged. lines is null-terminated (one line here);
// tests may watch it here.
extern void (*gif_error_alert)(const char* const* lines);

// The buffered reader: one file at a time through a 2048-byte buffer.
int gif_open(const char* name);
int gif_getc();  // 0..255, or -1 at the end of the file or on a read error
int gif_read(uint8_t* buffer, int n);  // bytes read before the first -1
void gif_close();

// Decodes one image's LZW data from the reader into lines of `width`
// pixels placed by gif_put_line. 0, or -1 (data ended or is damaged), -10
// (no memory), -20 (initial code size outside 2 to 9).
int lzw_decode(int width);
int gif_put_line(const uint8_t* pixels, int length);
// Where gif_put_line puts its lines: the form, and whether rows come in the
// four passes of an interlaced picture. Resets the line count.
void gif_begin_lines(VIDEO_FORM* form, int interlaced);

// Fills the entries after the first n (n up to 16) with blends of every
// pair of the picture's colours.
void blend_small_palette(uint8_t* colour_map, int n);
