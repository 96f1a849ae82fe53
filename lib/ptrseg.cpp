/*
 * Converts pointers to and from integers, and joins or splits 32-bit values as 16-bit halves.
 */
#include "lib/ptrseg.h"

long pt_to_long(const void* p) { return long(reinterpret_cast<uintptr_t>(p)); }

uint8_t* norm_pointer(void* p) { return static_cast<uint8_t*>(p); }

uint8_t* enorm_pointer(void* p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  // Adding the lowest address bit turns 0x1001 into 0x1002 and leaves 0x1000 alone.
  return static_cast<uint8_t*>(p) + (a & 1);
}

uint8_t* long_to_pt(long address) { return reinterpret_cast<uint8_t*>(uintptr_t(address)); }

uint32_t make_long(uint16_t low, uint16_t high) { return (uint32_t(high) << 16) | low; }

uint16_t ptr_offset(uint32_t value) { return uint16_t(value); }

uint16_t ptr_seg(uint32_t value) { return uint16_t(value >> 16); }
