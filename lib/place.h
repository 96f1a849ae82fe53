// Where a picture of any size stands on the 320 x 200 screen.
//
// A picture that fits is shown at its own size; a larger one is reduced,
// keeping its proportions in pixel counts, until it just fits. Either way it
// is centred, and the rest of the screen is colour 0. The reduction takes the
// nearest pixel (no blending), so the picture keeps the file's own colours.
// FLC frames, GIF pictures in the player and picture frames in the
// converter all go through here, so each shows a picture the same way.
#pragma once

#include <cstdint>

enum { PLACE_SCREEN_W = 320, PLACE_SCREEN_H = 200 };

// The shown rectangle on the screen: left edge, top row, width, height.
struct PLACEMENT {
  int x;
  int y;
  int w;
  int h;
};

// The rectangle for a picture of w x h pixels (both at least 1).
//   fits (w <= 320 and h <= 200): w x h;
//   else if 320*h <= 200*w:       320 x (h*320/w);
//   else:                         (w*200/h) x 200;
// each side at least 1, then centred at ((320 - w') / 2, (200 - h') / 2).
PLACEMENT place_picture(int w, int h);

// Draws a picture of w x h pixels (rows `stride` bytes apart) onto a
// 320 x 200 screen whose rows are `bpr` bytes apart: the whole screen is
// written, colour 0 outside the shown rectangle. Shown pixel (x, y) is
// picture pixel (x*w/w', y*h/h').
void place_draw(const uint8_t* picture, int w, int h, long stride, uint8_t* screen, int bpr);

// The same rule as maps, for a picture read in pieces (rows as they are
// decoded, only the pixels shown): the picture column of every shown
// column and the picture row of every shown row. Shown column x (0 <= x <
// w') is picture column column[x]; shown row y (0 <= y < h') is picture
// row row[y]; both are increasing.
struct PLACE_MAP {
  PLACEMENT at;
  int column[PLACE_SCREEN_W];
  int row[PLACE_SCREEN_H];
};
void place_map(int w, int h, PLACE_MAP* map);

// The same rule for a frame of fw x fh pixels (each side 1 to
// PLACE_MAX_SIDE) in place of the 320 x 200 screen: what fits is shown at
// its own size, a larger picture is reduced by nearest pixel, keeping its
// proportions, until it just fits; centred, colour 0 around it. For 320 x
// 200 these give exactly what the functions above give.
enum { PLACE_MAX_SIDE = 4096 };
PLACEMENT place_picture_in(int w, int h, int fw, int fh);
struct PLACE_MAP_ANY {
  PLACEMENT at;
  int column[PLACE_MAX_SIDE];
  int row[PLACE_MAX_SIDE];
};
void place_map_in(int w, int h, int fw, int fh, PLACE_MAP_ANY* map);
// Draws onto a frame of fw x fh pixels whose rows are bpr bytes apart.
void place_draw_in(const uint8_t* picture, int w, int h, long stride, uint8_t* frame, int fw, int fh, long bpr);
