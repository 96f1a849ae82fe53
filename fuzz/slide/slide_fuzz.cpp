// Bytes in as a slide file or, when they start like one, a slide library
// (the entry read is the one named at the start of its directory); one
// frame out. The file is a memory file: nothing reaches the disk.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "celbuild/celbuild.h"
#include "celbuild/slide.h"
#include "platform/dosfs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> frame(64000);
  static const bool memory_only = [] {
    dosfs_memory_only(true);
    return true;
  }();
  (void)memory_only;
  static const char kLib[] = "Drafton Slide Library";
  bool library = size >= sizeof kLib - 1 && std::memcmp(data, kLib, sizeof kLib - 1) == 0;

  std::string arg = library ? "FUZZ.SLB" : "FUZZ.SLD";
  dosfs_memory_file(arg.c_str(), data, size);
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
  return 0;
}
