// The animation palette. Every replay file's colour map is merged into one
// palette in the first pass (exact duplicates once, in order of first
// appearance); when that collects more than 256 colours the palette is
// reduced to 256 well-spread ones by a threshold search. In the second pass
// every polygon colour is looked up: the exact colour, else the nearest.
#include "celbuild/ecpack.h"

#include <cstdio>
#include <cstring>

#include "celbuild/run.h"
#include "lib/peekpoke.h"

MAP table;
int tmap = 256;

// The palette's starting content: a grey ramp, rings of hues at falling
// lightness, further greys and a few single colours.
const uint8_t zvcmap[768] = {
    0, 0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6, 8, 8, 8, 10, 10, 10, 12, 12, 12, 14, 14, 14,  // 0-7
    16, 16, 16, 18, 18, 18, 20, 20, 20, 22, 22, 22, 24, 24, 24, 26, 26, 26, 28, 28, 28, 30, 30, 30,  // 8-15
    33, 33, 33, 35, 35, 35, 37, 37, 37, 39, 39, 39, 41, 41, 41, 43, 43, 43, 45, 45, 45, 47, 47, 47,  // 16-23
    49, 49, 49, 51, 51, 51, 53, 53, 53, 55, 55, 55, 57, 57, 57, 59, 59, 59, 61, 61, 61, 63, 63, 63,  // 24-31
    63, 51, 51, 63, 63, 51, 51, 63, 51, 51, 63, 63, 51, 51, 63, 63, 51, 63, 63, 39, 39, 63, 51, 39,  // 32-39
    63, 63, 39, 51, 63, 39, 39, 63, 39, 39, 63, 51, 39, 63, 63, 39, 51, 63, 39, 39, 63, 51, 39, 63,  // 40-47
    63, 39, 63, 63, 39, 51, 63, 27, 27, 63, 39, 27, 63, 51, 27, 63, 63, 27, 51, 63, 27, 39, 63, 27,  // 48-55
    27, 63, 27, 27, 63, 39, 27, 63, 51, 27, 63, 63, 27, 51, 63, 27, 39, 63, 27, 27, 63, 39, 27, 63,  // 56-63
    51, 27, 63, 63, 27, 63, 63, 27, 51, 63, 27, 39, 63, 15, 15, 63, 27, 15, 63, 39, 15, 63, 51, 15,  // 64-71
    63, 63, 15, 51, 63, 15, 39, 63, 15, 27, 63, 15, 15, 63, 15, 15, 63, 27, 15, 63, 39, 15, 63, 51,  // 72-79
    15, 63, 63, 15, 51, 63, 15, 39, 63, 15, 27, 63, 15, 15, 63, 27, 15, 63, 39, 15, 63, 51, 15, 63,  // 80-87
    63, 15, 63, 63, 15, 51, 63, 15, 39, 63, 15, 27, 63, 3, 15, 63, 3, 3, 63, 15, 3, 63, 27, 3,  // 88-95
    63, 39, 3, 63, 51, 3, 63, 63, 3, 51, 63, 3, 39, 63, 3, 27, 63, 3, 15, 63, 3, 3, 63, 3,  // 96-103
    3, 63, 15, 3, 63, 27, 3, 63, 39, 3, 63, 51, 3, 63, 63, 3, 51, 63, 3, 39, 63, 3, 27, 63,  // 104-111
    3, 15, 63, 3, 3, 63, 15, 3, 63, 27, 3, 63, 39, 3, 63, 51, 3, 63, 63, 3, 63, 63, 3, 51,  // 112-119
    63, 3, 39, 63, 3, 27, 51, 3, 15, 51, 3, 3, 51, 15, 3, 51, 27, 3, 51, 39, 3, 51, 51, 3,  // 120-127
    39, 51, 3, 27, 51, 3, 15, 51, 3, 3, 51, 3, 3, 51, 15, 3, 51, 27, 3, 51, 39, 3, 51, 51,  // 128-135
    3, 39, 51, 3, 27, 51, 3, 15, 51, 3, 3, 51, 15, 3, 51, 27, 3, 51, 39, 3, 51, 51, 3, 51,  // 136-143
    51, 3, 39, 51, 3, 27, 39, 3, 15, 39, 3, 3, 39, 15, 3, 39, 27, 3, 39, 39, 3, 27, 39, 3,  // 144-151
    15, 39, 3, 3, 39, 3, 3, 39, 15, 3, 39, 27, 3, 39, 39, 3, 27, 39, 3, 15, 39, 3, 3, 39,  // 152-159
    15, 3, 39, 27, 3, 39, 39, 3, 39, 39, 3, 27, 27, 3, 15, 27, 3, 3, 27, 15, 3, 27, 27, 3,  // 160-167
    15, 27, 3, 3, 27, 3, 3, 27, 15, 3, 27, 27, 3, 15, 27, 3, 3, 27, 15, 3, 27, 27, 3, 27,  // 168-175
    15, 3, 3, 15, 15, 3, 3, 15, 3, 3, 15, 15, 3, 3, 15, 15, 3, 15, 27, 15, 15, 27, 27, 15,  // 176-183
    15, 27, 15, 15, 27, 27, 15, 15, 27, 27, 15, 27, 39, 15, 15, 39, 27, 15, 39, 39, 15, 27, 39, 15,  // 184-191
    15, 39, 15, 15, 39, 27, 15, 39, 39, 15, 27, 39, 15, 15, 39, 27, 15, 39, 39, 15, 39, 39, 15, 27,  // 192-199
    51, 15, 15, 51, 27, 15, 51, 39, 15, 51, 51, 15, 39, 51, 15, 27, 51, 15, 15, 51, 15, 15, 51, 27,  // 200-207
    15, 51, 39, 15, 51, 51, 15, 39, 51, 15, 27, 51, 15, 15, 51, 27, 15, 51, 39, 15, 51, 51, 15, 51,  // 208-215
    51, 15, 39, 51, 15, 27, 51, 27, 27, 51, 39, 27, 51, 51, 27, 39, 51, 27, 27, 51, 27, 27, 51, 39,  // 216-223
    27, 51, 51, 27, 39, 51, 27, 27, 51, 39, 27, 51, 51, 27, 51, 51, 27, 39, 51, 39, 39, 51, 51, 39,  // 224-231
    39, 51, 39, 39, 51, 51, 39, 39, 51, 51, 39, 51, 39, 27, 27, 39, 39, 27, 27, 39, 27, 27, 39, 39,  // 232-239
    27, 27, 39, 39, 27, 39, 3, 3, 3, 15, 15, 15, 27, 27, 27, 39, 39, 39, 51, 51, 51, 63, 63, 63,  // 240-247
    63, 22, 3, 39, 7, 5, 36, 36, 63, 0, 0, 0, 22, 22, 22, 38, 38, 38, 52, 52, 52, 63, 0, 0,  // 248-255
};

