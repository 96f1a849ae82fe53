// Bytes in as the list file of "celbuild LIST OUT": its lines name the
// fixed drawings of converter_run.h (slides, replay files, library entries,
// names without extension, broken drawings) or nothing at all; the whole
// converter runs over them into an FLI file in memory that is read back and
// checked. Nothing touches the disk.
//
// When the bytes begin with ">", the rest of that first line is the output
// name given on the command line instead of OUT (so outputs with and
// without extension, and outputs that name the list or a drawing, are
// reached). Only the first lines are taken, so that one input never makes
// more than a few frames.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/common/converter_run.h"
#include "platform/dosfs.h"

namespace {

constexpr size_t kMostBytes = 512;
constexpr int kMostLines = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  size_t n = size < kMostBytes ? size : kMostBytes;
  std::string output = "OUT";
  size_t from = 0;
  if (n > 0 && text[0] == '>') {
    const void* end = std::memchr(text, '\n', n);
    size_t line = end ? size_t(static_cast<const char*>(end) - text) : n;
    output.assign(text + 1, line - 1);
    output = output.c_str();  // as far as a command-line argument goes
    from = end ? line + 1 : n;
  }
  // The list: at most kMostLines lines of what follows.
  size_t to = from;
  for (int lines = 0; to < n && lines < kMostLines; to++)
    if (text[to] == '\n') lines++;
  // The name as the converter creates it (an empty name is no argument).
  std::string created = output;
  if (!std::strchr(dosfs_last_component(created.c_str()), '.')) created += ".fli";

  serve_fuzz_drawings();
  dosfs_memory_file("FUZZ.LST", text + from, to - from);
  run_converter({"celbuild", "FUZZ.LST", output}, created.c_str());
  return 0;
}
