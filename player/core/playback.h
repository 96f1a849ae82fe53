// Playing animations and timing pictures.
#pragma once

#include <cstdint>

#include "lib/misc.h"

enum { TRANS_FADEIN = 30, TRANS_FADEOUT = 31, TRANS_CUT = 32 };

extern int16_t speed_override;

int play_file(const char* name, int speed, int pause, int loops, int transition_in,
              int transition_out, int use_defaults);
void play_fli_timed(const char* name, int speed, double pause, int loops, int transition_in,
                    int transition_out);
void show_picture_timed(const char* name, double pause, int transition_in, int transition_out);
void play_fli(const char* name, VIDEO_FORM* form, int loops);
int open_animation(const char* name, VIDEO_FORM* form, int update_display, int close_after);
void close_animation();
void set_frame_number(int n);
int next_frame(VIDEO_FORM* form, int update_display);
void show_palette();
