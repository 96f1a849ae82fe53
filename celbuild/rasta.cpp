// The band rasteriser. The raster is never held in one piece: the caller
// lends line buffers for one band of rows at a time and takes each finished
// row back; with fewer buffers than rows the polygon stream is read once per
// band and polygons that miss a band are passed over by their extent.
#include "celbuild/rasta.h"

#include <cstdio>
#include <cstring>

#include "celbuild/run.h"

namespace {

// State of one rasta call.
SVECTOR svec;             // the span being plotted
void (*vectaker)();       // the plotter of the line layout
RAST_MEMLINE meml;        // the caller's line buffers
const int* pcol;          // colour of the polygon being filled
int bpline;               // bytes per line buffer
int bpcolour;             // bytes per colour plane (three-plane lines)
int bandtop, bandbot;     // rows of the current band: [bandtop, bandbot)
int rxsize;               // raster width, the clip for spans

// An internal check in the usual assertion form; false (after the abort,
// when a harness keeps the process alive) when it does not hold.
bool rast_check(bool ok, const char* what, int line) {
  if (ok) return true;
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", what, "rasta.cpp", line);
  run_abort();
  return false;
}
#define RAST_CHECK(e) rast_check((e), #e, __LINE__)

// The span's columns within the raster; false when none is left.
inline bool span_columns(int* from, int* to) {
  int a = svec.f.x < 0 ? 0 : svec.f.x;
  int b = svec.t.x >= rxsize ? rxsize - 1 : svec.t.x;
  *from = a;
  *to = b;
  return a <= b;
}

void vp256() {
  int a, b;
  if (!span_columns(&a, &b)) return;
  uint8_t* line = meml(svec.f.y - bandtop);
  std::memset(line + a, uint8_t(pcol[0]), size_t(b - a + 1));
}

inline void put_bits(uint8_t* p, uint8_t mask, bool on) {
  if (on)
    *p |= mask;
  else
    *p &= uint8_t(~mask);
}

void vpmono() {
  int a, b;
  if (!span_columns(&a, &b)) return;
  uint8_t* line = meml(svec.f.y - bandtop);
  bool on = pcol[0] != 0;
  int fb = a >> 3, lb = b >> 3;
  uint8_t fm = uint8_t(0xFF >> (a & 7));
  uint8_t lm = uint8_t(0xFF << (7 - (b & 7)));
  if (fb == lb) {
    put_bits(line + fb, uint8_t(fm & lm), on);
    return;
  }
  put_bits(line + fb, fm, on);
  if (lb - fb > 1) std::memset(line + fb + 1, on ? 0xFF : 0x00, size_t(lb - fb - 1));
  put_bits(line + lb, lm, on);
}

void vpcont() {
  int a, b;
  if (!span_columns(&a, &b)) return;
  uint8_t* line = meml(svec.f.y - bandtop);
  size_t n = size_t(b - a + 1);
  std::memset(line + a, uint8_t(pcol[0]), n);
  std::memset(line + bpcolour + a, uint8_t(pcol[1]), n);
  std::memset(line + 2 * bpcolour + a, uint8_t(pcol[2]), n);
}

void plot() {
  if (!RAST_CHECK(svec.f.y == svec.t.y)) return;
  if (!RAST_CHECK(svec.f.x <= svec.t.x)) return;
  vectaker();
}

inline int wrap(int i, int n) { return i < 0 ? i + n : (i >= n ? i - n : i); }

inline void remove_at(int* xs, int* n, int at) {
  for (int j = at; j + 1 < *n; j++) xs[j] = xs[j + 1];
  (*n)--;
}

// Fills one polygon within the current band.
void lflood(const SPOLYGON* poly) {
  const int nvert = poly->npoints;
  const SPOINT* pt = poly->pt;
  if (nvert == 1) {
    if (pt[0].y >= bandtop && pt[0].y < bandbot) {
      svec.f = pt[0];
      svec.t = pt[0];
      plot();
    }
    return;
  }

  // The edge table, in vertex order; horizontal edges are left out.
  EDG et[RAST_MAXVERT];
  int ne = 0;
  bool horiz = false;
  for (int i = 0; i < nvert; i++) {
    int k = wrap(i + 1, nvert);
    if (pt[i].y == pt[k].y) {
      horiz = true;
      continue;
    }
    int l = pt[i].y > pt[k].y ? i : k;
    int m = l == i ? k : i;
    EDG& e = et[ne++];
    e.ymax = pt[l].y;
    e.ymin = pt[m].y;
    e.xpos = pt[l].x;
    e.xend = pt[m].x;
    e.slope = double(pt[m].x - pt[l].x) / double(pt[m].y - pt[l].y);
  }

  int ytop = poly->pymax < bandbot - 1 ? poly->pymax : bandbot - 1;
  int ybot = poly->pymin > bandtop ? poly->pymin : bandtop;
  for (int y = ytop; y >= ybot; y--) {
    if (!RAST_CHECK(y < bandbot)) return;
    int xs[RAST_MAXVERT];
    int n = 0;
    for (int i = 0; i < ne; i++)
      if (et[i].ymin <= y && y <= et[i].ymax) xs[n++] = rast_intersect(&et[i], y);
    if (n < 2) continue;
    for (int i = 1; i < n; i++) {  // at most ten: insertion sort
      int v = xs[i], j = i;
      for (; j > 0 && xs[j - 1] > v; j--) xs[j] = xs[j - 1];
      xs[j] = v;
    }

    // Two edges meeting at a vertex give two equal intersections; one of
    // them goes unless the vertex is a local top or bottom.
    if (n > 2) {
      for (int i = 0; i < n - 1; i++) {
        if (xs[i] != xs[i + 1]) continue;
        int v = 0;
        while (v < nvert && !(pt[v].x == xs[i] && pt[v].y == y)) v++;
        if (v == nvert) continue;  // edges crossing or touching: both stay
        int s = pt[wrap(v - 1, nvert)].y, t = pt[wrap(v + 1, nvert)].y, u = pt[v].y;
        if (!((u > s && u > t) || (u < s && u < t))) remove_at(xs, &n, i + 1);
      }
    }

    // A horizontal edge on this row has its two ends among the
    // intersections; where the outline goes on through the row, one of them
    // goes, so the spans pair up again.
    if (horiz && n > 2) {
      for (int v = 0; v < nvert; v++) {
        int w = wrap(v + 1, nvert);
        if (pt[v].y != y || pt[w].y != y) continue;
        int l = pt[v].x, m = pt[w].x;
        for (int k = 0; k < n - 1; k++) {
          if (!((xs[k] == l && xs[k + 1] == m) || (xs[k] == m && xs[k + 1] == l))) continue;
          if (k % 2 == 0) {
            int s = pt[wrap(v + 2, nvert)].y, t = pt[wrap(v - 1, nvert)].y;
            if ((s <= y && t >= y) || (s >= y && t <= y)) remove_at(xs, &n, k + 1);
          } else {
            remove_at(xs, &n, k);
          }
        }
      }
    }

    for (int j = 0; j + 1 < n; j += 2) {
      svec.f = SPOINT{xs[j], y};
      svec.t = SPOINT{xs[j + 1], y};
      plot();
      if (run_ended >= 0) return;
    }
  }
}

}  // namespace

