// Seeds of the whole-file FLI target: small animations that reach every
// branch of opening, reading and playing a file (header and frame refusals,
// every chunk kind, the ring frame, speeds), and every single-record seed
// wrapped into a file.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/seeds/seeds.h"
#include "tests/support/fli_bytes.h"

namespace {

namespace fs = std::filesystem;

Bytes cmap_all(int seed) {
  Bytes c(4 + 768, 0);
  c[0] = 1;
  for (int i = 0; i < 768; i++) c[size_t(4 + i)] = uint8_t((i * 7 + seed) % 64);
  return c;
}

// A whole picture in runs: every row one colour, the rows in bands.
Bytes brun_bands(int seed) {
  Bytes b;
  for (int y = 0; y < 200; y++) {
    b.push_back(3);
    uint8_t v = uint8_t((y / 20 + seed) * 17);
    add(b, {127, v, 127, v, 66, v});
  }
  return b;
}

// Rows first .. first + count - 1: one packet each, a short run and a copy.
Bytes lc_rows(int first, int count, int seed) {
  Bytes b;
  add16(b, unsigned(first));
  add16(b, unsigned(count));
  for (int y = 0; y < count; y++) {
    add(b, {2, 10, 0xFB, seed & 0xFF, 200, 3, 1, 2, 3});
  }
  return b;
}

Bytes file_of(int speed, const std::vector<Bytes>& frames, int counted) {
  Bytes b = fli_file_header(unsigned(counted), speed);
  for (const Bytes& f : frames) add(b, f);
  return b;
}

Bytes small_movie(int speed, int frames) {
  std::vector<Bytes> v;
  v.push_back(frame({chunk(CK_CMAP, cmap_all(1)), chunk(CK_BRUN, brun_bands(0))}));
  for (int k = 1; k < frames; k++) v.push_back(frame({chunk(CK_LC, lc_rows(20 * k, 3, k))}));
  // The ring frame: the changed rows back as they were.
  v.push_back(frame({chunk(CK_BRUN, brun_bands(0))}));
  return file_of(speed, v, frames);
}

}  // namespace

void write_fli_seeds(const fs::path& single_corpus, const fs::path& out) {
  Bytes empty_frame = frame({});
  put(out / "movie_three", small_movie(5, 3));
  put(out / "movie_speed_zero", small_movie(0, 4));
  put(out / "movie_speed_negative", small_movie(-3, 3));
  put(out / "movie_speed_slow", small_movie(200, 3));
  put(out / "one_frame_and_empty_ring",
      file_of(5, {frame({chunk(CK_CMAP, cmap_all(2)), chunk(CK_BRUN, brun_bands(3))}), empty_frame}, 1));
  put(out / "no_frames", file_of(5, {frame({chunk(CK_BRUN, brun_bands(1))})}, 0));
  put(out / "more_counted_than_there", file_of(5, {frame({chunk(CK_BRUN, brun_bands(1))}), empty_frame}, 9));
  put(out / "no_ring", file_of(5, {frame({chunk(CK_BRUN, brun_bands(1))}), empty_frame}, 2));
  put(out / "copy_clear_colours",
      file_of(2, {frame({chunk(CK_COPY, Bytes(64000, 7))}), frame({chunk(CK_CLEAR, {})}),
                  frame({chunk(CK_CMAP, {1, 0, 255, 0, 1, 2, 0, 3, 4}), chunk(14, {1, 2})}),
                  frame({chunk(CK_COPY, Bytes(64000, 7))})},
              3));
  Bytes short_header = fli_file_header(2, 5);
  short_header.resize(100);
  put(out / "short_header", short_header);
  put(out / "bad_magic", fli_file_header(2, 5, 0xAF12));
  Bytes bad_frame_magic = file_of(5, {empty_frame}, 1);
  bad_frame_magic[FLI_HEAD_SIZE + 4] = 0xFB;
  put(out / "bad_frame_magic", bad_frame_magic);
  Bytes huge = file_of(5, {empty_frame}, 1);
  huge[FLI_HEAD_SIZE + 0] = 0x24;
  huge[FLI_HEAD_SIZE + 1] = 0xFE;  // 65060
  put(out / "frame_too_big", huge);
  Bytes tiny = file_of(5, {empty_frame}, 1);
  tiny[FLI_HEAD_SIZE + 0] = 15;
  put(out / "frame_too_small", tiny);
  Bytes cut = small_movie(5, 3);
  cut.resize(cut.size() - 40);
  put(out / "cut_in_the_ring", cut);
  Bytes cut_head = file_of(5, {empty_frame}, 1);
  cut_head.resize(FLI_HEAD_SIZE + 9);
  put(out / "cut_frame_header", cut_head);

  // Each single record: as frame 1, as a later frame, and as the ring.
  std::vector<fs::path> records;
  for (auto& e : fs::directory_iterator(single_corpus))
    if (e.is_regular_file()) records.push_back(e.path());
  for (const fs::path& p : records) {
    std::ifstream in(p, std::ios::binary);
    Bytes rec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    put(out / ("wrapped_" + p.filename().string()),
        file_of(3, {frame({chunk(CK_BRUN, brun_bands(2))}), rec, rec, empty_frame}, 3));
  }
}
