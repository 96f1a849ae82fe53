// Stepping through the open animation: next, previous, first and last
// frame, any frame chosen on the frame slider, and continuous play.
//
// A seek builds its frames in back_form, out of sight, and copies the
// result to the screen once. Going backwards starts again from the first
// frame, since frames are deltas that only run forwards.
#include "lib/fli.h"
#include "lib/vga.h"
#include "player/core/input.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/ui/cursor.h"
#include "player/ui/menu.h"
#include "player/ui/slider.h"

void seek_frame(int from_index, int to_index) {
  if (!anim_open) return;
  if (to_index < 0 || to_index + 1 == frame_number) return;
  if (to_index == from_index + 1) {
    next_frame(&display_form, 1);
    return;
  }
  const int target = to_index + 1;
  copy_form(&display_form, &back_form);
  if (target > frame_number) {
    // A frame that cannot be read ends the seek on the last good one: its
    // reader has said why, once.
    for (int n = target - frame_number; n > 0; n--) {
      if (!next_frame(&back_form, 0)) break;
    }
  } else {
    const int16_t speed = fli_header.speed;
    close_animation();
    if (open_animation(current_name, &back_form, 0, 0)) {
      for (int n = target - 1; n > 0; n--) {
        if (!next_frame(&back_form, 0)) break;
      }
    }
    fli_header.speed = speed;  // re-reading the header reset it
  }
  wait_vblank();
  copy_form(&back_form, &display_form);
  show_palette();
}

void prev_frame() {
  if (!anim_open) return;
  int target = frame_slider_value - 1;
  if (target < 0) target = int(fli_header.frames) - 1;
  interface_off();
  seek_frame(frame_slider_value, target);
  interface_on();
}

void first_frame() {
  if (picture_loaded || !anim_open) return;
  const int16_t speed = fli_header.speed;
  close_animation();
  interface_off();
  open_animation(current_name, &display_form, 1, 0);
  set_frame_number(1);
  fli_header.speed = speed;
  interface_on();
}

void last_frame() {
  if (picture_loaded || !anim_open) return;
  interface_off();
  seek_frame(frame_slider_value, int(fli_header.frames) - 1);
  interface_on();
}

void frame_slider_moved(GADGET* g) {
  if (picture_loaded) return;
  slider_past_max = 0;
  slider_past_min = 0;
  const int from_index = frame_slider_value;
  work_slider(g);
  int target = frame_slider_value;
  if (slider_past_max) target = 0;                                // past the last: the first
  else if (slider_past_min) target = int(fli_header.frames) - 1;  // before the first: the last
  interface_off();
  seek_frame(from_index, target);
  // The knob shows the frame that is on the screen, also when the seek
  // did not go where the knob was dragged.
  set_frame_number(frame_number);
  interface_on();
}

void play_continuous() {
  if (picture_loaded || !anim_open) return;
  interface_off();
  stop_enabled = 1;
  frame_deadline = clock_ticks();
  hide_cursor();
  picture_pausing = 0;
  for (;;) {
    // A frame that cannot be read ends the play: its reader's alert is
    // shown once, and the last good frame stays on the screen.
    if (!next_frame(&display_form, 1)) break;
    frame_deadline += uint32_t(int32_t(fli_header.speed));
    if (!wait_frame(frame_deadline)) break;
    if (int32_t(clock_ticks() - frame_deadline) < 0) frame_deadline = clock_ticks();
  }
  interface_on();
  show_cursor();
}
