// Address operations. In a flat address space the normal form of a pointer
// is the pointer itself; what callers rely on is that end positions can be
// subtracted to give byte counts, and that enorm_pointer moves an odd
// address up to the next even one (every encoded chunk has an even length).
#pragma once

#include <cstdint>

long pt_to_long(const void* p);
uint8_t* norm_pointer(void* p);
uint8_t* enorm_pointer(void* p);
uint8_t* long_to_pt(long address);
uint32_t make_long(uint16_t low, uint16_t high);
uint16_t ptr_offset(uint32_t value);
uint16_t ptr_seg(uint32_t value);
