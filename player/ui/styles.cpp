// Gadget colours, shapes and the seven styles gadgets are drawn in.
#include "player/ui/styles.h"

#include <cstring>

#include "player/core/screen.h"
#include "player/ui/draw.h"

int gadget_fill_colour(const GADGET* g) {
  return ui_colours[gadget_selected(g) ? UI_LIGHT : UI_GREY];
}

// Disabled is tested before selected, so a gadget that is both gets dark text, though its fill is
// still the light one.
int gadget_text_colour(const GADGET* g) {
  if (g->disabled) return ui_colours[UI_DARK];
  return ui_colours[gadget_selected(g) ? UI_RED : UI_BLACK];
}

// W and H are pixel counts, so callers pass a gadget's w + 1 and h + 1.
void rounded_frame(int x, int y, int W, int H, int colour) {
  uint8_t* s = display_form.p;
  hline(s, x + 2, y, W - 4, colour);
  hline(s, x + 2, y + H - 1, W - 4, colour);
  vline(s, x, y + 2, H - 4, colour);
  vline(s, x + W - 1, y + 2, H - 4, colour);
  put_dot(s, x + 1, y + 1, colour);
  put_dot(s, x + 1, y + H - 2, colour);
  put_dot(s, x + W - 2, y + 1, colour);
  put_dot(s, x + W - 2, y + H - 2, colour);
}

// A gadget covers x to x + w inclusive, so w = 20 means 21 pixels and a fill of 19, leaving a
// one-pixel border for the frame.
void inset_fill(const GADGET* g, int colour) {
  fill_box(display_form.p, g->x + 1, g->y + 1, g->w + 1 - 2, g->h + 1 - 2, colour);
}

void cut_corner_frame(const GADGET* g, int colour) {
  uint8_t* s = display_form.p;
  const int W = g->w + 1, H = g->h + 1;
  hline(s, g->x + 1, g->y, W - 2, colour);
  hline(s, g->x + 1, g->y + H - 1, W - 2, colour);
  vline(s, g->x, g->y + 1, H - 2, colour);
  vline(s, g->x + W - 1, g->y + 1, H - 2, colour);
}

// Follows the inside of rounded_frame: the first and last rows are a pixel shorter at each end,
// where the frame has its corner dots.
void rounded_fill(const GADGET* g, int colour) {
  uint8_t* s = display_form.p;
  const int W = g->w + 1, H = g->h + 1;
  hline(s, g->x + 2, g->y + 1, W - 4, colour);
  fill_box(s, g->x + 1, g->y + 2, W - 2, H - 4, colour);
  hline(s, g->x + 2, g->y + H - 2, W - 4, colour);
}

void centred_label(const GADGET* g, int colour) {
  if (!g->text) return;
  char* text = static_cast<char*>(g->text);
  const int length = int(std::strlen(text));
  // Characters are 6 pixels wide. With w = 59 and four letters, the text starts at x + 30 - 12 + 1
  // = x + 19. A label wider than the gadget starts left of it.
  draw_text(text, g->x + (g->w + 1) / 2 - (6 * length) / 2 + 1, g->y + (g->h + 1) / 2 - 3, colour,
            stencil_bits, 0);
}

void draw_icon(const GADGET* g, const ICON* icon, int colour) {
  if (!icon || !icon->bits) return;
  // Rows of bits are padded to whole bytes: a width of 8 takes one byte, 9 takes two.
  stencil_bits(icon->w, icon->h, 0, 0, icon->bits, (icon->w + 7) / 8,
               g->x + (g->w + 1) / 2 - icon->cx, g->y + (g->h + 1) / 2 - icon->cy, display_form.p,
               display_form.bpr, colour, 0);
}

void draw_label(GADGET* g) { centred_label(g, gadget_text_colour(g)); }

void draw_small_button(GADGET* g) {
  inset_fill(g, gadget_fill_colour(g));
  cut_corner_frame(g, ui_colours[UI_DARK]);
  centred_label(g, gadget_text_colour(g));
}

void draw_big_button(GADGET* g) {
  rounded_fill(g, gadget_fill_colour(g));
  rounded_frame(g->x, g->y, g->w + 1, g->h + 1, ui_colours[UI_DARK]);
  centred_label(g, gadget_text_colour(g));
}

// Here text points to an ICON, not a string, so centred_label must not be used on this gadget.
void draw_image_button(GADGET* g) {
  cut_corner_frame(g, ui_colours[UI_DARK]);
  inset_fill(g, gadget_fill_colour(g));
  draw_icon(g, static_cast<const ICON*>(g->text), gadget_text_colour(g));
}

void draw_image(GADGET* g) {
  draw_icon(g, static_cast<const ICON*>(g->text), gadget_text_colour(g));
}

// The colours are fixed, so selecting or disabling the gadget doesn't change its look.
void draw_title_bar(GADGET* g) {
  fill_box(display_form.p, g->x, g->y, g->w + 1, g->h + 1, ui_colours[UI_DARK]);
  centred_label(g, ui_colours[UI_GREY]);
}

void draw_window(GADGET* g) {
  frame_box(ui_colours[UI_DARK], g->x, g->y, g->x + g->w + 1, g->y + g->h + 1);
  fill_box(display_form.p, g->x + 1, g->y + 1, g->w - 1, g->h - 1, ui_colours[UI_GREY]);
}
