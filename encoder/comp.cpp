// bsame, fsame, bcompare, fcompare, bcontrast, fcontrast.
//
// The scans go eight bytes at a time: a 64-bit load of each buffer, an
// exclusive or, and the position of the first (non)zero byte or 16-bit lane
// picked out of the word. Only whole words that lie inside the n elements
// are loaded; the last few elements are looked at one by one.
#include "encoder/comp.h"

#include "encoder/scan.h"

int bsame(const uint8_t* p, int n) {
  if (n <= 0) return 0;
  const uint64_t v = p[0] * scan::kOnes;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = scan::load8(p + i) ^ v;
    if (x) return i + scan::first_byte(x);
  }
  while (i < n && p[i] == p[0]) ++i;
  return i;
}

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

int bcompare(const uint8_t* a, const uint8_t* b, int n) {
  if (n <= 0) return 0;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint64_t x0 = scan::load8(a + i) ^ scan::load8(b + i);
    const uint64_t x1 = scan::load8(a + i + 8) ^ scan::load8(b + i + 8);
    if (x0 | x1) return x0 ? i + scan::first_byte(x0) : i + 8 + scan::first_byte(x1);
  }
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = scan::load8(a + i) ^ scan::load8(b + i);
    if (x) return i + scan::first_byte(x);
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

int fcompare(const uint8_t* a, const uint8_t* b, int n) {
  if (n <= 0) return 0;
  // A word agrees when both its bytes do: the leading agreeing words are
  // the leading agreeing bytes, halved.
  return bcompare(a, b, 2 * n) / 2;
}

int bcontrast(const uint8_t* a, const uint8_t* b, int n) {
  if (n <= 0) return 0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t same = scan::zero_bytes(scan::load8(a + i) ^ scan::load8(b + i));
    if (same) return i + scan::first_byte(same);
  }
  while (i < n && a[i] != b[i]) ++i;
  return i;
}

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
