// fuzz_seeds OUT_FOLDER: writes the generated seeds into OUT_FOLDER/fli_play,
// OUT_FOLDER/gif, OUT_FOLDER/flc and OUT_FOLDER/flc_play (the committed
// corpora fuzz/fli/play_corpus, fuzz/gif/corpus, fuzz/flc/corpus and
// fuzz/flc/play_corpus were made with it).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/seeds/seeds.h"

void put(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUT_FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  fs::path out = argv[1];
  fs::create_directories(out / "fli_play");
  fs::create_directories(out / "gif");
  fs::create_directories(out / "flc");
  fs::create_directories(out / "flc_play");
  write_fli_seeds(fs::path(FB_SOURCE_DIR) / "fuzz/fli/corpus", out / "fli_play");
  write_gif_seeds(out / "gif");
  write_flc_seeds(out / "flc", out / "flc_play");
  return 0;
}
