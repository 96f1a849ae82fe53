// The picture palette. Pass 0 counts every placed pixel of every picture
// frame in a histogram of 6-bit colour cells (262,144 counters, whatever
// the number of frames); no picture is kept.
//
// When the cells counted, with the replay frames' colours, are at most 256,
// each gets its own entry and every pixel comes out exactly. Otherwise the
// histogram is reduced to 256 colours for the whole run:
//   1. a variance split: starting from one box holding every cell, the box
//      with the largest squared error is cut in two, along the axis and at
//      the level that leave the least squared error in the two halves, until
//      there are 256 boxes; their weighted means are the first palette;
//   2. k-means over the histogram: every cell goes to its nearest colour,
//      every colour moves to the weighted mean of its cells, until the error
//      stops falling (at most a few rounds);
//   3. every cell is mapped once to its nearest colour of the final palette,
//      in a table the second pass looks pixels up in.
// Squared error over red, green and blue is what PSNR measures, and what
// both steps make small. Nothing is dithered: neighbouring pixels of one
// colour stay one colour, which keeps the frames' deltas small.
#include "celbuild/quantize.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "celbuild/run.h"

namespace {

enum { NO_INDEX = 0xFFFF, MAX_COLOURS = 256, LEVELS = 64 };


inline unsigned cell_r(uint32_t c) { return c >> 12 & 63; }
inline unsigned cell_g(uint32_t c) { return c >> 6 & 63; }
inline unsigned cell_b(uint32_t c) { return c & 63; }

// Nearest colour of a palette. The 6-bit cube is cut into 16 x 16 x 16
// boxes of 4 levels a side; each box keeps the colours that can be nearest
// to some cell in it: those no farther from the box than the least
// distance within which some colour covers the whole box. A cell then looks
// only at its box's list (a few colours, where the palette spreads).
// Ties go to the lowest index (the lists are in index order). A box's list
// is made the first time a cell in it is looked up: a picture of few
// colours reaches few boxes, and making all 4096 lists for each of the
// refining rounds took most of its run.
enum { GRID = 16, SPAN = LEVELS / GRID, BOXES = GRID * GRID * GRID };

struct NEAREST {
  float colour[MAX_COLOURS][3];
  int n;
  int count[BOXES];  // box b's candidates: list[b * MAX_COLOURS ..] count[b] of them; -1 until made
  uint16_t* list;    // BOXES * MAX_COLOURS entries
};

inline float axis_near(float c, float lo, float hi) { return c < lo ? lo - c : c > hi ? c - hi : 0; }
inline float axis_far(float c, float lo, float hi) { return c - lo > hi - c ? c - lo : hi - c; }

void nearest_prepare(NEAREST* s, const float (*colours)[3], int n) {
  if (!s->list) s->list = static_cast<uint16_t*>(alloc(long(BOXES) * MAX_COLOURS * 2));
  for (int i = 0; i < n; i++)
    for (int a = 0; a < 3; a++) s->colour[i][a] = colours[i][a];
  s->n = n;
  for (int b = 0; b < BOXES; b++) s->count[b] = -1;
}

void nearest_make_box(NEAREST* s, int b) {
  static float near_d[MAX_COLOURS];
  const float lo[3] = {float(b / (GRID * GRID) * SPAN), float(b / GRID % GRID * SPAN), float(b % GRID * SPAN)};
  float cover = 1e30f;
  for (int i = 0; i < s->n; i++) {
    float dn = 0, df = 0;
    for (int a = 0; a < 3; a++) {
      const float hi = lo[a] + float(SPAN - 1);
      const float u = axis_near(s->colour[i][a], lo[a], hi), v = axis_far(s->colour[i][a], lo[a], hi);
      dn += u * u;
      df += v * v;
    }
    near_d[i] = dn;
    if (df < cover) cover = df;
  }
  uint16_t* list = s->list + long(b) * MAX_COLOURS;
  int at = 0;
  for (int i = 0; i < s->n; i++)
    if (near_d[i] <= cover) list[at++] = uint16_t(i);
  s->count[b] = at;
}

int nearest_find(NEAREST* s, unsigned r, unsigned g, unsigned b, float* distance = nullptr) {
  const int box = int(r / SPAN) * GRID * GRID + int(g / SPAN) * GRID + int(b / SPAN);
  if (s->count[box] < 0) nearest_make_box(s, box);
  float best = 1e30f;
  int best_at = 0;
  const float c[3] = {float(r), float(g), float(b)};
  const uint16_t* list = s->list + long(box) * MAX_COLOURS;
  for (int k = 0; k < s->count[box]; k++) {
    const float* e = s->colour[list[k]];
    const float dr = e[0] - c[0], dg = e[1] - c[1], db = e[2] - c[2];
    const float d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      best_at = list[k];
    }
  }
  if (distance) *distance = best;
  return best_at;
}

