// Pictures larger than the 320 x 200 screen shown at their own size: an
// FLC or GIF wider than 320 or taller than 200, played from the command
// line or a script, goes into an extended mode of max(w, 320) x
// max(h, 200), the picture centred on colour 0, with the DAC at 8 bits a
// channel so the file's colours show exactly. While that mode is on, the
// screen form (display_form) is the 320 x 200 window at the mode's centre
// (rows the mode's width apart), so alerts are drawn there in the same font
// and colours, and the pointer is read in that window.
#pragma once

#include <cstdint>

// Whether a picture of w x h is shown at its own size (larger than the
// 320 x 200 screen in either direction).
inline bool big_picture(int w, int h) { return w > 320 || h > 200; }

// The size of the first picture of a GIF or the frames of an FLC file (told
// by their first bytes), read quietly; false when the file is neither or
// cannot be read (its reader then says why, on the usual path).
bool picture_size_of(const char* name, int* w, int* h);

// Sets the extended mode for a w x h picture (kept when it is on already at
// that size; its memory is then cleared). False, with mode 13h kept, when
// the mode cannot be set: the picture then goes the usual way.
bool big_enter(int w, int h);
// Back to mode 13h, cleared, in the colours the extended mode had (at 6
// bits), when an extended mode is on.
void big_leave();
bool big_active();
// The mode for an item about to be shown from the command line or a
// script: the extended one for an FLC or GIF larger than the screen (when
// it can be set), mode 13h for everything else.
void big_mode_for(const char* name);
// Where a w x h picture stands, centred, in the mode's video memory; its
// rows lie big_bpr() bytes apart.
uint8_t* big_place(int w, int h);
int big_bpr();
// The left and top of the 320 x 200 window at the mode's centre (0, 0 in
// mode 13h), and the mode's size (320 x 200 in mode 13h).
void big_window(int* x, int* y, int* w, int* h);

// The interactive screen's "view at its own size" (the V key): the
// animation or picture loaded, when it is larger than the screen, shown in
// its extended mode (an animation playing round at its speed, with the
// keys of a show, until a key other than those or the right button; a
// picture until a key or a click); then the interactive screen comes back
// as it was. Nothing happens for a file that fits the screen.
void view_at_own_size();

// Back to the start (tests run many scenes in one process).
void big_reset_state();
