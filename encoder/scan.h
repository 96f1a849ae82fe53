// Word-at-a-time helpers shared by the scanning primitives. Words are
// loaded little-endian, so the lowest byte of a word is the first in memory
// and "first" means "lowest set bit".
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace scan {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;
constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
constexpr uint64_t kLanes = 0x0001000100010001ull;
constexpr uint64_t kLaneHigh = 0x8000800080008000ull;
constexpr uint64_t kLaneLow15 = 0x7fff7fff7fff7fffull;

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

}  // namespace scan
