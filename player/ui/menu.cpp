// The menu bar and its pull-down panels, worked by hovering and clicking or
// by the first letters of a title and an item; interface_on and
// interface_off, which put the current dialog and the bar on the screen and
// take them off again.
//
// Everything drawn here is drawn over a saved copy of what lay beneath, and
// every way out puts that copy back.
#include "player/ui/menu.h"

#include <cstdlib>

#include "lib/misc.h"
#include "player/core/input.h"
#include "player/core/screen.h"
#include "player/ui/cursor.h"
#include "player/ui/draw.h"
#include "player/ui/gadget.h"

namespace {

// Labels are writable: draw_text turns them into capitals in place.
char player_label[] = "PLAYER";
char file_label[] = "FILE";
char about_label[] = "ABOUT";
char separator_label[] = "------";
char quit_label[] = "QUIT";
char fli_label[] = "Fli Load...";
char gif_label[] = "Gif Load...";
char script_label[] = "Script Load...";

// The tree, built bottom up: items, panels, titles, the bar.
MENU_NODE quit_item = {nullptr, 1, 17, 39, 9, nullptr, quit_label, draw_label_node, 0};
MENU_NODE separator_item = {&quit_item, 1, 9, 39, 9, nullptr, separator_label, draw_label_node, 0};
MENU_NODE about_item = {&separator_item, 1, 1, 39, 9, nullptr, about_label, draw_label_node, 0};
MENU_NODE player_panel = {nullptr, -1, 8, 41, 27, &about_item, nullptr, draw_panel_node, 0};

MENU_NODE script_item = {nullptr, 1, 17, 87, 9, nullptr, script_label, draw_label_node, 0};
MENU_NODE gif_item = {&script_item, 1, 9, 87, 9, nullptr, gif_label, draw_label_node, 0};
MENU_NODE fli_item = {&gif_item, 1, 1, 87, 9, nullptr, fli_label, draw_label_node, 0};
MENU_NODE file_panel = {nullptr, -1, 8, 89, 27, &fli_item, nullptr, draw_panel_node, 0};

MENU_NODE file_title = {nullptr, 87, -1, 42, 8, &file_panel, file_label, draw_label_node, 0};
MENU_NODE player_title = {&file_title, 6, -1, 81, 8, &player_panel, player_label, draw_label_node,
                          0};
MENU_NODE player_bar = {nullptr, 0, 0, 320, 8, &player_title, nullptr, draw_bar_node, 0};

// A node on the screen with what lay under it.
struct SHOWN {
  MENU_NODE* node = nullptr;
  int index = -1;
  int x = 0, y = 0;
  uint8_t* save = nullptr;
};

struct MENU_STATE {
  MENU_NODE* menu_root = &player_bar;
  int interface_depth = 0;
  int8_t chosen_menu = -1, chosen_item = -1;
  SHOWN bar;        // while the interface is on
  SHOWN panel;      // the pull-down shown; index: its title's
  SHOWN highlight;  // the item framed in red
};

MENU_STATE menu_state;

bool hit(const MENU_NODE* n, int x, int y, int extra_h = 0) {
  return x <= mouse_x && mouse_x < x + n->w && y <= mouse_y && mouse_y < y + n->h + extra_h;
}

// Saves what lies under the node at (x, y) and draws it with its direct
// children. Null (and nothing drawn) when the memory cannot be had.
uint8_t* open_node(MENU_NODE* n, int x, int y) {
  uint8_t* save = save_under(x, y, n->w, n->h);
  if (!save) return nullptr;
  if (n->draw) n->draw(x, y, n);
  for (MENU_NODE* c = n->children; c; c = c->next) {
    if (c->draw) c->draw(x + c->x, y + c->y, c);
  }
  return save;
}

void close_shown(SHOWN* s) {
  if (s->save) put_back(s->save, s->x, s->y, s->node->w, s->node->h);
  *s = SHOWN{};
}

bool open_shown(SHOWN* s, MENU_NODE* n, int index, int x, int y) {
  s->save = open_node(n, x, y);
  if (!s->save) return false;
  s->node = n;
  s->index = index;
  s->x = x;
  s->y = y;
  return true;
}

void close_panel() {
  close_shown(&menu_state.highlight);
  close_shown(&menu_state.panel);
}

int first_letter(const MENU_NODE* n) { return n->text ? lower_case(uint8_t(n->text[0])) : -1; }

// The pointer over the open panel's items: moves the red frame and takes a
// click. 1 when an item was chosen, 2 when a disabled one was clicked, -1
// when the highlight could not be drawn: the menu ends. 0: it goes on.
int track_items() {
  MENU_STATE& m = menu_state;
  int i = 0;
  for (MENU_NODE* item = m.panel.node->children; item; item = item->next, i++) {
    const int ix = m.panel.x + item->x, iy = m.panel.y + item->y;
    if (!hit(item, ix, iy)) continue;
    if (m.highlight.node != item) {
      close_shown(&m.highlight);
      uint8_t* save = save_under(ix, iy, item->w, item->h);
      if (!save) return -1;
      m.highlight = SHOWN{item, i, ix, iy, save};
      frame_box(ui_colours[UI_RED], ix, iy, ix + item->w, iy + item->h);
    }
    if (new_press(1)) {
      if (!item->disabled) {
        m.chosen_menu = int8_t(m.panel.index);
        m.chosen_item = int8_t(i);
        wait_left_up();
        return 1;
      }
      wait_left_up();
      return 2;
    }
    return 0;
  }
  return 0;
}

}  // namespace

