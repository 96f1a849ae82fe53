// Bytes in as a slide file or, when they start like one, a slide library
// (the entry read is the first one of its directory); one frame out.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "celbuild/celbuild.h"
#include "celbuild/slide.h"

namespace {

std::string temp_base() {
  std::random_device rd;
  std::filesystem::path p = std::filesystem::temp_directory_path() /
                            ("slide_fuzz_" + std::to_string(rd()) + "_" + std::to_string(rd()));
  return p.string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = temp_base();
  static std::vector<uint8_t> frame(64000);
  static const char kLib[] = "Drafton Slide Library";
  bool library = size >= sizeof kLib - 1 && std::memcmp(data, kLib, sizeof kLib - 1) == 0;

  std::string file = base + (library ? ".slb" : ".sld");
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  std::string arg = file;
  if (library) {
    std::string name = "X";
    if (size >= 32 + 1) {
      size_t n = 0;
      while (n < 31 && 32 + n < size && data[32 + n]) n++;
      if (n) name.assign(reinterpret_cast<const char*>(data) + 32, n);
    }
    arg += "(" + name + ")";
  }
  std::vector<char> text(arg.begin(), arg.end());
  text.push_back('\0');

  scrbuf = frame.data();
  broken = 0;
  slider(text.data());
  scrbuf = nullptr;
  std::remove(file.c_str());
  return 0;
}
