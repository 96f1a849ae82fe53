// The menu bar and its pull-down panels; interface_on and interface_off.
#include "player/ui/menu.h"

#include "player/ui/gadget.h"

MENU_NODE* menu_root = nullptr;
int interface_depth = 0;
int8_t chosen_menu = -1, chosen_item = -1;

void interface_on() {
  if (interface_depth == 0 && current_dialog) show_dialog(current_dialog);
  interface_depth++;
}

void interface_off() {
  if (--interface_depth == 0 && current_dialog) hide_dialog(current_dialog);
}

int menu_bar_interact() { return 0; }
int menu_by_key(MENU_NODE*) { return 0; }
int in_menu_bar() { return 0; }
void draw_bar_node(int, int, MENU_NODE*) {}
void draw_panel_node(int, int, MENU_NODE*) {}
void draw_label_node(int, int, MENU_NODE*) {}
void menu_reset_state() {}
