// Drawing primitives, the 6 x 6 interface font and the interface colours.
#pragma once

#include <cstddef>
#include <cstdint>

enum { UI_BLACK, UI_DARK, UI_GREY, UI_LIGHT, UI_RED };
extern uint8_t (&ui_colours)[5];
extern const uint8_t ui_rgb[15];
extern int& ui_colours_reserved;
// The interface colours back to their start (all 0, none reserved).
void draw_reset_state();
extern const uint8_t ui_font_bits[6 * 192];

typedef void (*BLITTER)(int w, int h, int sx, int sy, const uint8_t* bits, int bits_bpr, int dx,
                        int dy, uint8_t* dst, int dst_bpr, int fg, int bg);

void blit_rect(int w, int h, int sx, int sy, const uint8_t* src, int src_bpr, int dx, int dy,
               uint8_t* dst, int dst_bpr);
void expand_bits(int w, int h, int sx, int sy, const uint8_t* bits, int bits_bpr, int dx, int dy,
                 uint8_t* dst, int dst_bpr, int fg, int bg);
void stencil_bits(int w, int h, int sx, int sy, const uint8_t* bits, int bits_bpr, int dx, int dy,
                  uint8_t* dst, int dst_bpr, int fg, int bg);
void xor_box(uint8_t* screen, int x, int y, int w, int h, int colour);
void fill_box(uint8_t* screen, int x, int y, int w, int h, int colour);
void hline(uint8_t* screen, int x, int y, int w, int colour);
void vline(uint8_t* screen, int x, int y, int h, int colour);
void put_dot(uint8_t* screen, int x, int y, int colour);
void frame_box(int colour, int x0, int y0, int x1, int y1);
int closest_colour(const uint8_t* rgb, const uint8_t* cmap, int count);
void draw_text(char* text, int x, int y, int fg, BLITTER blitter, int bg);
void find_ui_colours();
void restore_ui_colours();

// Save-under: the part of the screen rectangle (x, y, w, h) that lies on the
// screen copied into buf (w bytes a row), and put back the same way.
void save_rect(uint8_t* buf, int x, int y, int w, int h);
void restore_rect(const uint8_t* buf, int x, int y, int w, int h);
// The same with a buffer of its own: null when the memory cannot be had.
// put_back writes the pixels back and frees the buffer; null does nothing.
uint8_t* save_under(int x, int y, int w, int h);
void put_back(uint8_t* buf, int x, int y, int w, int h);
// Where save_under takes its memory; tests make it fail on purpose.
extern void* (*save_under_alloc)(size_t size);
