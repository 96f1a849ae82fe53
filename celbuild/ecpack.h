// The animation palette: merging replay colour maps, looking colours up,
// and reducing the palette to 256 colours.
#pragma once

#include <cstdint>

struct MAP {
  int nshades;
  uint8_t* ct;  // three bytes (red, green, blue) per entry
};

extern MAP table;                  // the animation palette
extern int tmap;                   // room of table.ct in entries
extern const uint8_t zvcmap[768];  // the palette's starting content

int newcolor(int color, MAP* curmap, int add_mode);
void compress_colors();
void pack_cmap(const uint8_t* srcmap, long srccount, uint8_t* destmap, int destcount);
int find_newc(int maxnew, uint8_t* destmap, int threshold);
int closestc(const uint8_t* rgb, const uint8_t* map, int count);
// The squared distance between two colours. Inline: the palette reduction
// takes it for every pair of colours it holds against each other.
inline int color_dif(const uint8_t* a, const uint8_t* b) {
  int dr = int(a[0]) - int(b[0]);
  int dg = int(a[1]) - int(b[1]);
  int db = int(a[2]) - int(b[2]);
  return dr * dr + dg * dg + db * db;
}
void zero_structure(void* p, int n);
