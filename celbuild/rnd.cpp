// Placeholder until the replay reader lands: a replay file stops the run.
#include "celbuild/rnd.h"

#include <cstdio>
#include <cstdlib>

void rnd_begin(const char* name, int) {
  std::fprintf(stderr, "Rendering replay files are not supported yet: %s\n", name);
  std::exit(255);
}
int rnd_draw() { return 0; }
void rnd_end() {}
