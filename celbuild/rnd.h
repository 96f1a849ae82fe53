// Rendering replay files: the per-file steps the frame loop runs in both
// passes, and the drawing of one frame through the band rasteriser.
#pragma once

#include <cstdint>

#include "celbuild/ecpack.h"

// Opens the file, checks its signature and device, reads its colour map
// (pass 0: merged into the animation palette; pass 1: the polygons'
// position is noted). Every failure prints its message and ends the
// program with its status, so a return means the file is ready.
void rnd_begin(const char* name, int pass);
// Pass 1: draws the polygons into scrbuf. Returns 0 when a polygon could
// not be read (the frame holds what was drawn before).
int rnd_draw();
// Releases the file's colour map and closes it.
void rnd_end();

// Record codes: the code byte plus 2000.
enum {
  RDCLEAR = 2006,
  RDCMAPB = 2007,
  RDCMAPI = 2008,
  RDCMAPE = 2009,
  RDPOLY = 2010,
};

// The header of the current file as read.
struct RNDHDR {
  uint8_t prs[40];  // the first 40 bytes of the file
  uint8_t type, level;
  int xdots, ydots, ncolour;
  unsigned maxintens, nshades, pixwid, pixhgt;
  int btest;
};

// One polygon record as read.
struct RD_POLY {
  unsigned flags;
  int colour, ecolour, nvert;
  int vx[10], vy[10];
};

extern RNDHDR rndhdr;
extern MAP rfmap;      // the current file's own colour map
extern int ioerror;    // 1 after a read or compatibility failure of the current file
extern long firstpoly; // offset of the first record after the colour map
extern int llimit;     // the most line buffers handed to the rasteriser (32767)
