// The number slider: a track with an arrow box at each end and a knob that
// shows the value.
#pragma once

#include <cstdint>

#include "player/ui/gadget.h"

struct SLIDER {
  int32_t min, max;        // 32 bits, so a range may pass 32767
  int16_t* value;          // the controlled variable, or null when it is
  int16_t offset;          // added to the value for display only
  void (*on_change)();     // after each step or drag change; null: none
  int32_t* wide_value;     // ... this one of 32 bits
};

// The slider's value, whichever width its variable has.
int32_t slider_value(const SLIDER* s);

// Where the knob goes for the slider's value now.
struct SLIDER_KNOB {
  int x, y, w, h;          // as a gadget: covers x..x + w, y..y + h
  char text[16];           // the number shown
};

extern int& slider_past_max;  // a step up was asked at max
extern int& slider_past_min;  // a step down was asked at min
extern const ICON slider_left_arrow, slider_right_arrow;

// a x b / c with an unsigned 32-bit product.
uint32_t scale(uint32_t a, uint32_t b, uint32_t c);
SLIDER_KNOB slider_layout(const GADGET* g);
void draw_slider(GADGET* g);
void work_slider(GADGET* g);
// One step of the slider's value, knob redrawn; at the end of the range the
// value stays and the matching past flag is set.
void slider_step_down(GADGET* g);
void slider_step_up(GADGET* g);

void slider_reset_state();
