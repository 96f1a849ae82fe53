// Seeds for flc (a size, then one frame record) and flc_play (whole FLC
// files): every chunk kind, of even and odd widths, with and without the
// ring frame, the frame offsets and the prefix record, and files damaged
// the ways the reader refuses.
#include <cstring>
#include <string>

#include "fuzz/seeds/seeds.h"
#include "tools/writers/flcwriter.h"

namespace {

// Each pixel depends on k, x and y alone, so every run writes the same seeds. Row 0 holds runs of
// three equal pixels (k = 0 gives 0, 0, 0, 1, 1, 1), while the remainder by 5 breaks up lower
// rows. p must have room for w * h bytes.
void pattern(int k, int w, int h, uint8_t* p) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p[y * w + x] = uint8_t(((x + k) / 3 + (y * 7) / 5 + (x * y + k) % 5) & 0xFF);
}

// Values use the full byte and wrap: entry 36 is 255, entry 37 is 262 - 256 = 6.
struct Palette {
  uint8_t v[768];
  Palette() {
    for (int i = 0; i < 768; i++) v[i] = uint8_t(i * 7 + 3);
  }
};

}  // namespace

void write_flc_seeds(const std::filesystem::path& single, const std::filesystem::path& play) {
  static const Palette pal;
  struct Kind {
    const char* name;
    int w, h;
    std::vector<int> kinds;
  };
  const Kind files[] = {
      {"words", 24, 10, {FLCW_BYTE_RUN, FLCW_DELTA_FLC}},
      {"words_odd", 17, 9, {FLCW_BYTE_RUN, FLCW_DELTA_FLC}},
      {"bytes", 20, 12, {FLCW_COPY, FLCW_DELTA_FLI}},
      {"black_and_runs", 33, 6, {FLCW_BYTE_RUN, FLCW_BLACK, FLCW_DELTA_FLC}},
      {"wide_runs", 300, 2, {FLCW_BYTE_RUN, FLCW_DELTA_FLI, FLCW_DELTA_FLC}},
      {"copies", 16, 16, {FLCW_COPY}},
  };
  for (const Kind& k : files) {
    FlcLayout l;
    l.w = k.w;
    l.h = k.h;
    l.speed_ms = 30;
    put(play / k.name, flc_animation(l, 3, k.kinds, pattern, pal.v));
    // Size and speed carry over from the first file; l is declared inside the loop, so these
    // switches don't reach the next kind.
    l.ring = false;
    l.offsets = false;
    l.prefix = true;
    l.junk_record = true;
    put(play / (std::string(k.name) + "_no_ring"), flc_animation(l, 3, k.kinds, pattern, pal.v));
  }
  // Damaged headers and records.
  FlcLayout l;
  l.w = 8;
  l.h = 8;
  const FlcBytes base = flc_animation(l, 2, {FLCW_BYTE_RUN, FLCW_DELTA_FLC}, pattern, pal.v);
  // Each damaged file starts again from base, so it carries one fault only.
  FlcBytes b = base;
  flc_set16(b, 8, 0);
  put(play / "width_0", b);
  b = base;
  flc_set16(b, 10, 4097);
  put(play / "height_4097", b);
  b = base;
  b.resize(b.size() - 20);
  put(play / "cut_in_the_ring", b);
  b = base;
  // Offset 6 is the frame count: 9 claimed, though the animation was built with 2.
  flc_set16(b, 6, 9);
  put(play / "more_counted_than_there", b);

  // Single records, each after its width and height bytes.
  std::vector<uint8_t> before(24 * 10, 0), after(24 * 10), odd_before(17 * 9, 5), odd_after(17 * 9);
  // The even-width deltas start from an all-zero picture, the odd-width one from a picture filled
  // with 5.
  pattern(1, 24, 10, after.data());
  pattern(2, 17, 9, odd_after.data());
  struct One {
    const char* name;
    int w, h;
    FlcFrame frame;
  };
  const One ones[] = {
      {"colours", 24, 10, {{FLCW_COLOR_256, flc_colours(pal.v)}, {FLCW_COLOR_64, flc_colours(pal.v, 3, 40)}}},
      {"words", 24, 10, {{FLCW_DELTA_FLC, flc_delta_flc(before.data(), after.data(), 24, 10)}}},
      {"words_odd", 17, 9, {{FLCW_DELTA_FLC, flc_delta_flc(odd_before.data(), odd_after.data(), 17, 9)}}},
      {"bytes", 24, 10, {{FLCW_DELTA_FLI, flc_delta_fli(before.data(), after.data(), 24, 10)}}},
      {"runs", 24, 10, {{FLCW_BYTE_RUN, flc_byte_run(after.data(), 24, 10)}}},
      {"copy_black_stamp", 24, 10, {{FLCW_PSTAMP, flc_pstamp(24, 10)}, {FLCW_COPY, flc_copy(after.data(), 24, 10)}, {FLCW_BLACK, {}}}},
  };
  for (const One& o : ones) {
    // The flc target adds one to each byte, so 24 by 10 is stored as 23, 9 and sides of 1 to 256
    // fit.
    FlcBytes r = {uint8_t(o.w - 1), uint8_t(o.h - 1)};
    // Copied, because the returned list is gone after this statement.
    const FlcBytes rec = flc_records({o.frame})[0];
    r.insert(r.end(), rec.begin(), rec.end());
    put(single / o.name, r);
  }
}
