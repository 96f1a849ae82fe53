// The scrolling name list: the knob's arithmetic, the steps, and (below)
// the list and scroll bar gadgets.
#include "player/ui/list.h"

#include <algorithm>

LIST_STATE list_state = {nullptr, nullptr};

void list_reset() { list_state = LIST_STATE{nullptr, nullptr}; }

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

int knob_height(int count, int visible, int bar_h) {
  if (count <= 0) return 0;
  if (count < visible) return bar_h - 2;
  return std::max(8, scale(bar_h - 2, visible, count));
}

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
