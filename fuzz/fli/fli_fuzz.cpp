// Frame records from outside: the decoder must stay within the frame and
// the form whatever the bytes say.
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/fli.h"
#include "lib/fliread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The player's frame buffer: the record at its start, the rest unused.
  static std::vector<uint8_t> frame(FLI_COMP_BUF);
  std::memset(frame.data(), 0, frame.size());
  std::memcpy(frame.data(), data, size < frame.size() ? size : frame.size());
  std::vector<uint8_t> pixels(64000, 0), cmap(768, 0);
  VIDEO_FORM form{0, 0, 320, 200, 320, pixels.data(), cmap.data(), 0};
  decode_fli_frame(&form, frame.data(), 0);
  return 0;
}
