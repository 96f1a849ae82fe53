// bsame, fsame, bcompare, fcompare, bcontrast, fcontrast.
//
// The byte scans are in scan.h. The word forms go four words at a time: a
// 64-bit load of each buffer, an exclusive or, and the first (non)zero
// 16-bit lane picked out of the result; only whole blocks inside the n
// words are loaded, the last few words are looked at one by one.
#include "encoder/comp.h"

#include "encoder/scan.h"

int bsame(const uint8_t* p, int n) { return scan::bsame(p, n); }

int fsame(const uint8_t* p, int n) {
  if (n <= 0) return 0;
  const uint16_t w0 = uint16_t(p[0] | (p[1] << 8));
  const uint64_t v = w0 * scan::kLanes;
  int i = 0;  // in words
  for (; i + 4 <= n; i += 4) {
    const uint64_t x = scan::load8(p + 2 * i) ^ v;
    if (x) return i + scan::first_lane(x);
  }
  while (i < n && p[2 * i] == p[0] && p[2 * i + 1] == p[1]) ++i;
  return i;
}

int bcompare(const uint8_t* a, const uint8_t* b, int n) { return scan::bcompare(a, b, n); }

int fcompare(const uint8_t* a, const uint8_t* b, int n) {
  if (n <= 0) return 0;
  // A word agrees when both its bytes do: the leading agreeing words are
  // the leading agreeing bytes, halved.
  return bcompare(a, b, 2 * n) / 2;
}

int bcontrast(const uint8_t* a, const uint8_t* b, int n) { return scan::bcontrast(a, b, n); }

int fcontrast(const uint8_t* a, const uint8_t* b, int n) {
  if (n <= 0) return 0;
  int i = 0;  // in words
  for (; i + 4 <= n; i += 4) {
    const uint64_t same = scan::zero_lanes(scan::load8(a + 2 * i) ^ scan::load8(b + 2 * i));
    if (same) return i + scan::first_lane(same);
  }
  while (i < n && (a[2 * i] != b[2 * i] || a[2 * i + 1] != b[2 * i + 1])) ++i;
  return i;
}
