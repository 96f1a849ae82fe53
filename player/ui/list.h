// The scrolling name list with its scroll bar and arrow buttons.
//
// The arithmetic (knob height and place, line and page steps, the drag's
// new top) is kept apart from the drawing as plain functions on the list's
// record, so that it can be checked on its own numbers.
#pragma once

#include <cstdint>

struct GADGET;

// One entry of a list: a chain of nodes, each with its own name string.
struct NAME_NODE {
  NAME_NODE* next;
  char* name;
};

// A list with its scroll bar. Counts and indexes are 32-bit: a host
// directory can hold more entries than a 16-bit count would take.
struct SCROLL_LIST {
  int knob_y;   // knob's top row, relative to the bar's y (at least 1)
  int visible;  // lines the list gadget shows
  int count;    // entries
  int knob_h;   // knob height in pixels (the knob covers knob_h + 1 rows)
  int top;      // first visible entry
  NAME_NODE* names;
  GADGET* bar;
  GADGET* list;
};

typedef void (*LIST_REDRAW)(GADGET* bar, GADGET* list_gadget);

// The list now being scrolled and its redraw function.
struct LIST_STATE {
  SCROLL_LIST* scrolling;
  LIST_REDRAW redraw;
};
extern LIST_STATE list_state;
void list_reset();

// ---- Arithmetic ----
int scale(int a, int b, int c);  // a * b / c with an unsigned 32-bit product
int chain_length(const NAME_NODE* names);
// Lines a list gadget of height h shows.
int list_lines_for_height(int h);
// Knob height for a bar of height bar_h.
int knob_height(int count, int visible, int bar_h);
// Knob's top row for the list's top, count, visible and knob height.
int knob_position(const SCROLL_LIST* l, int bar_h);
// Stores names, count and visible, keeps top within the entries, and sets
// the knob's height and place for a bar of height bar_h.
void scroll_list_setup(SCROLL_LIST* l, NAME_NODE* names, int visible, int bar_h);
// top kept within 0 .. count - visible.
void clamp_top(SCROLL_LIST* l);
void step_line_up(SCROLL_LIST* l);
void step_line_down(SCROLL_LIST* l);
void step_page_up(SCROLL_LIST* l);
void step_page_down(SCROLL_LIST* l);
// n lines down (n > 0) or up (n < 0), each as one click of an arrow, so
// kept within the entries as the arrows keep it.
void step_lines(SCROLL_LIST* l, int n);
// The top a drag of the knob gives: started at top t0, the pointer moved
// dy rows.
int drag_top(const SCROLL_LIST* l, int bar_h, int t0, int dy);
// Entry n of the chain, or null.
NAME_NODE* list_entry(const SCROLL_LIST* l, int n);

// ---- Gadgets ----
void scroll_list_init(SCROLL_LIST* l, NAME_NODE* names, GADGET* bar, GADGET* list_gadget,
                      int visible, LIST_REDRAW redraw);
int list_lines(const GADGET* list_gadget);
void scroll_list_redraw(GADGET* bar, GADGET* list_gadget);
// The entry under the pointer once the left button is up, or null.
NAME_NODE* pick_entry(GADGET* list_gadget);
// Draw styles: `text` of both gadgets points at the SCROLL_LIST.
void draw_list(GADGET* g);
void draw_list_contents(GADGET* g);
void draw_scroll_bar(GADGET* g);
// Actions.
void list_line_up_action(GADGET* arrow);
void list_line_down_action(GADGET* arrow);
void list_page_down_action(GADGET* key_gadget);
void scroll_bar_action(GADGET* bar);
// Turns of the wheel: `notches` lines down (> 0) or up (< 0), the list
// redrawn when its top moved.
void list_wheel_action(SCROLL_LIST* l, int notches);
// The arrows of the scroll buttons: 9 x 5, centre (4, 2).
struct ICON;
extern const ICON list_up_arrow, list_down_arrow;
