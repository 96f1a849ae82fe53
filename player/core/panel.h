// The control panel: the dialog that is current for the whole run, with
// the frame and speed sliders and the stepping buttons.
#pragma once

#include "player/ui/gadget.h"
#include "player/ui/slider.h"

extern GADGET control_panel;  // root: the panel's window
extern GADGET frame_slider_gadget;
extern GADGET speed_slider_gadget;
extern SLIDER frame_slider;
extern SLIDER speed_slider;

// The sliders' values and ranges back to their start.
void panel_reset_state();
