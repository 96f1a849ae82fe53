// Seeds of the GIF target: 320 x 200 pictures of 2 to 256 colours, plain
// and interlaced, with global and local colour tables, extensions, clear
// codes in the middle of the data, tables run full with the clear at once,
// deferred or never sent, data going on past the last row, and a few
// damaged ones. Each stays under the target's 8192-byte inputs, so the
// fuzzer sees it whole.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/common/gif_bytes.h"
#include "fuzz/seeds/seeds.h"

namespace {

std::vector<uint8_t> gif(const GIF_RECIPE& g) { return gif_bytes(g); }

// A full table: 256 colours at random for the first rows.
GIF_RECIPE full_table(int full_codes) {
  GIF_RECIPE g;
  g.bits = 8;
  g.noise_rows = 14;
  g.band_colours = 1;
  g.style.full_codes = full_codes;
  return g;
}

}  // namespace

void write_gif_seeds(const std::filesystem::path& out) {
  for (int bits = 1; bits <= 8; bits++) {
    GIF_RECIPE g;
    g.bits = bits;
    put(out / ("colours_" + std::to_string(1 << bits)), gif(g));
    if (bits == 1 || bits == 2 || bits == 4 || bits == 8) {
      g.interlaced = true;
      put(out / ("interlaced_" + std::to_string(1 << bits)), gif(g));
    }
  }
  GIF_RECIPE local;
  local.bits = 4;
  local.local_table = true;
  local.extensions = true;
  put(out / "local_table_extensions", gif(local));

  put(out / "full_table_cleared", gif(full_table(0)));
  put(out / "full_table_deferred_clear", gif(full_table(200)));
  GIF_RECIPE never = full_table(-1);
  never.noise_rows = 200;
  std::vector<uint8_t> kept_full = gif(never);
  kept_full.resize(8000);  // cut: the table stays full as far as it goes
  put(out / "full_table_never_cleared_cut", kept_full);
  GIF_RECIPE small_full = full_table(500);
  small_full.bits = 2;
  small_full.noise_rows = 40;
  put(out / "four_colours_deferred_clear", gif(small_full));
  GIF_RECIPE interlaced_full = full_table(50);
  interlaced_full.interlaced = true;
  put(out / "interlaced_full_table", gif(interlaced_full));

  GIF_RECIPE clears;
  clears.bits = 3;
  clears.style.clear_every = 250;
  put(out / "clear_codes_often", gif(clears));
  clears.style.clear_every = 1;
  clears.interlaced = true;
  std::vector<uint8_t> every = gif(clears);
  every.resize(6000);
  put(out / "clear_after_every_code_cut", every);
  GIF_RECIPE no_clear;
  no_clear.bits = 5;
  no_clear.style.first_clear = false;
  put(out / "no_first_clear", gif(no_clear));
  GIF_RECIPE wide;
  wide.bits = 2;
  wide.min_size = 9;
  put(out / "code_size_nine", gif(wide));

  // Data past the last row: read to its end code, with a clear among it.
  GIF_RECIPE extra;
  extra.bits = 4;
  extra.extra_pixels = 3000;
  put(out / "data_past_the_picture", gif(extra));
  extra.style.clear_every = 400;
  extra.interlaced = true;
  put(out / "data_past_the_picture_cleared", gif(extra));
  std::vector<uint8_t> extra_cut = gif(extra);
  extra_cut.resize(extra_cut.size() - 20);
  put(out / "data_past_the_picture_cut", extra_cut);

  std::vector<uint8_t> cut = gif(GIF_RECIPE{});
  cut.resize(cut.size() / 2);
  put(out / "cut_in_the_data", cut);
  GIF_RECIPE other;
  std::vector<uint8_t> wrong_size = gif(other);
  wrong_size[6 + 7 + 768 + 5] = 0x41;  // image 321 wide
  put(out / "wrong_image_size", wrong_size);
}
