// Bytes in as a rendering replay file, through both passes of the reader
// and the rasteriser, a frame out. The paths that end the program are
// turned into a recorded status by run_exit_hook: the reader and the
// rasteriser then return early, and the harness cleans up after them.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "celbuild/celbuild.h"
#include "celbuild/ecpack.h"
#include "celbuild/rasta.h"
#include "celbuild/rnd.h"
#include "fuzz/common/quiet.h"
#include "platform/dosfs.h"

namespace {

void record_exit(int) {}

// The input and "setrnd.bat", which the reader writes, live in memory.
bool set_up() {
  dosfs_memory_only(true);
  run_exit_hook = record_exit;
  usevga = 0;
  return true;
}

void run_input(const uint8_t* data, size_t size) {
  dosfs_memory_file("FUZZ.RND", data, size);
  tmap = 256;
  table.ct = static_cast<uint8_t*>(alloc(768));
  std::memcpy(table.ct, zvcmap, 768);
  table.nshades = 0;
  scrbuf = static_cast<uint8_t*>(alloc(64000));
  std::memset(scrbuf, 0, 64000);

  run_ended = -1;
  rnd_begin("FUZZ.RND", 0);
  rnd_end();
  if (run_ended < 0) {
    if (table.nshades > 256) compress_colors();
    rnd_begin("FUZZ.RND", 1);
    if (run_ended < 0) {
      cmap = table.ct;
      rnd_draw();
    }
    rnd_end();
  }
  alloc_free(scrbuf);
  scrbuf = nullptr;
  alloc_free(table.ct);
  table.ct = nullptr;
  run_ended = -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = set_up();
  (void)ready;
  fuzz_quiet_begin();
  run_input(data, size);
  fuzz_quiet_end();
  return 0;
}
