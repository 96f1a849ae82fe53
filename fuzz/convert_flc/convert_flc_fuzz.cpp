// One drawing through the whole converter with FLC output, as "celbuild
// --flc [--size WxH] DRAWING OUT" runs it: the reader, the frame size from
// the first drawing, the placement, the 8-bit palette (exact or reduced),
// the word deltas and byte runs of every frame, the writer and the ring
// frame, into an FLC file in memory. Every frame of it is decoded again
// with the player's FLC decoder and held against the picture the writer
// was handed. Nothing touches the disk.
//
// The first byte chooses how the rest is taken: bits 0-1 a PNG, a GIF, a
// slide or a replay file; bit 2 the drawing alone, or listed after a fixed
// slide and a replay file and then once more; bit 3 a frame size of its
// own (--size from the next two bytes, each side 1 to 64).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "encoder/flc.h"
#include "fuzz/common/converter_run.h"
#include "lib/flcread.h"
#include "platform/dosfs.h"

namespace {

// The pictures handed to the writer (at most kMost of them, of at most
// kArea pixels; past that they are only counted).
constexpr size_t kMost = 12;
constexpr size_t kArea = 1 << 20;
std::vector<std::vector<uint8_t>> seen;
size_t seen_frames;
int seen_w, seen_h;

void watch(const uint8_t* pixels, const uint8_t* cmap8, int w, int h) {
  seen_w = w, seen_h = h;
  const size_t area = size_t(w) * size_t(h);
  if (seen_frames < kMost && area <= kArea) {
    std::vector<uint8_t> p(pixels, pixels + area);
    p.insert(p.end(), cmap8, cmap8 + 768);
    seen.push_back(std::move(p));
  }
  seen_frames++;
}

uint32_t get32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }

void check(const char* name) {
  const uint8_t* file;
  size_t size;
  if (!dosfs_memory_contents(name, &file, &size) || size < FLC_HEAD_SIZE) std::abort();
  FLC_HEAD head;
  flc_head_from_bytes(file, &head);
  if (head.magic != FLC_MAGIC || head.size != size || head.frames != seen_frames || head.frames == 0) std::abort();
  if (head.width != seen_w || head.height != seen_h || head.oframe1 != FLC_HEAD_SIZE) std::abort();
  const size_t area = size_t(seen_w) * size_t(seen_h);
  if (seen_frames > kMost || area > kArea) return;
  std::vector<uint8_t> pixels(area, 0), scratch(area), cmap(768, 0);
  FLC_PICTURE pic{pixels.data(), seen_w, seen_h, cmap.data(), 0, 0, scratch.data()};
  size_t pos = FLC_HEAD_SIZE;
  for (size_t k = 0; k <= seen_frames; k++) {
    if (pos + 16 > size) std::abort();
    const uint32_t len = get32(file + pos);
    if (len < 16 || len % 2 || pos + len > size) std::abort();
    if (k == 1 && pos != head.oframe2) std::abort();
    if (decode_flc_frame(file + pos, len, &pic) != 1) std::abort();
    const std::vector<uint8_t>& want = seen[k < seen_frames ? k : 0];
    if (std::memcmp(pixels.data(), want.data(), area) != 0) std::abort();
    for (int i = 0; i < 768; i++)
      if (cmap[size_t(i)] != want[area + size_t(i)] >> 2) std::abort();
    pos += len;
  }
  if (pos != size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t how = data[0];
  data++, size--;
  std::vector<std::string> args = {"celbuild", "--flc"};
  if ((how & 8) && size >= 2) {
    args.push_back("--size=" + std::to_string(1 + data[0] % 64) + "x" + std::to_string(1 + data[1] % 64));
    data += 2, size -= 2;
  }
  static const char* const kNames[] = {"FUZZ.PNG", "FUZZ.GIF", "FUZZ.SLD", "FUZZ.RND"};
  std::string input = kNames[how & 3];
  dosfs_memory_file(input.c_str(), data, size);
  std::string list;
  if (how & 4) {
    serve_fuzz_drawings();
    list = "A.SLD\nB.RND\n" + input + "\n" + input + "\n";
    dosfs_memory_file("FUZZ.LST", list.data(), list.size());
    input = "FUZZ.LST";
  }
  args.push_back(input);
  args.push_back("OUT");
  flc_frame_observer = watch;
  seen.clear();
  seen_frames = 0;
  run_converter(args, "OUT.flc", check);
  flc_frame_observer = nullptr;
  return 0;
}
