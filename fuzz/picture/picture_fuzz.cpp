// One picture file through the whole converter, as "celbuild PICTURE OUT"
// or a list runs it: the PNG or GIF reader, the composition of a GIF's
// frames, the placement, the run's palette (exact or reduced), the
// compression of every frame and the writer, into an FLI file in memory
// that is read back with the player's decoder (see converter_run.h).
// Nothing touches the disk.
//
// The first byte chooses how the rest is taken: bit 0 names the file
// ".PNG" or ".GIF" (its signature, not its name, says how it is read);
// bit 1 the picture alone, or listed after a fixed slide and a replay file
// and then once more, so that its colours share the palette with the
// replay file's and its frames are compressed against other pictures.
#include <cstdint>
#include <string>

#include "fuzz/common/converter_run.h"
#include "platform/dosfs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t how = data[0];
  std::string input = how & 1 ? "FUZZ.GIF" : "FUZZ.PNG";
  dosfs_memory_file(input.c_str(), data + 1, size - 1);
  std::string list;
  if (how & 2) {
    serve_fuzz_drawings();
    list = "A.SLD\nB.RND\n" + input + "\n" + input + "\n";
    dosfs_memory_file("FUZZ.LST", list.data(), list.size());
    input = "FUZZ.LST";
  }
  run_converter({"celbuild", input, "OUT"}, "OUT.fli");
  return 0;
}