MENU_NODE*& menu_root = menu_state.menu_root;
int& interface_depth = menu_state.interface_depth;
int8_t& chosen_menu = menu_state.chosen_menu;
int8_t& chosen_item = menu_state.chosen_item;

void draw_bar_node(int x, int y, MENU_NODE* n) {
  fill_box(display_form.p, x, y, n->w, n->h - 1, ui_colours[UI_GREY]);
  hline(display_form.p, x, y + n->h - 1, n->w, ui_colours[UI_DARK]);
}

void draw_panel_node(int x, int y, MENU_NODE* n) {
  uint8_t* s = display_form.p;
  fill_box(s, x + 1, y + 1, n->w - 2, n->h - 2, ui_colours[UI_GREY]);
  const int dark = ui_colours[UI_DARK];
  hline(s, x, y, n->w, dark);
  hline(s, x, y + n->h - 1, n->w, dark);
  vline(s, x, y, n->h, dark);
  vline(s, x + n->w - 1, y, n->h, dark);
}

void draw_label_node(int x, int y, MENU_NODE* n) {
  if (!n->text) return;
  draw_text(n->text, x + 2, y + 1, ui_colours[n->disabled ? UI_DARK : UI_BLACK], stencil_bits, 0);
}

void interface_on() {
  MENU_STATE& m = menu_state;
  if (m.interface_depth == 0) {
    if (current_dialog) show_dialog(current_dialog);
    if (m.menu_root && !m.bar.save) {
      open_shown(&m.bar, m.menu_root, 0, m.menu_root->x, m.menu_root->y);
    }
  }
  m.interface_depth++;
}

void interface_off() {
  MENU_STATE& m = menu_state;
  // The count may go below 0: a command run between an off and an on may
  // take the interface off and put it on again itself, and only the pair
  // around the whole command draws and erases.
  if (--m.interface_depth != 0) return;
  close_shown(&m.bar);
  if (current_dialog) hide_dialog(current_dialog);
  restore_ui_colours();
}

int in_menu_bar() {
  const MENU_NODE* r = menu_state.menu_root;
  return r && hit(r, r->x, r->y);
}

int menu_bar_interact() {
  MENU_STATE& m = menu_state;
  MENU_NODE* root = m.menu_root;
  if (!root) return 0;
  close_panel();
  int result = 0;
  // The event that brought the pointer onto the bar is looked at before
  // waiting for the next one, so a title opens as soon as it is reached.
  bool first = true;
  for (;;) {
    if (!first) {
      wait_input();
      if (key_hit) {
        unget_input();
        break;
      }
    }
    first = false;
    if (hit(root, root->x, root->y)) {
      int i = 0;
      bool failed = false;
      for (MENU_NODE* t = root->children; t; t = t->next, i++) {
        const int tx = root->x + t->x, ty = root->y + t->y;
        if (!hit(t, tx, ty)) continue;
        if (i != m.panel.index && t->children) {
          close_panel();
          MENU_NODE* p = t->children;
          failed = !open_shown(&m.panel, p, i, tx + p->x, ty + p->y);
        }
        break;
      }
      if (failed) break;
      continue;
    }
    if (!m.panel.node || !hit(m.panel.node, m.panel.x, m.panel.y, 8)) {
      unget_input();
      break;
    }
    const int r = track_items();
    if (r == 1) result = 1;
    if (r != 0) break;
  }
  close_panel();
  return result;
}

int menu_by_key(MENU_NODE* root) {
  if (!root) return 0;
  MENU_STATE& m = menu_state;
  const int c = lower_case(key_code & 0xFF);
  int i = 0;
  MENU_NODE* title = root->children;
  for (; title; title = title->next, i++) {
    if (c && first_letter(title) == c) break;
  }
  if (!title || !title->children) return 0;
  m.chosen_menu = int8_t(i);
  MENU_NODE* p = title->children;
  const bool own_colours = !current_dialog;
  if (own_colours) find_ui_colours();
  close_panel();
  if (!open_shown(&m.panel, p, i, title->x + p->x, title->y + p->y)) {
    if (own_colours) restore_ui_colours();
    return 0;
  }
  hide_cursor();
  wait_click_or_key();
  show_cursor();
  int result = -1;
  if (key_hit) {
    const int k = lower_case(key_code & 0xFF);
    m.chosen_item = -1;
    int j = 0;
    for (MENU_NODE* item = p->children; item; item = item->next, j++) {
      if (k && first_letter(item) == k) {
        m.chosen_item = int8_t(j);
        result = 1;
        break;
      }
    }
  }
  close_panel();
  if (own_colours) restore_ui_colours();
  return result;
}

void menu_reset_state() {
  MENU_STATE& m = menu_state;
  std::free(m.bar.save);
  std::free(m.panel.save);
  std::free(m.highlight.save);
  m = MENU_STATE{};
}
