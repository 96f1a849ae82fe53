// The scrolling name list: the knob's arithmetic, the steps, and (below)
// the list and scroll bar gadgets.
#include "player/ui/list.h"

#include <algorithm>
#include <cstring>

#include "player/core/input.h"
#include "player/core/screen.h"
#include "player/ui/cursor.h"
#include "player/ui/draw.h"
#include "player/ui/gadget.h"
#include "player/ui/styles.h"

// Keeps a scrolling list of names in step with its scroll bar. scroll_list_init comes first: it
// stores the names, gadgets and redraw function and makes the list the current one in list_state.
// Arrow, page and wheel actions then move `top` through the step functions, and redraw_scrolling
// calls the stored function. scroll_list_redraw fits that role, drawing the names and deriving
// knob_y from `top`.
LIST_STATE list_state = {nullptr, nullptr};

void list_reset() { list_state = LIST_STATE{nullptr, nullptr}; }

// The factors are unsigned before the multiplication, so a product too large for 32 bits wraps
// instead of being undefined.
int scale(int a, int b, int c) {
  if (c == 0) return 0;
  return int(uint32_t(uint32_t(a) * uint32_t(b)) / uint32_t(c));
}

int chain_length(const NAME_NODE* names) {
  int n = 0;
  for (; names; names = names->next) n++;
  return n;
}

int list_lines_for_height(int h) { return (h - 2) / 8; }

// The knob takes the share of the bar that the visible lines take of the entries. For a bar of 54
// and 10 lines, 40 entries give 52 * 10 / 40 = 13; 100 entries give 5, raised to 8.
int knob_height(int count, int visible, int bar_h) {
  if (count <= 0) return 0;
  if (count < visible) return bar_h - 2;
  return std::max(8, scale(bar_h - 2, visible, count));
}

// Needs knob_h set. Adding range / 2 rounds to the nearest row: with 40 entries, 10 visible, a bar
// of 54 and a knob of 13, track is 39 and range 30, so top 10 gives (390 + 15) / 30 + 1 = 14.
int knob_position(const SCROLL_LIST* l, int bar_h) {
  long long range = (long long)l->count - l->visible;
  if (range <= 0) return 1;
  long long track = bar_h - l->knob_h - 2;
  if (l->top > range) return int(track + 1);
  return int((l->top * track + range / 2) / range + 1);
}

void scroll_list_setup(SCROLL_LIST* l, NAME_NODE* names, int visible, int bar_h) {
  l->names = names;
  l->count = chain_length(names);
  l->visible = visible;
  // The old top is kept where it still fits, so it must hold a value before the first call. The
  // knob's height is set before its position, which depends on it.
  l->top = std::min(l->top, std::max(0, l->count - visible));
  if (l->top < 0) l->top = 0;
  l->knob_h = knob_height(l->count, visible, bar_h);
  l->knob_y = knob_position(l, bar_h);
}

void clamp_top(SCROLL_LIST* l) {
  l->top = std::min(l->top, l->count - l->visible);
  if (l->top < 0) l->top = 0;
}

void step_line_up(SCROLL_LIST* l) {
  if (l->top > 0) l->top--;
}

void step_line_down(SCROLL_LIST* l) {
  l->top++;
  clamp_top(l);
}

void step_page_up(SCROLL_LIST* l) { l->top = std::max(0, l->top - l->visible); }

void step_page_down(SCROLL_LIST* l) {
  l->top += l->visible;
  clamp_top(l);
}

void step_lines(SCROLL_LIST* l, int n) {
  // More steps than entries end where count steps end.
  const int steps = std::min(n < 0 ? -n : n, std::max(l->count, 0) + 1);
  for (int i = 0; i < steps; i++) {
    if (n > 0) step_line_down(l);
    else step_line_up(l);
  }
}

// dy counts from the start of the drag, where the top was t0. With 40 entries and a free track of
// 39, 13 rows move the top by (520 + 19) / 39 = 13. A knob without free track leaves the top alone
// and avoids dividing by zero.
int drag_top(const SCROLL_LIST* l, int bar_h, int t0, int dy) {
  long long h2 = bar_h - l->knob_h - 2;
  if (h2 <= 0) return t0;
  long long t = t0 + ((long long)l->count * dy + h2 / 2) / h2;
  long long last = std::max(0, l->count - l->visible);
  return int(std::clamp(t, 0LL, last));
}