void nearest_release(NEAREST* s) {
  alloc_free(s->list);
  s->list = nullptr;
}

struct QUANT {
  uint32_t* hist;   // QUANT_CELLS counts, pass 0 (hist_counts, once counting began)
  uint32_t* used;   // the cells counted, in the order they first came
  long nused;       // (a cell counted off to 0 and counted again comes twice)
  long used_room;
  uint64_t total;   // pixels counted since the counts were last halved
  long frames;
  long replay_frames;
  uint16_t* lut;    // QUANT_CELLS palette indices, NO_INDEX where not yet worked out
  uint32_t* set;    // the cells whose index is worked out, each once
  long nset, set_room;
  uint8_t palette[MAX_COLOURS * 3];
  int colours;      // entries of palette to look unknown cells up in
  NEAREST search;   // over the palette, once needed
  bool searching;
};
QUANT q;
// The counts, kept at zero between runs: a run clears only the cells it
// counted (each is in q.used), not all 262,144 of them.
uint32_t hist_counts[QUANT_CELLS];
// The palette indices, likewise kept at NO_INDEX between runs (all of
// them set so once, on first use); a run puts back only those it set.
uint16_t lut_indices[QUANT_CELLS];
bool lut_ready;

// ---------------------------------------------------------------- the split

struct QCELL {
  uint8_t c[3];
  uint32_t w;
};

struct SUMS {
  double w, s[3], s2;
  void add(const QCELL& x) {
    double wx = x.w;
    w += wx;
    for (int a = 0; a < 3; a++) s[a] += wx * x.c[a];
    s2 += wx * (double(x.c[0]) * x.c[0] + double(x.c[1]) * x.c[1] + double(x.c[2]) * x.c[2]);
  }
  double error() const { return w > 0 ? s2 - (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / w : 0; }
};

SUMS operator-(const SUMS& a, const SUMS& b) {
  SUMS d;
  d.w = a.w - b.w;
  for (int k = 0; k < 3; k++) d.s[k] = a.s[k] - b.s[k];
  d.s2 = a.s2 - b.s2;
  return d;
}

struct BOX {
  int begin, end;  // cells [begin, end)
  SUMS sums;
  double error;
  bool whole;  // one level on every axis: cannot be cut
};

// The best cut of a box: the axis, and the level from which cells go to the
// second half.
struct CUT {
  int axis = -1, level = 0;
  double error = 0;
};

CUT best_cut(const QCELL* cells, const BOX& box) {
  CUT best;
  best.error = box.error;
  static SUMS levels[3][LEVELS];
  std::memset(levels, 0, sizeof levels);
  for (int i = box.begin; i < box.end; i++)
    for (int a = 0; a < 3; a++) levels[a][cells[i].c[a]].add(cells[i]);
  for (int a = 0; a < 3; a++) {
    SUMS below{};
    for (int level = 1; level < LEVELS; level++) {
      const SUMS& l = levels[a][level - 1];
      below.w += l.w;
      for (int k = 0; k < 3; k++) below.s[k] += l.s[k];
      below.s2 += l.s2;
      if (below.w <= 0 || below.w >= box.sums.w) continue;
      double e = below.error() + (box.sums - below).error();
      if (e < best.error - 1e-9) {
        best.error = e;
        best.axis = a;
        best.level = level;
      }
    }
  }
  return best;
}

// Cuts the box's cells in place: those below the level first.
int partition(QCELL* cells, int begin, int end, int axis, int level) {
  int i = begin, j = end - 1;
  while (i <= j) {
    if (cells[i].c[axis] < level) {
      i++;
    } else {
      QCELL t = cells[i];
      cells[i] = cells[j];
      cells[j] = t;
      j--;
    }
  }
  return i;
}

BOX make_box(const QCELL* cells, int begin, int end) {
  BOX b{begin, end, SUMS{}, 0, true};
  for (int i = begin; i < end; i++) {
    b.sums.add(cells[i]);
    for (int a = 0; a < 3; a++)
      if (cells[i].c[a] != cells[begin].c[a]) b.whole = false;
  }
  b.error = b.sums.error();
  return b;
}

// ---------------------------------------------------------------- k-means

// Rounds of k-means over the cells from the colours given, which it moves.
void refine(const QCELL* cells, int n, float (*colours)[3], int k) {
  static NEAREST search;
  static SUMS sums[MAX_COLOURS];
  double last = -1;
  for (int round = 0; round < 12; round++) {
    nearest_prepare(&search, colours, k);
    std::memset(sums, 0, sizeof sums);
    double error = 0;
    for (int i = 0; i < n; i++) {
      float d = 0;
      int at = nearest_find(&search, cells[i].c[0], cells[i].c[1], cells[i].c[2], &d);
      sums[at].add(cells[i]);
      error += double(d) * cells[i].w;
    }
    for (int j = 0; j < k; j++)
      if (sums[j].w > 0)
        for (int a = 0; a < 3; a++) colours[j][a] = float(sums[j].s[a] / sums[j].w);
    if (last >= 0 && last - error <= last * 1e-3) break;
    last = error;
  }
  nearest_release(&search);
}

}  // namespace

