#include "fuzz/script/items.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/common/gif_bytes.h"
#include "platform/dosfs.h"

const char FUZZ_SCRIPT_NAME[] = "FUZZ.SCR";

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

Bytes chunk(int type, const Bytes& payload) {
  Bytes b;
  put32(b, uint32_t(payload.size() + 6));
  put16(b, unsigned(type));
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes frame(const std::vector<Bytes>& chunks) {
  Bytes body;
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  put32(b, uint32_t(body.size() + 16));
  put16(b, 0xF1FA);
  put16(b, unsigned(chunks.size()));
  b.resize(16, 0);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Three frames: a colour map, a black screen and a few bands of rows, then
// two frames that each change a few rows; the ring frame puts the rows
// back. Speed 2. (Few packets: the time goes to the script's playback,
// not to decoding its items, which the FLI targets fuzz.)
Bytes small_animation() {
  Bytes cmap(4 + 768, 0);
  cmap[0] = 1;
  for (int i = 0; i < 768; i++) cmap[size_t(4 + i)] = uint8_t((i * 5) % 64);
  auto rows = [](int first, uint8_t v) {
    Bytes lc;
    put16(lc, unsigned(first));
    put16(lc, 4);
    for (int y = 0; y < 4; y++) lc.insert(lc.end(), {1, 0, uint8_t(0x100 - 120), v});
    return lc;
  };
  std::vector<Bytes> frames = {
      frame({chunk(11, cmap), chunk(13, {}), chunk(12, rows(40, 10)), chunk(12, rows(120, 28))}),
      frame({chunk(12, rows(40, 200))}),
      frame({chunk(12, rows(120, 201))}),
      frame({chunk(12, rows(40, 10)), chunk(12, rows(120, 28))}),
  };
  Bytes b;
  put32(b, 0);
  put16(b, 0xAF11);
  put16(b, 3);
  put16(b, 320);
  put16(b, 200);
  put16(b, 8);
  put16(b, 0);
  put16(b, 2);
  b.resize(128, 0);
  for (const Bytes& f : frames) b.insert(b.end(), f.begin(), f.end());
  return b;
}

const char kLinkBack[] = "A.FLI -S3 LOOP 2 LINK FUZZ.SCR\n";
const char kPictureScript[] = "b.gif -T FADEIN\n";
const char kNotes[] = "not a picture";

}  // namespace

void register_script_items() {
  static const Bytes animation = small_animation();
  static const Bytes damaged = [] {
    Bytes d = small_animation();
    d.resize(128 + 40);  // cut in frame 1
    return d;
  }();
  static const Bytes picture = [] {
    GIF_RECIPE g;
    g.bits = 1;
    return gif_bytes(g);
  }();
  dosfs_memory_file("A.FLI", animation.data(), animation.size());
  // The names of the sample show, so that it plays as it is.
  for (const char* name : {"SLIDES.FLI", "RENDER.FLI", "MIXED.FLI"})
    dosfs_memory_file(name, animation.data(), animation.size());
  dosfs_memory_file("TITLE.GIF", picture.data(), picture.size());
  dosfs_memory_file("CUT.FLI", damaged.data(), damaged.size());
  dosfs_memory_file("B.GIF", picture.data(), picture.size());
  dosfs_memory_file("NOTES.TXT", kNotes, sizeof kNotes - 1);
  dosfs_memory_file("N.SCR", kLinkBack, sizeof kLinkBack - 1);
  dosfs_memory_file("M.SCR", kPictureScript, sizeof kPictureScript - 1);
  dosfs_memory_dir("DIR.FLI");
}
