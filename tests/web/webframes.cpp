// webframes FILE COUNT OUT: the frames the native readers give for FILE,
// in playing order (1 to the last, the ring frame as frame 1, then 2 and
// on), COUNT of them, as RGB bytes (colour registers of 6 bits widened as
// the display shows them, an FLC's 8-bit colours as they are) written one after the other to OUT. Prints the
// width and height. FLI and FLC files go through the library's readers on
// the host's files; GIF pictures (the first image) through giflib.
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/flcread.h"
#include "lib/fli.h"
#include "lib/fliread.h"
#include "lib/jfile.h"
#include "lib/misc.h"

namespace {

FILE* out;

void put_frame(const uint8_t* pixels, const uint8_t* cmap, size_t n) {
  std::vector<uint8_t> rgb(n * 3);
  for (size_t i = 0; i < n; i++)
    for (int c = 0; c < 3; c++) {
      const unsigned v = cmap[pixels[i] * 3 + c] & 63;
      rgb[i * 3 + size_t(c)] = uint8_t((v << 2) | (v >> 4));
    }
  std::fwrite(rgb.data(), 1, rgb.size(), out);
}

void put_frame8(const uint8_t* pixels, const uint8_t* cmap8, size_t n) {
  std::vector<uint8_t> rgb(n * 3);
  for (size_t i = 0; i < n; i++) std::memcpy(&rgb[i * 3], cmap8 + pixels[i] * 3, 3);
  std::fwrite(rgb.data(), 1, rgb.size(), out);
}

int fli(const char* name, int count) {
  FLI_HEAD head;
  const int h = open_fli(name, &head);
  if (!h) return 1;
  std::vector<uint8_t> pixels(64000, 0), cmap(768, 0);
  VIDEO_FORM form{0, 0, 320, 200, 320, pixels.data(), cmap.data(), 0};
  std::printf("320 200\n");
  std::fflush(stdout);
  auto failed = [&] {
    jclose(h);
    return 1;
  };
  if (!next_fli_frame(name, h, &form, 0)) return failed();
  const long second = jseek(h, 0, 1);
  put_frame(pixels.data(), cmap.data(), 64000);
  for (int k = 1, frame = 1; k < count; k++) {
    if (!next_fli_frame(name, h, &form, 0)) return failed();
    if (frame >= head.frames) {
      jseek(h, second, 0);
      frame = 1;
    } else {
      frame++;
    }
    put_frame(pixels.data(), cmap.data(), 64000);
  }
  jclose(h);
  return 0;
}

int flc(const char* name, int count) {
  FLC_FILE f;
  if (!open_flc(name, &f)) return 1;
  std::printf("%d %d\n", f.head.width, f.head.height);
  std::fflush(stdout);
  auto failed = [&] {
    close_flc(&f);
    return 1;
  };
  const size_t n = size_t(f.head.width) * f.head.height;
  if (!next_flc_frame(name, &f)) return failed();
  const long second = jseek(f.handle, 0, 1);
  put_frame8(f.picture, f.cmap8, n);
  for (int k = 1, frame = 1; k < count; k++) {
    if (!next_flc_frame(name, &f)) return failed();
    if (frame >= f.head.frames) {
      jseek(f.handle, second, 0);
      frame = 1;
    } else {
      frame++;
    }
    put_frame8(f.picture, f.cmap8, n);
  }
  close_flc(&f);
  return 0;
}

int gif(const char* name) {
  int error = 0;
  GifFileType* g = DGifOpenFileName(name, &error);
  if (!g) return 1;
  if (DGifSlurp(g) != GIF_OK || g->ImageCount < 1) {
    DGifCloseFile(g, &error);
    return 1;
  }
  const SavedImage& image = g->SavedImages[0];
  const int w = image.ImageDesc.Width, h = image.ImageDesc.Height;
  // Colours as the player takes them: the global table, the first entries
  // replaced by a local one; 6 bits of each level.
  uint8_t cmap[768] = {};
  for (const ColorMapObject* map : {g->SColorMap, image.ImageDesc.ColorMap})
    if (map)
      for (int i = 0; i < map->ColorCount && i < 256; i++) {
        cmap[i * 3] = map->Colors[i].Red >> 2;
        cmap[i * 3 + 1] = map->Colors[i].Green >> 2;
        cmap[i * 3 + 2] = map->Colors[i].Blue >> 2;
      }
  std::printf("%d %d\n", w, h);
  put_frame(image.RasterBits, cmap, size_t(w) * size_t(h));
  DGifCloseFile(g, &error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: webframes FILE COUNT OUT\n");
    return 2;
  }
  out = std::fopen(argv[3], "wb");
  if (!out) return 1;
  const char* name = argv[1];
  const int count = std::atoi(argv[2]);
  int r;
  if (ends_with_nocase(name, ".gif"))
    r = gif(name);
  else if (is_flc_file(name))
    r = flc(name, count);
  else
    r = fli(name, count);
  return std::fclose(out) == 0 ? r : 1;
}
