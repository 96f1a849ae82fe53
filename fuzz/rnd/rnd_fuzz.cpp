// Bytes in as a rendering replay file, through both passes of the reader
// and the rasteriser, a frame out. The paths that end the program are
// turned into a recorded status by run_exit_hook: the reader and the
// rasteriser then return early, and the harness cleans up after them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "celbuild/celbuild.h"
#include "celbuild/ecpack.h"
#include "celbuild/rasta.h"
#include "celbuild/rnd.h"

namespace {

void record_exit(int) {}

// A folder of its own, where the input file and "setrnd.bat" land. The
// harness moves into it only while an input runs, so that relative corpus
// paths given to the fuzzer stay valid. It goes when the program ends.
std::filesystem::path work_path;
void remove_work_dir() {
  std::error_code ec;
  std::filesystem::remove_all(work_path, ec);
}

const std::filesystem::path& work_dir() {
  static const std::filesystem::path dir = [] {
    std::random_device rd;
    work_path = std::filesystem::temp_directory_path() /
                ("rnd_fuzz_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(work_path);
    std::atexit(remove_work_dir);
    run_exit_hook = record_exit;
    usevga = 0;
    return work_path;
  }();
  return dir;
}

void run_input(const uint8_t* data, size_t size) {
  {
    std::ofstream out("FUZZ.RND", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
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
  // Every pixel is a palette index; touching them all lets the sanitizers
  // see any byte the rasteriser left unwritten or wrote out of place.
  unsigned sum = 0;
  for (int i = 0; i < 64000; i++) sum += scrbuf[i];
  if (sum == 0xFFFFFFFFu) std::fputs("", stderr);

  alloc_free(scrbuf);
  scrbuf = nullptr;
  alloc_free(table.ct);
  table.ct = nullptr;
  run_ended = -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code ec;
  std::filesystem::path back = std::filesystem::current_path(ec);
  std::filesystem::current_path(work_dir());
  run_input(data, size);
  if (!ec) std::filesystem::current_path(back, ec);
  return 0;
}
