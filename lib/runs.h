// Copies and fills of the short runs that frame data is made of: a packet
// moves 1 to 128 bytes, and most move fewer than 40. The library's memcpy
// and memset, and the string instructions the compiler expands them into,
// pay a start-up cost larger than such a run; here a run is written with at
// most a few plain stores, two of which overlap to cover the lengths between
// the powers of two. Runs above 256 bytes go to the library, which is
// faster there.
//
// Every store lies within [dest, dest + n) and every load within
// [source, source + n): the caller's bounds checks on n are all the safety
// these need. Source and destination must not overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace runs {

inline void copy2(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 2); }
inline void copy4(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 4); }
inline void copy8(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 8); }
inline void copy16(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 16); }

inline void put2(uint8_t* d, uint64_t v) {
  uint16_t x = uint16_t(v);
  std::memcpy(d, &x, 2);
}
inline void put4(uint8_t* d, uint64_t v) {
  uint32_t x = uint32_t(v);
  std::memcpy(d, &x, 4);
}
inline void put8(uint8_t* d, uint64_t v) { std::memcpy(d, &v, 8); }

enum { LIBRARY_FROM = 257 };

}  // namespace runs

// Copies n bytes from source to dest.
inline void run_copy(uint8_t* dest, const uint8_t* source, size_t n) {
  using namespace runs;
  if (n >= 16) {
    if (n >= LIBRARY_FROM) {
      std::memcpy(dest, source, n);
      return;
    }
    uint8_t* last = dest + n - 16;
    const uint8_t* last_src = source + n - 16;
    while (n > 32) {
      copy16(dest, source);
      copy16(dest + 16, source + 16);
      dest += 32, source += 32, n -= 32;
    }
    if (n > 16) copy16(dest, source);
    copy16(last, last_src);
    return;
  }
  if (n >= 8) {
    copy8(dest, source);
    copy8(dest + n - 8, source + n - 8);
  } else if (n >= 4) {
    copy4(dest, source);
    copy4(dest + n - 4, source + n - 4);
  } else if (n >= 2) {
    copy2(dest, source);
    copy2(dest + n - 2, source + n - 2);
  } else if (n) {
    *dest = *source;
  }
}

// Fills n bytes with the 8-byte pattern, which repeats with period 1 (the
// same byte eight times) or 2 (a 16-bit word four times). For a word
// pattern n must be even: the overlapping stores then stay in step with it.
inline void run_pattern(uint8_t* dest, uint64_t pattern, size_t n) {
  using namespace runs;
  if (n >= 16) {
    if (n >= LIBRARY_FROM && uint8_t(pattern) == uint8_t(pattern >> 8)) {
      std::memset(dest, int(uint8_t(pattern)), n);
      return;
    }
    uint8_t* last = dest + n - 16;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi64x(int64_t(pattern));
    while (n > 32) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), v);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 16), v);
      dest += 32, n -= 32;
    }
    if (n > 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), v);
#else
    while (n > 16) {
      put8(dest, pattern);
      put8(dest + 8, pattern);
      dest += 16, n -= 16;
    }
    put8(last, pattern);
    put8(last + 8, pattern);
#endif
    return;
  }
  if (n >= 8) {
    put8(dest, pattern);
    put8(dest + n - 8, pattern);
  } else if (n >= 4) {
    put4(dest, pattern);
    put4(dest + n - 4, pattern);
  } else if (n >= 2) {
    put2(dest, pattern);
    put2(dest + n - 2, pattern);
  } else if (n) {
    *dest = uint8_t(pattern);
  }
}

// Fills n bytes with one value.
inline void run_fill(uint8_t* dest, uint8_t value, size_t n) {
  run_pattern(dest, value * 0x0101010101010101ull, n);
}

// Fills `words` 16-bit words with the word lo, hi (low byte first).
inline void run_fill_words(uint8_t* dest, uint8_t lo, uint8_t hi, size_t words) {
  uint64_t w = lo | unsigned(hi) << 8;
  run_pattern(dest, w * 0x0001000100010001ull, words * 2);
}

// One packet's pixels: n copies of source[0] when `run`, else the n bytes
// from source. Either way n bytes at source must be readable (for a run
// they are read and then masked away): with no branch on the kind, a
// frame whose runs and literals alternate without a pattern costs no
// mispredicted jumps for it.
inline void run_put(uint8_t* dest, const uint8_t* source, size_t n, bool run) {
  using namespace runs;
  if (n == 0) return;  // nothing at source to read
  const uint64_t keep = 0 - uint64_t(run);  // all ones for a run
  const uint64_t value = source[0] * 0x0101010101010101ull;
  auto pick8 = [&](const uint8_t* s) {
    uint64_t v;
    std::memcpy(&v, s, 8);
    return (v & ~keep) | (value & keep);
  };
  if (n >= 16) {
    if (n >= LIBRARY_FROM) {
      if (run)
        std::memset(dest, source[0], n);
      else
        std::memcpy(dest, source, n);
      return;
    }
    uint8_t* last = dest + n - 16;
    const uint8_t* last_src = source + n - 16;
#if defined(__SSE2__)
    const __m128i k = _mm_set1_epi64x(int64_t(keep)), v = _mm_set1_epi64x(int64_t(value));
    auto pick16 = [&](const uint8_t* s) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      return _mm_or_si128(_mm_andnot_si128(k, x), _mm_and_si128(k, v));
    };
    const __m128i tail = pick16(last_src);
    while (n > 32) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), pick16(source));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 16), pick16(source + 16));
      dest += 32, source += 32, n -= 32;
    }
    if (n > 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), pick16(source));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), tail);
#else
    const uint64_t t0 = pick8(last_src), t1 = pick8(last_src + 8);
    while (n > 16) {
      put8(dest, pick8(source));
      put8(dest + 8, pick8(source + 8));
      dest += 16, source += 16, n -= 16;
    }
    put8(last, t0);
    put8(last + 8, t1);
#endif
    return;
  }
  if (n >= 8) {
    const uint64_t a = pick8(source), b = pick8(source + n - 8);
    put8(dest, a);
    put8(dest + n - 8, b);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, source, 4);
    std::memcpy(&b, source + n - 4, 4);
    a = (a & ~uint32_t(keep)) | (uint32_t(value) & uint32_t(keep));
    b = (b & ~uint32_t(keep)) | (uint32_t(value) & uint32_t(keep));
    put4(dest, a);
    put4(dest + n - 4, b);
  } else if (n >= 2) {
    uint16_t a, b;
    std::memcpy(&a, source, 2);
    std::memcpy(&b, source + n - 2, 2);
    a = uint16_t((a & ~keep) | (value & keep));
    b = uint16_t((b & ~keep) | (value & keep));
    put2(dest, a);
    put2(dest + n - 2, b);
  } else {
    *dest = *source;
  }
}
