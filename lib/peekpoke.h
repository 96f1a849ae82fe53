// Block operations on raw memory. Every copy takes the source first and the
// destination second. Counts are unsigned 16-bit; a count of 0 does nothing.
#pragma once

#include <cstdint>

void stuff_words(uint16_t value, void* dest, unsigned count);
void zero_bytes(void* dest, unsigned count);
// Copies forward, first byte first: a destination one byte above the source
// repeats the first source byte through the whole block.
void copy_bytes(const void* source, void* dest, unsigned count);
void copy_words(const void* source, void* dest, unsigned count);
// count bytes as count / 2 words; an odd last byte is not copied.
void copy_structure(const void* source, void* dest, unsigned count);
void exchange_words(void* a, void* b, unsigned count);

// Little-endian loads and stores, used for every file record.
inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
