// tnskip and tnsame: where the next stretch worth skipping, or worth a run
// packet of its own, begins. They carry the encoder's thresholds.
#include "encoder/comp.h"
#include "encoder/scan.h"

int tnskip(const uint8_t* a, const uint8_t* b, int n, int mustmatch) {
  if (n <= 0) return 0;
  if (mustmatch < 0) mustmatch = 0;
  int i = 0;  // also the count to send so far
  int r = n;
  for (;;) {
    const int k = bcontrast(a + i, b + i, r);
    i += k;
    r -= k;
    if (r < mustmatch) return bcompare(a + i, b + i, r) == r ? i : n;
    const int j = bcompare(a + i, b + i, mustmatch);
    if (j == mustmatch) return i;
    // Too few agreeing positions to skip; the one after them differs.
    i += j;
    r -= j;
  }
}

// Stepping from run to run until one of mustmatch bytes starts gives the
// first offset j with j + mustmatch <= n at which mustmatch equal bytes
// begin (no earlier offset can start such a stretch without an earlier run
// reaching it), so that is what is searched for here, a word at a time.
int tnsame(const uint8_t* p, int n, int mustmatch) {
  if (n < 0) n = 0;
  if (mustmatch <= 1) return 0;  // every offset starts such a stretch
  if (n < mustmatch) return n;
  int j = 0;
  if (mustmatch <= 9) {
    // Bit 7 of byte k of `eq` is set when p[j+k] == p[j+k+1]; a stretch of
    // mustmatch equal bytes at j+k is mustmatch-1 such bits in a row. One
    // pair of loads decides the offsets j .. j+9-mustmatch.
    const int step = 10 - mustmatch;
    for (; j + 9 <= n; j += step) {
      const uint64_t eq = scan::zero_bytes(scan::load8(p + j) ^ scan::load8(p + j + 1));
      uint64_t hit = eq;
      for (int t = 1; t < mustmatch - 1 && hit; ++t) hit &= eq >> (8 * t);
      if (hit) return j + scan::first_byte(hit);
    }
  }
  for (; j + mustmatch <= n; ++j) {
    int m = 1;
    while (m < mustmatch && p[j + m] == p[j]) ++m;
    if (m == mustmatch) return j;
  }
  return n;
}
