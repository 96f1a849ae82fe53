// Seeds of the GIF target: 320 x 200 pictures of 2 to 256 colours, plain
// and interlaced, with global and local colour tables, extensions, clear
// codes in the middle of the data, tables run full with the clear deferred,
// and a few damaged ones.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/common/gif_bytes.h"
#include "fuzz/seeds/seeds.h"

namespace {
std::vector<uint8_t> gif(const GIF_RECIPE& g) { return gif_bytes(g); }
}  // namespace

void write_gif_seeds(const std::filesystem::path& out) {
  for (int bits : {1, 2, 4, 8}) {
    GIF_RECIPE g;
    g.bits = bits;
    put(out / ("colours_" + std::to_string(1 << bits)), gif(g));
    g.interlaced = true;
    put(out / ("interlaced_" + std::to_string(1 << bits)), gif(g));
  }
  GIF_RECIPE local;
  local.bits = 4;
  local.local_table = true;
  local.extensions = true;
  put(out / "local_table_extensions", gif(local));

  GIF_RECIPE full;
  full.bits = 8;
  full.noise = true;
  put(out / "full_table_cleared", gif(full));
  full.style.defer_clear = true;
  put(out / "full_table_deferred_clear", gif(full));
  GIF_RECIPE small_full = full;
  small_full.bits = 2;
  put(out / "four_colours_deferred_clear", gif(small_full));

  GIF_RECIPE clears;
  clears.bits = 3;
  clears.style.clear_every = 97;
  put(out / "clear_codes_often", gif(clears));
  clears.style.clear_every = 1;
  clears.interlaced = true;
  put(out / "clear_after_every_code", gif(clears));
  GIF_RECIPE no_clear;
  no_clear.bits = 5;
  no_clear.style.first_clear = false;
  put(out / "no_first_clear", gif(no_clear));
  GIF_RECIPE wide;
  wide.bits = 2;
  wide.min_size = 9;
  put(out / "code_size_nine", gif(wide));

  std::vector<uint8_t> cut = gif(GIF_RECIPE{});
  cut.resize(cut.size() / 2);
  put(out / "cut_in_the_data", cut);
  GIF_RECIPE other;
  std::vector<uint8_t> wrong_size = gif(other);
  wrong_size[6 + 7 + 768 + 5] = 0x41;  // image 321 wide
  put(out / "wrong_image_size", wrong_size);
}
