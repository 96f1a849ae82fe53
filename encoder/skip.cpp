// tnskip and tnsame: where the next stretch worth skipping, or worth a run
// packet of its own, begins. They carry the encoder's thresholds; the
// scans themselves are in scan.h.
#include "encoder/comp.h"
#include "encoder/scan.h"

int tnskip(const uint8_t* a, const uint8_t* b, int n, int mustmatch) {
  return scan::tnskip(a, b, n, mustmatch);
}

int tnsame(const uint8_t* p, int n, int mustmatch) { return scan::tnsame(p, n, mustmatch); }