NAME_NODE* list_entry(const SCROLL_LIST* l, int n) {
  if (n < 0) return nullptr;
  NAME_NODE* e = l->names;
  while (e && n-- > 0) e = e->next;
  return e;
}

// ---- The list, scroll bar and arrow gadgets ----

namespace {

const uint8_t up_arrow_bits[] = {0x08, 0x00, 0x1C, 0x00, 0x3E, 0x00, 0x7F, 0x00, 0xFF, 0x80};
const uint8_t down_arrow_bits[] = {0xFF, 0x80, 0x7F, 0x00, 0x3E, 0x00, 0x1C, 0x00, 0x08, 0x00};

// Valid for the list, the bar and the page key's gadget. An arrow's `text` holds its icon instead,
// which is why the arrow actions find their list through list_state.
SCROLL_LIST* list_of(const GADGET* g) { return static_cast<SCROLL_LIST*>(g->text); }

void redraw_scrolling() {
  SCROLL_LIST* l = list_state.scrolling;
  if (l && list_state.redraw) list_state.redraw(l->bar, l->list);
}

void line_up() {
  if (!list_state.scrolling) return;
  step_line_up(list_state.scrolling);
  redraw_scrolling();
}

void line_down() {
  if (!list_state.scrolling) return;
  step_line_down(list_state.scrolling);
  redraw_scrolling();
}

void page_up() {
  if (!list_state.scrolling) return;
  step_page_up(list_state.scrolling);
  redraw_scrolling();
}

void page_down() {
  if (!list_state.scrolling) return;
  step_page_down(list_state.scrolling);
  redraw_scrolling();
}

}  // namespace

const ICON list_up_arrow = {0, up_arrow_bits, 9, 5, 4, 2};
const ICON list_down_arrow = {0, down_arrow_bits, 9, 5, 4, 2};

void scroll_list_init(SCROLL_LIST* l, NAME_NODE* names, GADGET* bar, GADGET* list_gadget, int visible,
                      LIST_REDRAW redraw) {
  list_state.scrolling = l;
  list_state.redraw = redraw;
  l->bar = bar;
  l->list = list_gadget;
  scroll_list_setup(l, names, visible, bar->h);
}

int list_lines(const GADGET* list_gadget) { return list_lines_for_height(list_gadget->h); }

void draw_list_contents(GADGET* g) {
  SCROLL_LIST* l = list_of(g);
  fill_box(display_form.p, g->x + 1, g->y + 1, g->w - 1, g->h - 1, ui_colours[UI_GREY]);
  const int cpl = g->w / 6;
  if (cpl <= 0) return;
  const int tx = g->x + (g->w - 6 * cpl) / 2 + 1;
  int ty = g->y + 2;
  NAME_NODE* e = list_entry(l, l->top);
  const int lines = std::min(l->visible, l->count);
  // Each name cut to the line; the font shows it in capitals, so the copy
  // is what is changed, never the name the list loads.
  char line[64];
  // strncpy writes no terminator when the name fills the cut, so one is stored after each copy;
  // the cut leaves room for it in `line`.
  const int cut = std::min(cpl, int(sizeof line) - 1);
  for (int i = 0; i < lines && e; i++, e = e->next, ty += 8) {
    std::strncpy(line, e->name, size_t(cut));
    line[cut] = 0;
    draw_text(line, tx, ty, ui_colours[UI_BLACK], stencil_bits, 0);
  }
}

void draw_list(GADGET* g) {
  frame_box(ui_colours[UI_DARK], g->x, g->y, g->x + g->w + 1, g->y + g->h + 1);
  draw_list_contents(g);
}

void draw_scroll_bar(GADGET* g) {
  SCROLL_LIST* l = list_of(g);
  fill_box(display_form.p, g->x, g->y, g->w + 1, g->h + 1, ui_colours[UI_DARK]);
  if (l->count > 0)
    fill_box(display_form.p, g->x + 1, g->y + l->knob_y, g->w - 1, l->knob_h + 1, ui_colours[UI_BLACK]);
}

