// One drawing through the whole converter, as "celbuild DRAWING OUT" runs
// it: the reader, the animation palette, the compression of every frame,
// the writer and the ring frame, into an FLI file in memory that is read
// back with the player's decoder (see converter_run.h). Nothing touches
// the disk.
//
// The first byte chooses how the rest is taken: bit 0 a slide (a slide
// library entry when the bytes begin like a library: its first entry) or a
// rendering replay file; bit 1 the drawing alone, or listed after a fixed
// slide, so that its picture is also compressed against another one and
// the ring frame has changes to carry.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/common/converter_run.h"
#include "platform/dosfs.h"

namespace {

// The name of the first entry of a library's directory, or "X" when there
// is none.
std::string first_entry(const uint8_t* data, size_t size) {
  std::string name;
  for (size_t i = 32; i < size && i < 32 + 31 && data[i]; i++) name.push_back(char(data[i]));
  return name.empty() ? "X" : name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t how = data[0];
  const uint8_t* drawing = data + 1;
  const size_t length = size - 1;
  const bool replay = how & 1;
  const bool listed = how & 2;

  static const char kLibrary[] = "Drafton Slide Library";
  const bool library =
      !replay && length >= sizeof kLibrary - 1 && std::memcmp(drawing, kLibrary, sizeof kLibrary - 1) == 0;
  std::string input = replay ? "FUZZ.RND" : library ? "FUZZ(" + first_entry(drawing, length) + ").SLD" : "FUZZ.SLD";
  dosfs_memory_file(replay ? "FUZZ.RND" : library ? "FUZZ.SLB" : "FUZZ.SLD", drawing, length);
  std::string list;
  if (listed) {
    serve_fuzz_drawings();
    list = "A.SLD\n" + input + "\n";
    dosfs_memory_file("FUZZ.LST", list.data(), list.size());
    input = "FUZZ.LST";
  }
  run_converter({"celbuild", input, "OUT"}, "OUT.fli");
  return 0;
}
