// A small, independent reader of the FLI files celbuild writes: it checks
// the record structure and plays every frame, the ring frame included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FLI_PICTURE {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000, 0);
  std::vector<uint8_t> cmap = std::vector<uint8_t>(768, 0);
};

struct FLI_VIEW {
  uint32_t size = 0;
  uint16_t magic = 0, frames = 0, width = 0, height = 0, depth = 0, flags = 0;
  int16_t speed = 0;
  std::vector<FLI_PICTURE> pictures;         // the picture after frame 1 .. n
  std::vector<std::vector<int>> chunk_types;  // per frame, the ring frame last
  std::vector<uint32_t> frame_sizes;          // per frame, the ring frame last
  FLI_PICTURE after_ring;                     // the picture after the ring frame
};

// Reads the header only; false when fewer than 128 bytes.
bool fli_read_header(const std::vector<uint8_t>& file, FLI_VIEW* view);
// Reads and plays the whole file. Returns "" or what is wrong with it.
std::string fli_decode(const std::vector<uint8_t>& file, FLI_VIEW* view);