int quant_reduce(const uint32_t* cell_list, const uint32_t* weights, int n, uint8_t* palette, int count) {
  if (n <= 0 || count <= 0) return 0;
  if (count > MAX_COLOURS) count = MAX_COLOURS;
  QCELL* cells = static_cast<QCELL*>(alloc(long(n) * long(sizeof(QCELL))));
  for (int i = 0; i < n; i++) {
    uint32_t c = cell_list[i];
    cells[i] = QCELL{{uint8_t(cell_r(c)), uint8_t(cell_g(c)), uint8_t(cell_b(c))}, weights[i] ? weights[i] : 1};
  }
  static BOX boxes[MAX_COLOURS];
  int nboxes = 1;
  boxes[0] = make_box(cells, 0, n);
  while (nboxes < count) {
    int pick = -1;
    for (int i = 0; i < nboxes; i++)
      if (!boxes[i].whole && (pick < 0 || boxes[i].error > boxes[pick].error)) pick = i;
    if (pick < 0) break;
    CUT cut = best_cut(cells, boxes[pick]);
    if (cut.axis < 0) {
      boxes[pick].whole = true;  // no cut lowers the error: leave it be
      continue;
    }
    const BOX b = boxes[pick];
    int mid = partition(cells, b.begin, b.end, cut.axis, cut.level);
    boxes[pick] = make_box(cells, b.begin, mid);
    boxes[nboxes++] = make_box(cells, mid, b.end);
  }
  static float colours[MAX_COLOURS][3];
  for (int i = 0; i < nboxes; i++)
    for (int a = 0; a < 3; a++) colours[i][a] = float(boxes[i].sums.s[a] / boxes[i].sums.w);
  refine(cells, n, colours, nboxes);
  for (int i = 0; i < nboxes; i++)
    for (int a = 0; a < 3; a++) {
      long v = std::lround(colours[i][a]);
      palette[i * 3 + a] = uint8_t(v < 0 ? 0 : v > 63 ? 63 : v);
    }
  alloc_free(cells);
  return nboxes;
}

namespace {

void count(uint32_t cell, uint32_t n) {
  if (!q.hist[cell]) {
    if (q.nused == q.used_room) {
      q.used_room = q.used_room ? q.used_room * 2 : 4096;
      q.used = static_cast<uint32_t*>(alloc_grow(q.used, q.used_room * 4));
    }
    q.used[q.nused++] = cell;
  }
  q.hist[cell] += n;
}

// How many cells from cells[i] on (at most n - i) are the same as it.
// Frames are mostly runs where they are flat or bordered with black: long
// runs are compared eight cells at a time, short ones cost one compare.
int run_at(const uint32_t* cells, int i, int n) {
  typedef uint32_t Cells8 __attribute__((vector_size(32)));
  const uint32_t c = cells[i];
  int j = i + 1;
  if (j < n && cells[j] == c) {
    const Cells8 want = Cells8{} + c;
    for (; n - j >= 8; j += 8) {
      Cells8 v;
      std::memcpy(&v, cells + j, sizeof v);
      const Cells8 differ = v ^ want;
      uint64_t w[4];
      std::memcpy(w, &differ, sizeof w);
      if ((w[0] | w[1] | w[2] | w[3]) != 0) break;
    }
    while (j < n && cells[j] == c) j++;
  }
  return j - i;
}

// Every run of equal cells of a frame of fw x fh cells, in the frame's
// order, as fn(cell, at_index, length): the cells outside `shown` are all
// black (0), so they are taken as a few long runs without being looked at,
// and only the shown cells are compared. Runs do not go on past the end of
// a shown row, so two calls may name the same cell one after the other.
template <typename FN>
void for_each_run(const uint32_t* cells, int fw, int fh, const PLACEMENT& shown, FN fn) {
  const long lead = long(shown.y) * fw + shown.x;
  if (lead > 0) fn(0u, 0L, lead);
  for (int y = 0; y < shown.h; y++) {
    const long row = long(shown.y + y) * fw + shown.x;
    const uint32_t* at = cells + row;
    for (int i = 0; i < shown.w;) {
      const int same = run_at(at, i, shown.w);
      fn(at[i], row + i, long(same));
      i += same;
    }
    const long gap = y + 1 < shown.h ? long(fw) - shown.w
                                     : long(fw) - shown.x - shown.w + long(fh - shown.y - shown.h) * fw;
    if (gap > 0) fn(0u, row + shown.w, gap);
  }
}

}  // namespace

