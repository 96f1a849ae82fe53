// Placeholder palette until the real merge and reduction land.
#include "celbuild/ecpack.h"

MAP table;
int tmap = 256;
const uint8_t zvcmap[768] = {};

int newcolor(int, MAP*, int) { return 0; }
void compress_colors() {}
void pack_cmap(const uint8_t*, long, uint8_t*, int) {}
int find_newc(int, uint8_t*, int) { return 0; }
int closestc(const uint8_t*, const uint8_t*, int) { return 0; }
int color_dif(const uint8_t*, const uint8_t*) { return 0; }
void zero_structure(void*, int) {}
