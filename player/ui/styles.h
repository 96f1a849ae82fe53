// The look of gadgets: their colours, the shapes they are drawn with and
// the draw functions of the styles.
#pragma once

#include "player/ui/gadget.h"

// Fill: light when selected, else grey. Text: dark when disabled, else red
// when selected, else black.
int gadget_fill_colour(const GADGET* g);
int gadget_text_colour(const GADGET* g);

// The rounded one-pixel outline of the W x H pixels at (x, y): no corner
// pixels, a dot inside each corner.
void rounded_frame(int x, int y, int W, int H, int colour);
// Shapes over the gadget's (w + 1) x (h + 1) pixels.
void inset_fill(const GADGET* g, int colour);
void cut_corner_frame(const GADGET* g, int colour);
void rounded_fill(const GADGET* g, int colour);
void centred_label(const GADGET* g, int colour);
// Places the icon's centre pixel on the gadget's centre.
void draw_icon(const GADGET* g, const ICON* icon, int colour);

// The styles: a gadget's draw function.
void draw_label(GADGET* g);
void draw_small_button(GADGET* g);
void draw_big_button(GADGET* g);
void draw_image_button(GADGET* g);
void draw_image(GADGET* g);
void draw_title_bar(GADGET* g);
void draw_window(GADGET* g);