void quant_add_frame(const uint32_t* cells, int fw, int fh, const PLACEMENT& shown) {
  const long n = long(fw) * fh;
  if (!q.hist) q.hist = hist_counts;
  // The counts are 32 bits: before they could overflow they are halved,
  // which keeps every colour counted and their proportions.
  if (q.total + uint64_t(n) > 0xF0000000u) {
    for (int i = 0; i < QUANT_CELLS; i++) q.hist[i] = (q.hist[i] + 1) / 2;
    q.total /= 2;
  }
  // Runs of one colour are counted at once: flat pictures are mostly runs.
  // A cell's first run puts it in the list of cells used, so the list
  // keeps the order in which colours first appear in the frames.
  for_each_run(cells, fw, fh, shown,
               [](uint32_t cell, long, long same) { count(cell & (QUANT_CELLS - 1), uint32_t(same)); });
  q.total += uint64_t(n);
  q.frames++;
}

void quant_take_back_frame(const uint32_t* cells, int fw, int fh, const PLACEMENT& shown) {
  if (!q.hist || q.frames <= 0) return;
  const long n = long(fw) * fh;
  // A count halved since the frame was added may not hold all of it.
  for_each_run(cells, fw, fh, shown, [](uint32_t cell, long, long same) {
    uint32_t& c = q.hist[cell & (QUANT_CELLS - 1)];
    c = c > uint32_t(same) ? c - uint32_t(same) : 0;
  });
  q.total = q.total > uint64_t(n) ? q.total - uint64_t(n) : 0;
  q.frames--;
}

void quant_add_replay_frame() { q.replay_frames++; }

long quant_frames() { return q.frames; }

namespace {

// Sets the index of a cell that has none yet.
void lut_set(uint32_t cell, uint16_t v) {
  if (q.nset == q.set_room) {
    q.set_room = q.set_room ? q.set_room * 2 : 4096;
    q.set = static_cast<uint32_t*>(alloc_grow(q.set, q.set_room * 4));
  }
  q.set[q.nset++] = cell;
  q.lut[cell] = v;
}

// Every index back to NO_INDEX.
void lut_clear() {
  for (long k = 0; k < q.nset; k++) q.lut[q.set[k]] = NO_INDEX;
  q.nset = 0;
}

void fill_lut_entry(uint32_t cell) {
  if (!q.searching) {
    static float colours[MAX_COLOURS][3];
    for (int i = 0; i < q.colours; i++)
      for (int a = 0; a < 3; a++) colours[i][a] = q.palette[i * 3 + a];
    nearest_prepare(&q.search, colours, q.colours);
    q.searching = true;
  }
  lut_set(cell, uint16_t(nearest_find(&q.search, cell_r(cell), cell_g(cell), cell_b(cell))));
}

}  // namespace

