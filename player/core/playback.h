// Playing animations and timing pictures.
#pragma once

#include <cstdint>

#include "lib/misc.h"

enum { TRANS_FADEIN = 30, TRANS_FADEOUT = 31, TRANS_CUT = 32 };

// Speed asked for by a script item, -1 for the file's own.
extern int16_t& speed_override;
extern long& second_frame_pos;     // where the second frame record starts
extern uint32_t& frame_deadline;   // clock tick at which the next frame is due
extern uint16_t& lock_key;         // the Ctrl+letter that locked the show
extern int& ctrl_down;             // Ctrl was held when the last key was read
extern int16_t& key_char;          // character byte of the last key, sign-extended
extern int& picture_pausing;       // keys end a picture's pause
// Puts the names above back to their start.
void playback_reset_state();

// The control panel's sliders as playback sees them: the frame slider's
// value (0-based index of the frame shown) and the speed slider's range.
extern int32_t frame_slider_value;
extern int32_t& speed_slider_min;
extern int32_t& speed_slider_max;
// The frame slider's maximum as the loop keeps it: frames - 1 after an
// animation was loaded from the menu, 0 after clear_player.
extern int32_t frame_slider_max;

int play_file(const char* name, int speed, int pause, int loops, int transition_in,
              int transition_out, int use_defaults);
void play_fli_timed(const char* name, int speed, double pause, int loops, int transition_in,
                    int transition_out);
void show_picture_timed(const char* name, double pause, int transition_in, int transition_out);
void play_fli(const char* name, VIDEO_FORM* form, int loops);
int wait_frame(uint32_t deadline);
void read_key_state();
int poll_during_pause();
int playback_key(uint16_t key);
// Whether the key, read now, is the one that locked the show (Ctrl held, a
// character 1 to 26, the same key word): between items it unlocks it.
int unlocks_show(uint16_t key);
void pause_playback();
void speed_key(uint16_t key);
int open_animation(const char* name, VIDEO_FORM* form, int update_display, int close_after);
void close_animation();
void set_frame_number(int n);
int next_frame(VIDEO_FORM* form, int update_display);
void show_palette();

// Stepping through the open animation from the keyboard and the control
// panel. Indices are 0-based (the frame slider's values).
void seek_frame(int from_index, int to_index);
void prev_frame();
void first_frame();
void last_frame();
void play_continuous();
struct GADGET;
void frame_slider_moved(GADGET* g);
