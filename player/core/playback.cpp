// Playing FLI and FLC animations on the screen and timing pictures: schedules,
// loops through the ring frame, speeds, the keys and the right button, the
// Ctrl+letter lock and the pause; and the interactive animation that the
// control panel steps through.
#include "player/core/playback.h"

#include <cstring>

#include "lib/flcread.h"
#include "lib/fliread.h"
#include "lib/jfile.h"
#include "lib/place.h"
#include "lib/vga.h"
#include "player/core/bigscreen.h"
#include "player/core/fades.h"
#include "player/core/gif.h"
#include "player/core/input.h"
#include "player/core/player.h"
#include "player/core/title.h"
#include "player/ui/cursor.h"

namespace {

// The FLC files open: at most the control panel's animation, a show's
// and a fade's frame 1 at once.
enum { FLC_OPEN_MAX = 3 };

struct PLAYBACK_STATE {
  FLC_FILE flc[FLC_OPEN_MAX] = {};
  int16_t speed_override = -1;
  long second_frame_pos = 0;
  uint32_t frame_deadline = 0;
  uint16_t lock_key = 0;
  int ctrl_down = 0;
  int16_t key_char = 0;
  int picture_pausing = 0;
};

PLAYBACK_STATE playback_state;

}  // namespace

int16_t& speed_override = playback_state.speed_override;
long& second_frame_pos = playback_state.second_frame_pos;
uint32_t& frame_deadline = playback_state.frame_deadline;
uint16_t& lock_key = playback_state.lock_key;
int& ctrl_down = playback_state.ctrl_down;
int16_t& key_char = playback_state.key_char;
int& picture_pausing = playback_state.picture_pausing;

void playback_reset_state() {
  for (FLC_FILE& f : playback_state.flc) close_flc(&f);
  playback_state = PLAYBACK_STATE{};
}

namespace {

// ---- Animations of either kind ----
//
// An FLI file is read as it always was, its frames applied to the screen
// form. An FLC file's frames are decoded into a picture of the file's own
// size, which is then drawn onto the form by the placement rule; its
// header is given to the rest of the player as an FLI header whose speed
// is the file's milliseconds in ticks, so that loops, speed keys, sliders
// and stepping work on it unchanged.

FLC_FILE* flc_of(int handle) {
  if (!handle) return nullptr;
  for (FLC_FILE& f : playback_state.flc)
    if (f.handle == handle) return &f;
  return nullptr;
}

int open_any(const char* name, FLI_HEAD* header) {
  if (!is_flc_file(name)) return open_fli(name, header);
  FLC_FILE* f = nullptr;
  for (FLC_FILE& slot : playback_state.flc)
    if (!slot.handle) f = &slot;
  if (!f) {
    lib_alerts.out_of_memory();
    return 0;
  }
  const int handle = open_flc(name, f);
  if (!handle) return 0;
  *header = FLI_HEAD{};
  header->size = f->head.size;
  header->magic = f->head.magic;
  header->frames = f->head.frames;
  header->width = f->head.width;
  header->height = f->head.height;
  header->depth = f->head.depth;
  header->flags = f->head.flags;
  header->speed = flc_speed_ticks(f->head.speed);
  return handle;
}

// Whether the extended mode on is the one for this file's pictures: its
// frames then go straight into video memory, at their own size.
bool at_own_size(const FLC_FILE* f) {
  const int w = f->head.width, h = f->head.height;
  int x, y, mw, mh;
  big_window(&x, &y, &mw, &mh);
  return big_active() && big_picture(w, h) && mw == (w > 320 ? w : 320) && mh == (h > 200 ? h : 200);
}

// A frame of a file shown at its own size. The retrace comes first and the
// frame is decoded after it, into video memory, so that the frame is never
// shown with the colours of the one before.
int next_at_own_size(const char* name, FLC_FILE* f, VIDEO_FORM* form, int show) {
  if (show) {
    wait_novblank();
    wait_vblank();
  }
  const int w = f->head.width, h = f->head.height;
  uint8_t* place = big_place(w, h);
  // Rows as far apart as the mode's: decoded where they are shown.
  if (w == big_bpr() && f->picture != place) flc_decode_into(f, place);
  if (!next_flc_frame(name, f)) return 0;
  if (f->picture != place)
    for (int y = 0; y < h; y++)
      std::memcpy(place + size_t(y) * size_t(big_bpr()), f->picture + size_t(y) * size_t(w), size_t(w));
  const int first = f->cmap_first, count = f->cmap_end - f->cmap_first;
  if (count > 0) {
    std::memcpy(form->cmap + first * 3, f->cmap + first * 3, size_t(count) * 3);
    if (show) jset_colors8(first, count, f->cmap8 + first * 3);
  }
  return 1;
}

int next_any(const char* name, int handle, VIDEO_FORM* form, int show) {
  FLC_FILE* f = flc_of(handle);
  if (!f) return next_fli_frame(name, handle, form, show);
  if (at_own_size(f)) return next_at_own_size(name, f, form, show);
  if (!next_flc_frame(name, f)) return 0;
  // Built out of sight; on the screen, from the start of a retrace.
  if (show) {
    wait_novblank();
    wait_vblank();
  }
  place_draw(f->picture, f->head.width, f->head.height, f->head.width, form->p, form->bpr);
  const int first = f->cmap_first, count = f->cmap_end - f->cmap_first;
  if (count > 0) {
    std::memcpy(form->cmap + first * 3, f->cmap + first * 3, size_t(count) * 3);
    if (show) jset_colors(first, count, form->cmap + first * 3);
  }
  return 1;
}

void close_any(int handle) {
  if (FLC_FILE* f = flc_of(handle))
    close_flc(f);
  else
    gentle_close(handle);
}

}  // namespace

