// Gadgets: the small rectangles dialogs are made of, the dialog loop that
// routes clicks and keys to them, and radio groups.
#pragma once

#include <cstdint>

struct GADGET;
typedef void (*GADGET_FN)(GADGET* g);

// One gadget of a dialog tree. Coordinates are absolute screen pixels; the
// gadget covers columns x to x + w and rows y to y + h.
struct GADGET {
  GADGET* next;      // next sibling
  GADGET* children;  // first child
  int16_t x, y;
  int16_t w, h;
  void* text;        // label (a writable char array), or the kind's own record
  GADGET_FN draw;    // null: invisible
  GADGET_FN action;  // left click or shortcut key; null: none
  int16_t* data;     // variable a radio or toggle gadget shows; null: none
  int16_t value;     // the value of *data that selects this gadget
  uint16_t key;      // lower-case ASCII, or scan code x 256 for keys without one; 0: none
  GADGET_FN rclick;  // right click; null: none
  uint8_t disabled;  // left clicks swallowed, text in the dark colour
};

// An image for image buttons: a 1-bit bitmap of w x h pixels, rows of
// (w + 7) / 8 bytes, whose pixel (cx, cy) is placed on the gadget's centre.
struct ICON {
  int16_t unused;
  const uint8_t* bits;
  int16_t w, h;
  int16_t cx, cy;
};

extern GADGET*& current_dialog;  // root of the dialog now shown, or null
extern int& dialog_done;
extern uint8_t& dialog_result;

// Selected: data is set and *data == value.
int gadget_selected(const GADGET* g);
void draw_gadget(GADGET* g);
void draw_pressed(GADGET* g);
void draw_gadget_tree(GADGET* g);
void show_dialog(GADGET* g);
void hide_dialog(GADGET* g);
int run_dialog(GADGET* root, void (*idle)(), GADGET* start);
void end_dialog();
void radio_select(GADGET* g);
int in_gadget(const GADGET* g);

// The dispatch the dialog loop uses, for callers that run their own loop
// (the player's main loop and the control panel). A new press of either
// button offered to the tree of g: later siblings first, then children,
// then g itself. 1 when a gadget took it.
int dispatch_click(GADGET* g);
// The key in key_code offered to the tree in the same order (a space ends
// the dialog). 1 when a gadget took it.
int dispatch_key(GADGET* g);
// 1 when the pointer is inside g, one of its children or its later siblings.
int in_gadget_tree(const GADGET* g);

// Puts the dialog state back to its start, giving back any saved screen
// area without writing it (tests run many scenes in one process).
void gadget_reset_state();