void quant_make_palette(MAP* map) {
  if (!q.frames) {
    if (map->nshades > 256) compress_colors();
    return;
  }
  if (!lut_ready) {
    std::memset(lut_indices, 0xFF, sizeof lut_indices);
    lut_ready = true;
  }
  if (q.lut) lut_clear();
  q.lut = lut_indices;

  // The picture cells with their counts, each once.
  uint32_t* cells = static_cast<uint32_t*>(alloc((q.nused + map->nshades + 1) * 4));
  uint32_t* weights = static_cast<uint32_t*>(alloc((q.nused + map->nshades + 1) * 4));
  long n = 0;
  for (long k = 0; k < q.nused; k++) {
    const uint32_t c = q.used[k];
    if (!q.hist[c]) continue;
    cells[n] = c;
    weights[n++] = q.hist[c];
    q.hist[c] = 0;
  }
  const long pictures = n;

  // The replay colours first, in their places; then the picture cells not
  // among them.
  auto level = [](uint8_t v) { return unsigned(v > 63 ? 63 : v); };
  long replay_cells = 0;
  for (int i = 0; i < map->nshades; i++) {
    const uint8_t* c = map->ct + i * 3;
    uint32_t cell = quant_cell(level(c[0]), level(c[1]), level(c[2]));
    if (q.lut[cell] == NO_INDEX) {
      lut_set(cell, uint16_t(i < NO_INDEX ? i : 0));
      replay_cells++;
    }
  }
  long picture_only = 0;
  for (long k = 0; k < pictures; k++)
    if (q.lut[cells[k]] == NO_INDEX) picture_only++;

  if (map->nshades + picture_only <= 256) {
    int next = map->nshades;
    for (long k = 0; k < pictures; k++) {
      const uint32_t i = cells[k];
      if (q.lut[i] != NO_INDEX) continue;
      uint8_t* c = map->ct + next * 3;
      c[0] = uint8_t(cell_r(i)), c[1] = uint8_t(cell_g(i)), c[2] = uint8_t(cell_b(i));
      lut_set(i, uint16_t(next++));
    }
    map->nshades = next;
    q.colours = next;
    std::memcpy(q.palette, map->ct, size_t(next) * 3);
  } else {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "Total number of colors for all frames exceeds 256.\n"
                 "Reducing the palette from %ld to 256 colors...\n",
                 replay_cells + picture_only);
    // A replay colour weighs as much as its share of a frame for every
    // replay frame (their pixels are not counted: the polygons are drawn
    // only in the second pass).
    uint64_t replay_weight = replay_cells ? uint64_t(q.replay_frames) * 64000 / uint64_t(replay_cells) : 0;
    if (replay_weight < 1) replay_weight = 1;
    if (replay_weight > 0x0FFFFFFF) replay_weight = 0x0FFFFFFF;
    enum : uint16_t { TAKEN = NO_INDEX - 1 };
    for (long k = 0; k < pictures; k++)
      if (q.lut[cells[k]] != NO_INDEX) {
        const uint64_t w = weights[k] + replay_weight;
        weights[k] = uint32_t(w > 0xFFFFFFFFu ? 0xFFFFFFFFu : w);
        q.lut[cells[k]] = TAKEN;
      }
    for (int i = 0; i < map->nshades; i++) {
      const uint8_t* c = map->ct + i * 3;
      uint32_t cell = quant_cell(level(c[0]), level(c[1]), level(c[2]));
      if (q.lut[cell] == NO_INDEX || q.lut[cell] == TAKEN) continue;
      cells[n] = cell;
      weights[n++] = uint32_t(replay_weight);
      q.lut[cell] = TAKEN;
    }
    q.colours = quant_reduce(cells, weights, int(n), q.palette, 256);
    std::memcpy(map->ct, q.palette, size_t(q.colours) * 3);
    map->nshades = q.colours;
    lut_clear();
    for (long k = 0; k < pictures; k++) fill_lut_entry(cells[k]);
  }
  alloc_free(cells);
  alloc_free(weights);
  // The statistics have served (every count is back at zero).
  q.hist = nullptr;
  alloc_free(q.used);
  q.used = nullptr;
  q.nused = q.used_room = 0;
}

void quant_map(const uint32_t* cells, uint8_t* out, int fw, int fh, const PLACEMENT& shown) {
  for_each_run(cells, fw, fh, shown, [out](uint32_t cell, long at, long same) {
    cell &= QUANT_CELLS - 1;
    uint16_t v = q.lut[cell];
    // A colour pass 0 did not see (the file changed between the passes):
    // its nearest entry, once.
    if (v == NO_INDEX) {
      fill_lut_entry(cell);
      v = q.lut[cell];
    }
    if (same == 1)
      out[at] = uint8_t(v);
    else
      std::memset(out + at, uint8_t(v), size_t(same));
  });
}

void quant_reset() {
  nearest_release(&q.search);
  if (q.hist)
    for (long k = 0; k < q.nused; k++) q.hist[q.used[k]] = 0;
  alloc_free(q.used);
  if (q.lut) lut_clear();
  alloc_free(q.set);
  std::memset(&q, 0, sizeof q);
}