namespace {

// State of one scan of the reduction: how many colours the destination
// holds, and where the scan stands in the source.
int taken;
const uint8_t* src_next;
long src_left;

// The index of the first of the n entries of map holding exactly rgb, or -1.
int find_exact(const uint8_t* rgb, const uint8_t* map, int n) {
  for (int i = 0; i < n; i++, map += 3)
    if (map[0] == rgb[0] && map[1] == rgb[1] && map[2] == rgb[2]) return i;
  return -1;
}

}  // namespace

void zero_structure(void* p, int n) {
  if (n > 0) std::memset(p, 0, size_t(n));
}

int closestc(const uint8_t* rgb, const uint8_t* map, int count) {
  int32_t best = 62000;  // above every distance: the first entry always wins it
  int result = 0;
  for (int i = 0; i < count; i++, map += 3) {
    int32_t d = color_dif(rgb, map);
    if (d < best) {
      best = d;
      result = i;
    }
  }
  return result;
}

int newcolor(int color, MAP* curmap, int add_mode) {
  if (add_mode) {
    const uint8_t* c = curmap->ct;
    for (int j = 0; j < curmap->nshades; j++, c += 3) {
      if (find_exact(c, table.ct, table.nshades) >= 0) continue;
      if (table.nshades >= tmap - 1) {
        tmap += 256;
        table.ct = static_cast<uint8_t*>(alloc_grow(table.ct, long(tmap) * 3));
      }
      copy_bytes(c, table.ct + 3 * table.nshades, 3);
      table.nshades++;
    }
    return 0;
  }
  const uint8_t* c = curmap->ct + 3 * color;
  int i = find_exact(c, table.ct, table.nshades);
  if (i >= 0) return i;
  return closestc(c, table.ct, 256);
}

namespace {

// Whether the nearest of the first count colours of map lies within the
// threshold of rgb: the scan stops at the first colour that does, which
// decides as the nearest one would.
bool near_one_of(const uint8_t* rgb, const uint8_t* map, int count, int threshold) {
  for (int i = 0; i < count; i++, map += 3)
    if (color_dif(rgb, map) <= threshold) return true;
  return false;
}

}  // namespace

int find_newc(int maxnew, uint8_t* destmap, int threshold) {
  int count = 0;
  while (count < maxnew && --src_left >= 0) {
    if (taken == 0 || !near_one_of(src_next, destmap, taken, threshold)) {
      copy_bytes(src_next, destmap + 3 * taken, 3);
      taken++;
      count++;
    }
    src_next += 3;
  }
  return count;
}

void pack_cmap(const uint8_t* srcmap, long srccount, uint8_t* destmap, int destcount) {
  int hi = destcount < 128 ? 3969 : 100;
  int lo = 0;
  int threshold = 50;
  if (destcount >= srccount) {
    if (srccount > 0) copy_bytes(srcmap, destmap, unsigned(srccount * 3));
    return;
  }
  // The largest threshold that still lets enough colours through.
  do {
    taken = 0;
    src_next = srcmap;
    src_left = srccount;
    int n = find_newc(destcount, destmap, threshold);
    if (n >= destcount)
      lo = threshold;
    else
      hi = threshold;
    threshold = (hi + lo) / 2;
  } while (hi - lo > 1);

  taken = 0;
  src_next = srcmap;
  src_left = srccount;
  zero_structure(destmap, 768);
  find_newc(destcount, destmap, hi);
  // Fill the places left with colours farther than ever smaller thresholds
  // from those taken. A scan at threshold 0 takes every colour not yet
  // present, so after it nothing more can come: a source with fewer
  // different colours than places leaves the rest at 0 instead of scanning
  // for ever.
  while (taken < destcount && hi >= 0) {
    src_next = srcmap;
    src_left = srccount;
    find_newc(destcount - taken, destmap, hi);
    if (hi == 0) break;
    hi /= 2;
  }
}

void compress_colors() {
  std::fprintf(stderr,
               "Total number of colors for all frames exceeds 256.\n"
               "Compressing the palette from %d to 256 colors...\n",
               table.nshades);
  uint8_t* dest = static_cast<uint8_t*>(alloc(768));
  pack_cmap(table.ct, table.nshades, dest, 256);
  table.nshades = 256;
  alloc_free(table.ct);
  table.ct = dest;
  tmap = 256;  // the block now holds 256 entries
}
