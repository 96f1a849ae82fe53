// The byte scans of the frame encoder, inline so that the encoder's inner
// loops pay no call for each packet. Sixteen bytes are compared at a time
// where the processor has SSE2, eight (in 64-bit words) otherwise, and the
// last few one by one; only blocks lying wholly inside the n elements are
// loaded. comp.cpp and skip.cpp give them their out-of-line names.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(FB_SCAN_PORTABLE)
#include <emmintrin.h>
#endif

namespace scan {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;
constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
constexpr uint64_t kLanes = 0x0001000100010001ull;
constexpr uint64_t kLaneHigh = 0x8000800080008000ull;
constexpr uint64_t kLaneLow15 = 0x7fff7fff7fff7fffull;

// Little-endian load: the lowest byte of the word is the first in memory,
// so "first" below means "lowest set bit".
inline uint64_t load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Bit 7 of every byte of x that is not zero. Exact: no carry crosses a byte.
inline uint64_t nonzero_bytes(uint64_t x) { return (((x & kLow7) + kLow7) | x) & kHigh; }
// Bit 7 of every byte of x that is zero.
inline uint64_t zero_bytes(uint64_t x) { return ~nonzero_bytes(x) & kHigh; }
// Bit 15 of every zero 16-bit lane of x.
inline uint64_t zero_lanes(uint64_t x) {
  return ~((((x & kLaneLow15) + kLaneLow15) | x) & kLaneHigh) & kLaneHigh;
}

// Index of the first byte (lane) holding a set bit; m must not be 0.
inline int first_byte(uint64_t m) { return std::countr_zero(m) >> 3; }
inline int first_lane(uint64_t m) { return std::countr_zero(m) >> 4; }

#if defined(__SSE2__) && !defined(FB_SCAN_PORTABLE)
// One bit per byte position: set where the 16 bytes at a and b are equal.
inline unsigned eq16(const uint8_t* a, const uint8_t* b) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
}
inline unsigned eq16(const uint8_t* a, __m128i v) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, v)));
}
#endif

// Bit k set where a[k] == b[k], for the 16 positions from a and b.
inline unsigned eq_bits16(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__) && !defined(FB_SCAN_PORTABLE)
  return eq16(a, b);
#else
  // Bit 7 of each agreeing byte, gathered into the top byte by a multiply
  // whose partial products land on distinct bits.
  auto half = [](const uint8_t* x, const uint8_t* y) {
    const uint64_t m = zero_bytes(load8(x) ^ load8(y)) >> 7;
    return unsigned((m * 0x0102040810204080ull) >> 56);
  };
  return half(a, b) | half(a + 8, b + 8) << 8;
#endif
}

// The same for positions k .. k+15, with only positions below `limit`
// looked at (and reported); a and b are readable below `limit`.
inline unsigned eq_bits16(const uint8_t* a, const uint8_t* b, int k, int limit) {
  if (k + 16 <= limit) return eq_bits16(a + k, b + k);
  if (k >= limit) return 0;
  if (limit >= 16) return eq_bits16(a + limit - 16, b + limit - 16) >> (k + 16 - limit);
  unsigned m = 0;
  for (int i = k; i < limit; ++i) m |= unsigned(a[i] == b[i]) << (i - k);
  return m;
}

inline int bsame(const uint8_t* p, int n) {
  if (n <= 0) return 0;
  int i = 0;
#if defined(__SSE2__) && !defined(FB_SCAN_PORTABLE)
  const __m128i v = _mm_set1_epi8(char(p[0]));
  for (; i + 16 <= n; i += 16) {
    const unsigned m = eq16(p + i, v);
    if (m != 0xFFFF) return i + std::countr_zero(~m);
  }
#endif
  const uint64_t v8 = p[0] * kOnes;
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = load8(p + i) ^ v8;
    if (x) return i + first_byte(x);
  }
  while (i < n && p[i] == p[0]) ++i;
  return i;
}

inline int bcompare(const uint8_t* a, const uint8_t* b, int n) {
  int i = 0;
#if defined(__SSE2__) && !defined(FB_SCAN_PORTABLE)
  for (; i + 16 <= n; i += 16) {
    const unsigned m = eq16(a + i, b + i);
    if (m != 0xFFFF) return i + std::countr_zero(~m);
  }
#endif
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = load8(a + i) ^ load8(b + i);
    if (x) return i + first_byte(x);
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

inline int bcontrast(const uint8_t* a, const uint8_t* b, int n) {
  int i = 0;
#if defined(__SSE2__) && !defined(FB_SCAN_PORTABLE)
  for (; i + 16 <= n; i += 16) {
    const unsigned m = eq16(a + i, b + i);
    if (m) return i + std::countr_zero(m);
  }
#endif
  for (; i + 8 <= n; i += 8) {
    const uint64_t same = zero_bytes(load8(a + i) ^ load8(b + i));
    if (same) return i + first_byte(same);
  }
  while (i < n && a[i] != b[i]) ++i;
  return i;
}

inline int tnskip(const uint8_t* a, const uint8_t* b, int n, int mustmatch) {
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
// reaching it), so that is what is searched for, a block at a time: a bit
// per offset k saying p[k] == p[k+1], and mustmatch-1 such bits in a row.
inline int tnsame(const uint8_t* p, int n, int mustmatch) {
  if (n < 0) n = 0;
  if (mustmatch <= 1) return 0;  // every offset starts such a stretch
  if (n < mustmatch) return n;
  int j = 0;
#if defined(__SSE2__) && !defined(FB_SCAN_PORTABLE)
  if (mustmatch <= 17) {
    // One pair of loads decides the offsets j .. j+17-mustmatch.
    const int step = 18 - mustmatch;
    for (; j + 17 <= n; j += step) {
      const unsigned eq = eq16(p + j, p + j + 1);
      unsigned hit = eq;
      for (int t = 1; t < mustmatch - 1 && hit; ++t) hit &= eq >> t;
      if (hit) return j + std::countr_zero(hit);
    }
  }
#endif
  if (mustmatch <= 9) {
    const int step = 10 - mustmatch;
    for (; j + 9 <= n; j += step) {
      const uint64_t eq = zero_bytes(load8(p + j) ^ load8(p + j + 1));
      uint64_t hit = eq;
      for (int t = 1; t < mustmatch - 1 && hit; ++t) hit &= eq >> (8 * t);
      if (hit) return j + first_byte(hit);
    }
  }
  for (; j + mustmatch <= n; ++j) {
    int m = 1;
    while (m < mustmatch && p[j + m] == p[j]) ++m;
    if (m == mustmatch) return j;
  }
  return n;
}

}  // namespace scan
