// The control panel's gadgets as a table, bottom up: the window at the
// bottom of the screen and, in list order, the first-frame arrow, the
// last-frame arrow, the play button, the frame slider, the SPEED label and
// the SPEED slider.
#include "player/core/panel.h"

#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/ui/styles.h"

namespace {

constexpr uint8_t first_bits[7] = {0x10, 0x38, 0x7C, 0x92, 0x10, 0x10, 0x10};
constexpr uint8_t last_bits[7] = {0x10, 0x10, 0x10, 0x92, 0x7C, 0x38, 0x10};
constexpr uint8_t play_bits[14] = {0x84, 0x00, 0x42, 0x00, 0x63, 0x00, 0x73,
                                   0x80, 0x63, 0x00, 0x42, 0x00, 0x84, 0x00};
ICON first_icon = {0, first_bits, 8, 7, 4, 3};
ICON last_icon = {0, last_bits, 7, 7, 3, 3};
ICON play_icon = {0, play_bits, 9, 7, 5, 3};

char speed_label[] = "SPEED";

void first_action(GADGET*) { first_frame(); }
void last_action(GADGET*) { last_frame(); }
void play_action(GADGET*) { play_continuous(); }

// The frame slider's range follows the open animation.
void draw_frame_slider(GADGET* g) {
  if (!picture_loaded) frame_slider.max = frame_slider_max;
  draw_slider(g);
}

GADGET speed_label_gadget = {&speed_slider_gadget, nullptr, 166, 186, 35, 10, speed_label,
                             draw_label, nullptr, nullptr, 0, 0, nullptr, 0};
GADGET play_gadget = {&frame_slider_gadget, nullptr, 129, 187, 10, 8, &play_icon, draw_image,
                      play_action, nullptr, 0, 0, nullptr, 0};
GADGET last_gadget = {&play_gadget, nullptr, 140, 187, 8, 8, &last_icon, draw_image,
                      last_action, nullptr, 0, 0x5000, nullptr, 0};
GADGET first_gadget = {&last_gadget, nullptr, 2, 187, 8, 8, &first_icon, draw_image,
                       first_action, nullptr, 0, 0x4800, nullptr, 0};

}  // namespace

// The frame number and the slider's range are 32 bits: an animation may
// hold up to 65535 frames.
int32_t frame_slider_value = 0;
int32_t frame_slider_max = 0;
SLIDER frame_slider = {0, 0, nullptr, 1, nullptr, &frame_slider_value};
SLIDER speed_slider = {0, 120, &fli_header.speed, 0, nullptr, nullptr};
int32_t& speed_slider_min = speed_slider.min;
int32_t& speed_slider_max = speed_slider.max;

GADGET speed_slider_gadget = {nullptr, nullptr, 201, 186, 115, 10, &speed_slider, draw_slider,
                              work_slider, nullptr, 0, 0, nullptr, 0};
GADGET frame_slider_gadget = {&speed_label_gadget, nullptr, 11, 186, 115, 10, &frame_slider,
                              draw_frame_slider, frame_slider_moved, nullptr, 0, 0, nullptr, 0};
GADGET control_panel = {nullptr, &first_gadget, 0, 183, 319, 16, nullptr, draw_window, nullptr,
                        nullptr, 0, 0, nullptr, 0};

void panel_reset_state() {
  frame_slider_value = 0;
  frame_slider_max = 0;
  frame_slider.min = 0;
  frame_slider.max = 0;
  speed_slider.min = 0;
  speed_slider.max = 120;
}
