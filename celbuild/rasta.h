// The band rasteriser: fills a stream of polygons into a raster that is
// lent to it line by line, in horizontal bands when fewer line buffers
// than lines are available.
#pragma once

#include <cstdint>

struct SPOINT {
  int x, y;  // pixels, x to the right, y downward, row 0 at the top
};

enum { RAST_MAXVERT = 10 };  // the most vertices a polygon may have

struct SPOLYGON {
  int pcolour[3];  // the colour; for three-plane lines red, green, blue
  int npoints;     // 0 to RAST_MAXVERT
  int pymin, pymax;  // smallest and largest vertex y (rastpext)
  SPOINT pt[RAST_MAXVERT + 1];
};

struct SVECTOR {
  SPOINT f, t;  // one span on one row, both ends included
};

struct EDG {
  int ymax, ymin;  // the edge's larger and smaller y
  int xpos;        // x at ymax
  int xend;        // x at ymin
  double slope;    // change of x per unit of y
};

// The caller's side of a rasterising run.
using RAST_MEMALL = int (*)(int ysize, int bpline);
using RAST_MEMLINE = uint8_t* (*)(int lineno);
using RAST_MEMFREE = void (*)();
using RAST_POLYREW = void (*)();
using RAST_POLYGET = SPOLYGON* (*)();
using RAST_LINERET = void (*)(int lineno, uint8_t* linebuf);

// Fills every polygon of the stream into an xsize x ysize raster.
// ncolours: 256 (a byte per pixel), 1 (a bit per pixel, leftmost pixel in
// the top bit) or 0 (three planes of bytes: red, green, blue). Spans are
// clipped to columns 0 .. xsize - 1 and rows to the raster. A bad argument
// or a failed internal check aborts the run (run_abort, run.h); under a
// harness's hook rasta then returns at once.
void rasta(int xsize, int ysize, int ncolours, RAST_MEMALL memall, RAST_MEMLINE memline,
           RAST_MEMFREE memfree, RAST_POLYREW polyrew, RAST_POLYGET polyget,
           RAST_LINERET lineret);

// Sets pymin and pymax from the vertices (32767 and -1 when there are none).
void rastpext(SPOLYGON* poly);

// The intersection of an edge with row y (ymin <= y <= ymax): xend on the
// lower row, else xpos - slope * (ymax - y) in double precision, truncated
// toward zero.
int rast_intersect(const EDG* edge, int y);
