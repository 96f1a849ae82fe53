// The gadget record's behaviour: drawing trees, showing and hiding a
// dialog, the dialog loop and its click and key dispatch, radio groups.
#include "player/ui/gadget.h"

#include <cstdlib>

#include "lib/misc.h"
#include "player/core/input.h"
#include "player/core/screen.h"
#include "player/ui/cursor.h"
#include "player/ui/draw.h"
#include "player/ui/menu.h"

namespace {

// Draws trees of gadgets and routes presses and keys to their actions. show_dialog saves the
// screen below and draws the tree, run_dialog loops until dialog_done is set or a press misses the
// tree, and hide_dialog puts the pixels back. There is one saved area, so showing another dialog
// first restores what the previous one covered.
struct GADGET_STATE {
  GADGET* current_dialog = nullptr;
  int dialog_done = 0;
  uint8_t dialog_result = 0;
  // What lies under the dialog now shown.
  uint8_t* save = nullptr;
  int save_x = 0, save_y = 0, save_w = 0, save_h = 0;
};

GADGET_STATE gadget_state;

GADGET* find_key(GADGET* g, uint16_t match) {
  if (!g) return nullptr;
  if (GADGET* f = find_key(g->next, match)) return f;
  if (GADGET* f = find_key(g->children, match)) return f;
  return g->key == match ? g : nullptr;
}

// Redraws every gadget of the tree that shows `data` as selected; with
// `unselect` in its unselected look.
void redraw_selected(GADGET* g, int16_t* data, bool unselect) {
  for (; g; g = g->next) {
    if (g->data == data && g->value == *data) {
      if (unselect) {
        const int16_t v = g->value;
        // Any value other than *data makes the gadget look unselected while it is drawn: 3 becomes
        // 0, and 0 becomes 1. The real value is put back right after.
        g->value = int16_t(!v);
        draw_gadget(g);
        g->value = v;
      } else {
        draw_gadget(g);
      }
    }
    redraw_selected(g->children, data, unselect);
  }
}

}  // namespace

// These names refer to fields of gadget_state, so resetting that record resets them as well.
GADGET*& current_dialog = gadget_state.current_dialog;
int& dialog_done = gadget_state.dialog_done;
uint8_t& dialog_result = gadget_state.dialog_result;

int gadget_selected(const GADGET* g) { return g->data && *g->data == g->value; }

void draw_gadget(GADGET* g) {
  if (g && g->draw) g->draw(g);
}

// Pointing data at the gadget's own value makes gadget_selected true for this one drawing.
void draw_pressed(GADGET* g) {
  int16_t* data = g->data;
  g->data = &g->value;
  draw_gadget(g);
  g->data = data;
}

void draw_gadget_tree(GADGET* g) {
  for (; g; g = g->next) {
    draw_gadget(g);
    draw_gadget_tree(g->children);
  }
}

void show_dialog(GADGET* g) {
  GADGET_STATE& s = gadget_state;
  // The old dialog has to go first, or its pixels would be saved as background and its buffer
  // lost.
  if (s.save) put_back(s.save, s.save_x, s.save_y, s.save_w, s.save_h);
  s.save_x = g->x;
  s.save_y = g->y;
  s.save_w = g->w + 1;
  s.save_h = g->h + 1;
  s.save = save_under(s.save_x, s.save_y, s.save_w, s.save_h);
  // Without a saved copy the dialog could not be removed again, so nothing is drawn.
  if (!s.save) return;
  find_ui_colours();
  draw_gadget(g);
  draw_gadget_tree(g->children);
}

void hide_dialog(GADGET*) {
  GADGET_STATE& s = gadget_state;
  put_back(s.save, s.save_x, s.save_y, s.save_w, s.save_h);
  // put_back has freed the buffer; with null here, a second call does nothing.
  s.save = nullptr;
}

int in_gadget(const GADGET* g) {
  return g->x <= mouse_x && mouse_x <= g->x + g->w && g->y <= mouse_y && mouse_y <= g->y + g->h;
}

int in_gadget_tree(const GADGET* g) {
  for (; g; g = g->next) {
    if (in_gadget(g) || in_gadget_tree(g->children)) return 1;
  }
  return 0;
}

int dispatch_click(GADGET* g) {
  if (!g) return 0;
  if (dispatch_click(g->next)) return 1;
  if (dispatch_click(g->children)) return 1;
  if (!in_gadget(g)) return 0;
  if (new_press(1)) {
    // A disabled gadget still counts as hit, so the press does not end the dialog as one outside
    // would.
    if (!g->disabled && g->action) g->action(g);
  } else if (new_press(2)) {
    if (g->rclick) g->rclick(g);
  }
  return 1;
}

int dispatch_key(GADGET* g) {
  if (!key_hit) return 0;
  int c = key_code & 0xFF;
  if (c == ' ') {
    dialog_done = 1;
    return 1;
  }
  c = lower_case(c);
  // Keys without an ASCII code are matched by the whole key word, letters by their lower-case
  // form.
  const uint16_t match = c ? uint16_t(c) : key_code;
  // Key 0 is "no shortcut": the word 0000h (Ctrl+Break) matches nothing.
  GADGET* found = match ? find_key(g, match) : nullptr;
  if (!found) return 0;
  if (found->action) found->action(found);
  return 1;
}

// The previous flag and root are put back at the end, so an action may run a dialog of its own.
// dialog_result is not: it keeps the value of the dialog that ended last.
int run_dialog(GADGET* root, void (*idle)(), GADGET* start) {
  const int old_done = dialog_done;
  GADGET* const old_dialog = current_dialog;
  dialog_result = 1;
  dialog_done = 0;
  current_dialog = root;
  interface_on();
  if (start && start->action) start->action(start);
  // Without an idle routine nothing would ever change: wait for the user.
  if (!idle) idle = wait_click_or_key;
  while (!dialog_done) {
    idle();
    if (new_press(1) || new_press(2)) {
      if (!dispatch_click(root)) {
        dialog_result = 0;
        break;
      }
    } else {
      dispatch_key(root);
    }
  }
  interface_off();
  current_dialog = old_dialog;
  dialog_done = old_done;
  return dialog_result;
}

void end_dialog() { dialog_done = 1; }

void radio_select(GADGET* g) {
  int16_t* data = g->data;
  if (!data) return;
  if (!current_dialog) {  // no tree to walk: only g changes
    *data = g->value;
    draw_gadget(g);
    return;
  }
  // Has to come before *data changes, because the old selection is found by comparing with *data.
  redraw_selected(current_dialog, data, true);
  *data = g->value;
  redraw_selected(current_dialog, data, false);
}

void gadget_reset_state() {
  std::free(gadget_state.save);
  gadget_state = GADGET_STATE{};
}
