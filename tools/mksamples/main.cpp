// mksamples DIR: writes the built-in sample drawings, pictures and scripts
// into DIR (created when missing).
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/mksamples/mksamples.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mksamples DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "mksamples: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  bool ok = write_slide_samples(dir);
  ok = write_rnd_samples(dir) && ok;
  ok = write_picture_samples(dir) && ok;
  return ok ? 0 : 1;
}
