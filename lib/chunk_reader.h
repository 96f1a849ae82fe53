// The bounded reader every frame decoder takes its chunk through: a
// position and an end, "take n bytes or fail". Nothing is read past the end
// whatever the bytes say; a decoder that gets a failure ends its chunk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/peekpoke.h"

struct ChunkReader {
  const uint8_t* p;
  const uint8_t* end;

  size_t left() const { return size_t(end - p); }
  // The next n bytes, or null when fewer are left.
  const uint8_t* take(size_t n) {
    if (left() < n) return nullptr;
    const uint8_t* at = p;
    p += n;
    return at;
  }
  bool byte(unsigned* v) {
    if (p >= end) return false;
    *v = *p++;
    return true;
  }
  bool sbyte(int* v) {
    if (p >= end) return false;
    *v = int8_t(*p++);
    return true;
  }
  bool word(unsigned* v) {
    if (left() < 2) return false;
    *v = get16(p);
    p += 2;
    return true;
  }
};

// Colour packets, as both animation formats store them: a word count; each
// packet a skip byte, a count byte (0 for 256) and that many red, green,
// blue triples. `each(index, count, rgb)` gets every packet once it is known
// to lie inside the 256 registers; 0 when the chunk ends early or a packet
// would run past the last register.
template <class Each>
int read_colour_packets(ChunkReader in, Each each) {
  unsigned packets;
  if (!in.word(&packets)) return 0;
  unsigned index = 0;
  for (unsigned i = 0; i < packets; i++) {
    unsigned skip, count;
    if (!in.byte(&skip) || !in.byte(&count)) return 0;
    if (count == 0) count = 256;
    index += skip;
    const uint8_t* rgb = in.take(size_t(count) * 3);
    if (!rgb || index + count > 256) return 0;
    each(index, count, rgb);
    index += count;
  }
  return 1;
}