namespace {

// Whole seconds of the time of day (DOS 2Ch). The count starts again at
// midnight; a pause running across it is measured on, not restarted.
double calendar_seconds() {
  sysregs r{};
  r.ax = 0x2C00;
  sysint(0x21, &r, &r);
  return double((r.cx >> 8) * 3600 + (r.cx & 0xFF) * 60 + (r.dx >> 8));
}

double seconds_since(double start) {
  double d = calendar_seconds() - start;
  return d < 0 ? d + 86400 : d;
}

// The clock has reached the deadline: the high halves compared as signed,
// the low halves as unsigned, which is a signed 32-bit comparison.
bool reached(uint32_t deadline) { return int32_t(clock_ticks()) >= int32_t(deadline); }

void pause_for(double pause) {
  double start = calendar_seconds();
  while (seconds_since(start) < pause)
    if (!poll_during_pause()) break;
}

}  // namespace

int play_file(const char* name, int speed, int pause, int loops, int transition_in,
              int transition_out, int use_defaults) {
  const bool animation = ends_with_nocase(name, ".FLI") || ends_with_nocase(name, ".FLC");
  if (ends_with_nocase(name, ".GIF") || animation) {
    show_title(name);
    big_mode_for(name);
  }
  if (ends_with_nocase(name, ".GIF")) {
    if (use_defaults)
      show_picture_timed(name, 0, TRANS_CUT, TRANS_CUT);
    else
      show_picture_timed(name, pause, transition_in, transition_out);
    return 1;
  }
  if (animation) {
    if (use_defaults)
      play_fli_timed(name, -1, 0, 999, TRANS_CUT, TRANS_CUT);
    else
      play_fli_timed(name, speed, pause, loops, transition_in, transition_out);
    return 1;
  }
  return 0;
}

void show_picture_timed(const char* name, double pause, int transition_in, int transition_out) {
  (void)transition_in;  // a picture comes onto the screen with its colours at once
  if (pause == 0) pause = 5;
  gif_load(name, &display_form);
  picture_pausing = 1;
  pause_for(pause);
  picture_pausing = 0;
  if (transition_out == TRANS_FADEOUT) fade_out(10, 2);
}

void play_fli_timed(const char* name, int speed, double pause, int loops, int transition_in,
                    int transition_out) {
  speed_override = int16_t(speed);
  if (transition_in == TRANS_FADEIN) fade_in(name, 10, 2);
  play_fli(name, &display_form, loops);
  if (pause != 0) {
    picture_pausing = 0;
    pause_for(pause);
  }
  if (transition_out == TRANS_FADEOUT) fade_out(10, 2);
}

void play_fli(const char* name, VIDEO_FORM* form, int loops) {
  if (loops >= 999) loops = 999;
  int handle = open_any(name, &fli_header);
  if (!handle) return;
  frame_deadline = clock_ticks();
  cursor_shown = 0;
  if (next_any(name, handle, form, 1)) {
    second_frame_pos = jseek(handle, 0, 1);
    file_speed = fli_header.speed;
    if (speed_override != -1) fli_header.speed = speed_override;
    const int frames = fli_header.frames;
    // Without frames after the first there is nothing to loop through: a
    // show that would cycle for ever without looking at the keys ends here.
    if (frames == 0) loops = 0;
    int pass = 0;
    for (bool playing = true; playing;) {
      bool last = false;
      if (loops != 999) {
        last = pass == loops - 1;
        if (pass >= loops) break;
        pass++;
      }
      if (jseek(handle, second_frame_pos, 0) == -1) break;
      for (int j = 1; j <= frames; j++) {
        if (last && j == frames) break;  // the ring frame ends no show
        if (!next_any(name, handle, form, 1)) {
          playing = false;
          break;
        }
        frame_deadline += uint32_t(int32_t(fli_header.speed));
        if (!wait_frame(frame_deadline)) {
          playing = false;
          break;
        }
        if (int32_t(clock_ticks() - frame_deadline) < 0) frame_deadline = clock_ticks();
      }
    }
  }
  close_any(handle);
  cursor_shown = 1;
}

