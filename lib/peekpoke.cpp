#include "lib/peekpoke.h"

#include <cstring>

void stuff_words(uint16_t value, void* dest, unsigned count) {
  uint8_t* d = static_cast<uint8_t*>(dest);
  uint8_t lo = uint8_t(value), hi = uint8_t(value >> 8);
  if (lo == hi) {
    std::memset(d, lo, size_t(count) * 2);
    return;
  }
  for (unsigned i = 0; i < count; i++) {
    d[2 * i] = lo;
    d[2 * i + 1] = hi;
  }
}

void zero_bytes(void* dest, unsigned count) {
  if (count) std::memset(dest, 0, count);
}

void copy_bytes(const void* source, void* dest, unsigned count) {
  const uint8_t* s = static_cast<const uint8_t*>(source);
  uint8_t* d = static_cast<uint8_t*>(dest);
  // Forward, byte by byte, when the destination overlaps above the source:
  // that repeats the leading bytes, as a plain forward copy does.
  if (d > s && d < s + count) {
    for (unsigned i = 0; i < count; i++) d[i] = s[i];
    return;
  }
  if (count) std::memmove(d, s, count);
}

void copy_words(const void* source, void* dest, unsigned count) {
  const uint8_t* s = static_cast<const uint8_t*>(source);
  uint8_t* d = static_cast<uint8_t*>(dest);
  size_t n = size_t(count) * 2;
  if (d > s && d < s + n) {
    // Forward, a whole word at a time: each word is read before it is
    // stored, as a word copy does.
    for (size_t i = 0; i < n; i += 2) {
      uint8_t lo = s[i], hi = s[i + 1];
      d[i] = lo;
      d[i + 1] = hi;
    }
    return;
  }
  if (n) std::memmove(d, s, n);
}

void copy_structure(const void* source, void* dest, unsigned count) {
  copy_words(source, dest, count / 2);
}

void exchange_words(void* a, void* b, unsigned count) {
  uint8_t* x = static_cast<uint8_t*>(a);
  uint8_t* y = static_cast<uint8_t*>(b);
  for (size_t i = 0; i < size_t(count) * 2; i += 2) {
    uint8_t t0 = x[i], t1 = x[i + 1];
    x[i] = y[i];
    x[i + 1] = y[i + 1];
    y[i] = t0;
    y[i + 1] = t1;
  }
}