// knob_y is renewed before the bar is drawn, because draw_scroll_bar takes it as it stands. The
// knob's height is not worked out again here; a changed count needs scroll_list_setup.
void scroll_list_redraw(GADGET* bar, GADGET* list_gadget) {
  SCROLL_LIST* l = list_of(bar);
  list_state.scrolling = l;
  clamp_top(l);
  draw_list_contents(list_gadget);
  l->knob_y = knob_position(l, bar->h);
  draw_gadget(bar);
}

NAME_NODE* pick_entry(GADGET* list_gadget) {
  SCROLL_LIST* l = list_of(list_gadget);
  // The row is fixed here, before the wait for the button's release, so later movement does not
  // change the pick. With the gadget at y 115, mouse_y 134 gives 17 / 8 = row 2.
  int row = (mouse_y - list_gadget->y - 2) / 8;
  // Only the lines the list shows can be picked: the frame's bottom row
  // lies below the last of them.
  if (row < 0 || row >= l->visible) return nullptr;
  int n = l->top + row;
  if (n >= l->count) return nullptr;
  const int x = list_gadget->x + 1, y = list_gadget->y + 2 + 8 * row, w = list_gadget->w - 2;
  // This value turns black into grey and grey into black, so the second xor_box undoes the first.
  const int swap = ui_colours[UI_BLACK] ^ ui_colours[UI_GREY];
  xor_box(display_form.p, x, y, w, 7, swap);
  wait_left_up();
  xor_box(display_form.p, x, y, w, 7, swap);
  return list_entry(l, n);
}

namespace {

// A click repeats the step while the button is held; a key makes one step
// and returns at once, also when the left button happens to be down
// already, so that the next key is the dialog's and not swallowed by a
// wait for a button that was not pressed for this step.
void step_while_held(void (*step)()) {
  if (new_press(1)) repeat_while_held(step);
  else step();
}

}  // namespace

void list_line_up_action(GADGET* arrow) {
  draw_pressed(arrow);
  step_while_held(line_up);
  draw_gadget(arrow);
}

void list_line_down_action(GADGET* arrow) {
  draw_pressed(arrow);
  step_while_held(line_down);
  draw_gadget(arrow);
}

namespace {

bool started_by_key(uint16_t key) { return key_hit && key_code == key; }

}  // namespace

void list_page_down_action(GADGET* key_gadget) {
  // Invisible: only its key works it, a click on its pixel does nothing.
  SCROLL_LIST* l = list_of(key_gadget);
  // A gadget record has one key, and the bar's is 0x4900, so this gadget carries 0x5100 for paging
  // down.
  if (!started_by_key(0x5100) || l->count <= 0 || l->count <= l->visible) return;
  list_state.scrolling = l;
  page_down();
}

void list_wheel_action(SCROLL_LIST* l, int notches) {
  if (notches == 0 || l->count <= 0) return;
  const int top = l->top;
  step_lines(l, notches);
  // At either end the top stays put and nothing is redrawn.
  if (l->top == top) return;
  list_state.scrolling = l;
  redraw_scrolling();
}

void scroll_bar_action(GADGET* bar) {
  SCROLL_LIST* l = list_of(bar);
  if (l->count <= 0 || l->count <= l->visible) return;
  list_state.scrolling = l;
  if (started_by_key(0x4900)) {
    page_up();
    return;
  }
  if (started_by_key(0x5100)) {
    page_down();
    return;
  }
  const int kt = bar->y + l->knob_y;
  // The knob covers knob_h + 1 rows, so row kt + knob_h still belongs to it and starts a drag, not
  // a page step.
  if (kt + l->knob_h < mouse_y) {
    step_while_held(page_down);
  } else if (mouse_y < kt) {
    step_while_held(page_up);
  } else {
    const int y0 = mouse_y, t0 = l->top;
    int last = l->top;
    while (mouse_buttons & 1) {
      if (input_changed) {
        // Measuring from the starting row and top keeps rounding errors from adding up over the
        // drag.
        int t = drag_top(l, bar->h, t0, mouse_y - y0);
        if (t != last) {
          last = t;
          l->top = t;
          redraw_scrolling();
        }
      }
      wait_input();
    }
  }
}
