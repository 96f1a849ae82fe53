// FLC frame records from outside: two bytes of width and height (1 to
// 256 each), then the record. The decoder must stay within the record and
// within a picture of exactly that size whatever the bytes say (the
// picture, its scratch copy and the record are blocks of their own exact sizes, so the
// sanitizer sees a byte read or written past either).
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/flcread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int w = data[0] + 1, h = data[1] + 1;
  std::vector<uint8_t> record(data + 2, data + size);
  std::vector<uint8_t> pixels(size_t(w) * h, 0), scratch(size_t(w) * h), cmap(768, 0);
  FLC_PICTURE pic{pixels.data(), w, h, cmap.data(), 0, 0, scratch.data()};
  decode_flc_frame(record.data(), record.size(), &pic);
  return 0;
}
