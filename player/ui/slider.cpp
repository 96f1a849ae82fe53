// The number slider: a framed track with an arrow box at each end and a
// black knob that shows the value, worked by the arrows (held: repeated)
// or by dragging.
#include "player/ui/slider.h"

#include <cstdio>
#include <cstring>

#include "player/core/input.h"
#include "player/core/screen.h"
#include "player/ui/cursor.h"
#include "player/ui/draw.h"
#include "player/ui/styles.h"

namespace {

constexpr uint8_t left_bits[7] = {0x10, 0x20, 0x60, 0xFF, 0x60, 0x20, 0x10};
constexpr uint8_t right_bits[7] = {0x08, 0x04, 0x06, 0xFF, 0x06, 0x04, 0x08};

struct SLIDER_STATE {
  GADGET* worked = nullptr;  // the slider the held arrow steps
  int past_max = 0;
  int past_min = 0;
};

SLIDER_STATE slider_state;

SLIDER* slider_of(const GADGET* g) { return static_cast<SLIDER*>(g->text); }

// The range as the layout sees it: never fewer than one step.
int32_t steps_of(const SLIDER* s) {
  const int32_t n = int32_t(s->max) - int32_t(s->min) + 1;
  return n < 1 ? 1 : n;
}

void draw_knob(const GADGET* g, bool erase) {
  SLIDER_KNOB k = slider_layout(g);
  fill_box(display_form.p, k.x, k.y, k.w + 1, k.h + 1, ui_colours[erase ? UI_GREY : UI_BLACK]);
  if (erase) return;
  GADGET label{};
  label.x = int16_t(k.x);
  label.y = int16_t(k.y);
  label.w = int16_t(k.w);
  label.h = int16_t(k.h);
  label.text = k.text;
  centred_label(&label, ui_colours[UI_GREY]);
}

// The arrow box at the left (x0 = x) or the right (x0 = x + w - 11) end.
void draw_arrow_box(const GADGET* g, int x0, const ICON* icon, int colour) {
  GADGET box{};
  box.x = int16_t(x0);
  box.y = g->y;
  box.w = 11;
  box.h = g->h;
  frame_box(ui_colours[UI_DARK], box.x, box.y, box.x + box.w + 1, box.y + box.h + 1);
  fill_box(display_form.p, box.x + 1, box.y + 1, box.w - 1, box.h - 1, ui_colours[UI_GREY]);
  draw_icon(&box, icon, colour);
}

void step_worked_down() { slider_step_down(slider_state.worked); }
void step_worked_up() { slider_step_up(slider_state.worked); }

void store(SLIDER* s, int32_t v) {
  if (s->wide_value)
    *s->wide_value = v;
  else if (s->value)
    *s->value = int16_t(v);
}

void set_value(GADGET* g, int32_t v) {
  SLIDER* s = slider_of(g);
  draw_knob(g, true);
  store(s, v);
  if (s->on_change) s->on_change();
  draw_knob(g, false);
}

// A step asked for at the end of the range: the value stays, the flag
// says so; the change routine runs and the knob is drawn as after a step.
void step_past(GADGET* g, int* flag) {
  SLIDER* s = slider_of(g);
  *flag = 1;
  draw_knob(g, true);
  if (s->on_change) s->on_change();
  draw_knob(g, false);
}

}  // namespace

int& slider_past_max = slider_state.past_max;
int& slider_past_min = slider_state.past_min;
const ICON slider_left_arrow = {0, left_bits, 8, 7, 4, 3};
const ICON slider_right_arrow = {0, right_bits, 8, 7, 4, 3};

uint32_t scale(uint32_t a, uint32_t b, uint32_t c) { return c ? a * b / c : 0; }

int32_t slider_value(const SLIDER* s) {
  return s->wide_value ? *s->wide_value : s->value ? int32_t(*s->value) : 0;
}

SLIDER_KNOB slider_layout(const GADGET* g) {
  const SLIDER* s = slider_of(g);
  SLIDER_KNOB k{};
  const int32_t value = slider_value(s);
  int32_t v = value;
  if (v > s->max) v = s->max;
  if (v < s->min) v = s->min;
  std::snprintf(k.text, sizeof k.text, "%ld", long(value) + long(s->offset));
  const int track = g->w - 26;
  const int32_t a = v - s->min;
  const int32_t steps = steps_of(s);
  int kw = int(scale(uint32_t(track), uint32_t(a + 1), uint32_t(steps)) -
               scale(uint32_t(track), uint32_t(a), uint32_t(steps)));
  const int text_w = 6 * int(std::strlen(k.text));
  if (kw < text_w) kw = text_w;
  // A number wider than the track still starts at the track's left end.
  const int room = track - kw > 0 ? track - kw : 0;
  k.x = g->x + 13 + (steps > 1 ? int(scale(uint32_t(room), uint32_t(a), uint32_t(steps - 1))) : 0);
  k.y = g->y + 2;
  k.w = kw;
  k.h = g->h - 4;
  return k;
}

void draw_slider(GADGET* g) {
  frame_box(ui_colours[UI_DARK], g->x, g->y, g->x + g->w + 1, g->y + g->h + 1);
  fill_box(display_form.p, g->x + 1, g->y + 1, g->w - 1, g->h - 1, ui_colours[UI_GREY]);
  draw_arrow_box(g, g->x, &slider_left_arrow, ui_colours[UI_BLACK]);
  draw_arrow_box(g, g->x + g->w - 11, &slider_right_arrow, ui_colours[UI_BLACK]);
  draw_knob(g, false);
}

void slider_step_down(GADGET* g) {
  if (!g) return;
  SLIDER* s = slider_of(g);
  if (slider_value(s) > s->min) set_value(g, slider_value(s) - 1);
  else step_past(g, &slider_state.past_min);
}

void slider_step_up(GADGET* g) {
  if (!g) return;
  SLIDER* s = slider_of(g);
  if (slider_value(s) < s->max) set_value(g, slider_value(s) + 1);
  else step_past(g, &slider_state.past_max);
}

void work_slider(GADGET* g) {
  if (!mouse_present) return;
  SLIDER* s = slider_of(g);
  const int d = mouse_x - g->x;
  slider_state.worked = g;
  if (d <= 10) {
    draw_arrow_box(g, g->x, &slider_left_arrow, ui_colours[UI_RED]);
    repeat_while_held(step_worked_down);
    draw_arrow_box(g, g->x, &slider_left_arrow, ui_colours[UI_BLACK]);
  } else if (d >= g->w - 11) {
    const int x0 = g->x + g->w - 11;
    draw_arrow_box(g, x0, &slider_right_arrow, ui_colours[UI_RED]);
    repeat_while_held(step_worked_up);
    draw_arrow_box(g, x0, &slider_right_arrow, ui_colours[UI_BLACK]);
  } else {
    const int track = g->w - 26;
    while (mouse_buttons & 1) {
      const int along = mouse_x - g->x - 13;
      int32_t v;
      if (along < 0) v = s->min;
      else if (along >= track) v = s->max;
      else v = s->min + int32_t(scale(uint32_t(along), uint32_t(steps_of(s)), uint32_t(track)));
      if (v != slider_value(s)) set_value(g, v);
      wait_input();
    }
  }
  slider_state.worked = nullptr;
}

void slider_reset_state() { slider_state = SLIDER_STATE{}; }
