// The menu bar and its pull-down panels, and the pair that puts the
// interface (the current dialog and the bar) on the screen and takes it off.
#pragma once

#include <cstdint>

struct MENU_NODE;
typedef void (*MENU_DRAW)(int x, int y, MENU_NODE* node);

// One record for the bar, its titles, the panels and the items. x and y are
// relative to the parent's absolute position (the bar's are absolute).
struct MENU_NODE {
  MENU_NODE* next;
  int16_t x, y;
  int16_t w, h;
  MENU_NODE* children;
  char* text;
  MENU_DRAW draw;
  uint8_t disabled;
};

extern MENU_NODE*& menu_root;  // the bar; null: no menu bar
extern int& interface_depth;
extern int8_t& chosen_menu;
extern int8_t& chosen_item;

void interface_on();
void interface_off();
int menu_bar_interact();
int menu_by_key(MENU_NODE* root);
// The pointer is on the bar (hit test of the root at its own position).
int in_menu_bar();

// Node styles.
void draw_bar_node(int x, int y, MENU_NODE* node);
void draw_panel_node(int x, int y, MENU_NODE* node);
void draw_label_node(int x, int y, MENU_NODE* node);

// Puts the menu state back to its start (tests run many scenes in one
// process).
void menu_reset_state();
