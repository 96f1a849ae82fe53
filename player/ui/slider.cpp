// The number slider.
#include "player/ui/slider.h"

int slider_past_max = 0;
int slider_past_min = 0;
const ICON slider_left_arrow = {0, nullptr, 8, 7, 4, 3};
const ICON slider_right_arrow = {0, nullptr, 8, 7, 4, 3};

SLIDER_KNOB slider_layout(const GADGET*) { return SLIDER_KNOB{}; }
void draw_slider(GADGET*) {}
void work_slider(GADGET*) {}
void slider_step_down(GADGET*) {}
void slider_step_up(GADGET*) {}
void slider_reset_state() {}
