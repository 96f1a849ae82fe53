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
int color_dif(const uint8_t* a, const uint8_t* b);
void zero_structure(void* p, int n);
