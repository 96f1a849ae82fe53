// fuzz_seeds OUT_FOLDER: writes the generated seeds into OUT_FOLDER/fli_play
// and OUT_FOLDER/gif (the committed corpora fuzz/fli/play_corpus and
// fuzz/gif/corpus were made with it).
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
  write_fli_seeds(fs::path(FB_SOURCE_DIR) / "fuzz/fli/corpus", out / "fli_play");
  write_gif_seeds(out / "gif");
  return 0;
}