int wait_frame(uint32_t deadline) {
  for (;;) {
    read_buttons();
    if (stop_enabled && new_press(2)) return 0;
    read_key_state();
    if (key_hit) {
      key_char = int8_t(key_code & 0xFF);
      return playback_key(key_code);
    }
    if (reached(deadline)) return 1;
  }
}

namespace {

// The key word of Ctrl and a letter: the letter's scan code with the
// character 1 to 26. Only Ctrl makes that pair (Backspace, Tab and Enter
// give characters 8, 9 and 13 with scan codes of their own), so the word
// itself says Ctrl was down when the key was pressed, also when Ctrl was
// let go before the key was read.
bool ctrl_letter_word(uint16_t key) {
  static const uint8_t letter_scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  const int c = key & 0xFF;
  return c >= 1 && c <= 26 && (key >> 8) == letter_scan[c - 1];
}

}  // namespace

void read_key_state() {
  key_hit = 0;
  if (bios_key_waiting()) {
    key_hit = 1;
    key_code = bios_key_read();
    ctrl_down = (bios_shift_flags() & 4) != 0 || ctrl_letter_word(key_code);
  }
}

int poll_during_pause() {
  read_buttons();
  if (stop_enabled && (mouse_buttons & 2)) return 0;
  read_key_state();
  if (!key_hit) return 1;
  key_char = int8_t(key_code & 0xFF);
  return playback_key(key_code);
}

int playback_key(uint16_t key) {
  if (stop_enabled && key == KEY_ESC) {
    script_abort = 1;
    return 0;
  }
  if (ctrl_down && key_char >= 1 && key_char <= 26) {
    if (stop_enabled) {
      lock_key = key;
      stop_enabled = 0;
    } else if (key == lock_key) {
      stop_enabled = 1;
    }
    return 1;
  }
  if (!stop_enabled) return 1;
  if (key == KEY_BACKSPACE) {
    pause_playback();
    return 1;
  }
  if (picture_pausing) return 0;
  int16_t k = int16_t(key);
  if ((k >= int16_t(KEY_F1) && k <= int16_t(KEY_F10)) || key == KEY_PLUS || key == KEY_PAD_PLUS ||
      key == KEY_MINUS || key == KEY_PAD_MINUS) {
    speed_key(key);
    return 1;
  }
  return 0;
}

int unlocks_show(uint16_t key) {
  const int c = key & 0xFF;
  const bool ctrl = (bios_shift_flags() & 4) != 0 || ctrl_letter_word(key);
  return !stop_enabled && ctrl && c >= 1 && c <= 26 && key == lock_key;
}

void pause_playback() {
  int shown = cursor_shown;
  if (mouse_present) cursor_shown = 0;
  wait_click_or_key();
  frame_deadline = clock_ticks();
  cursor_shown = shown;
}

void speed_key(uint16_t key) {
  static const int16_t f_speeds[9] = {0, 3, 6, 9, 12, 18, 24, 36, 48};
  int16_t& speed = fli_header.speed;
  if (key >= KEY_F1 && key < KEY_F10 && (key & 0xFF) == 0) {
    speed = f_speeds[(key >> 8) - (KEY_F1 >> 8)];
  } else if (key == KEY_F10) {
    speed = file_speed;
  } else if (key == KEY_PLUS || key == KEY_PAD_PLUS) {
    if (speed < speed_slider_max) speed++;
  } else if (key == KEY_MINUS || key == KEY_PAD_MINUS) {
    if (speed > speed_slider_min) speed--;
  }
}

int open_animation(const char* name, VIDEO_FORM* form, int update_display, int close_after) {
  if (anim_open) close_animation();
  int handle = open_any(name, &fli_header);
  if (!handle) return 0;
  anim_handle = handle;
  anim_open = 1;
  if (!next_any(name, anim_handle, form, update_display)) {
    close_animation();
    return 0;
  }
  second_frame_pos = jseek(anim_handle, 0, 1);
  if (second_frame_pos == -1 || jseek(anim_handle, second_frame_pos, 0) == -1) {
    close_animation();
    return 0;
  }
  set_frame_number(1);
  if (close_after) close_animation();
  return 1;
}

void close_animation() {
  anim_open = 0;
  close_any(anim_handle);
  anim_handle = 0;
}

void set_frame_number(int n) {
  frame_slider_value = n > 0 ? n - 1 : 0;
  frame_number = n;
}

int next_frame(VIDEO_FORM* form, int update_display) {
  if (frame_number < int(fli_header.frames)) {
    if (!next_any(current_name, anim_handle, form, update_display)) return 0;
    set_frame_number(frame_number + 1);
  } else {
    set_frame_number(1);
    next_any(current_name, anim_handle, form, update_display);
    jseek(anim_handle, second_frame_pos, 0);
  }
  return 1;
}

void show_palette() {
  wait_retrace();
  jset_colors(0, 256, display_form.cmap);
}