int rast_intersect(const EDG* e, int y) {
  if (y == e->ymin) return e->xend;
  double x = double(e->xpos) - e->slope * double(e->ymax - y);
  return int(x);  // toward zero
}

void rastpext(SPOLYGON* poly) {
  int lo = 32767, hi = -1;
  int n = poly->npoints;
  if (n > RAST_MAXVERT + 1) n = RAST_MAXVERT + 1;
  for (int i = 0; i < n; i++) {
    if (poly->pt[i].y < lo) lo = poly->pt[i].y;
    if (poly->pt[i].y > hi) hi = poly->pt[i].y;
  }
  poly->pymin = lo;
  poly->pymax = hi;
}

void rasta(int xsize, int ysize, int ncolours, RAST_MEMALL memall, RAST_MEMLINE memline,
           RAST_MEMFREE memfree, RAST_POLYREW polyrew, RAST_POLYGET polyget,
           RAST_LINERET lineret) {
  switch (ncolours) {
    case 256:
      bpline = xsize;
      vectaker = vp256;
      break;
    case 1:
      bpline = (xsize + 7) / 8;
      vectaker = vpmono;
      break;
    case 0:
      bpline = 3 * xsize;
      bpcolour = xsize;
      vectaker = vpcont;
      break;
    default:
      std::fprintf(stderr, "\nRASTA - Invalid ncolours argument: %d\n", ncolours);
      run_abort();
      return;
  }
  rxsize = xsize;

  int nlines = memall(ysize, bpline);
  meml = memline;
  if (nlines == 0) {
    std::fputs("\nRASTA - MEMALL returned no lines.\n", stderr);
    run_abort();
    memfree();
    return;
  }
  if (nlines > ysize) {
    std::fprintf(stderr, "\nRASTA - MEMALL returned too many (%d) lines.\n", nlines);
    run_abort();
    memfree();
    return;
  }
  int passes = (nlines + ysize - 1) / nlines;
  if (!RAST_CHECK(passes > 0)) {
    memfree();
    return;
  }

  bandtop = 0;
  for (int band = 0; band < passes; band++) {
    polyrew();
    bandbot = bandtop + nlines < ysize ? bandtop + nlines : ysize;
    for (;;) {
      SPOLYGON* poly = polyget();
      if (run_ended >= 0) {
        memfree();
        return;
      }
      if (!poly) break;
      if (poly->npoints == 0) {  // the end of the picture, at once
        memfree();
        return;
      }
      if (poly->npoints < 0 || poly->npoints > RAST_MAXVERT) continue;  // not a polygon
      if (passes == 1 || (poly->pymax >= bandtop && poly->pymin < bandbot)) {
        pcol = poly->pcolour;
        lflood(poly);
        if (run_ended >= 0) {
          memfree();
          return;
        }
      }
    }
    for (int r = bandtop; r < bandbot; r++) lineret(r, memline(r - bandtop));
    bandtop = bandbot;
  }
  memfree();
}
