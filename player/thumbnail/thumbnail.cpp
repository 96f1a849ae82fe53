// Scaling the screen for a thumbnail and writing it as a PNG with libpng.
#include "player/thumbnail/thumbnail.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lib/misc.h"
#include "player/thumbnail/still.h"

namespace {

enum { SCREEN_W = 320, SCREEN_H = 200 };

// One output pixel's share of the source pixels along one axis: the
// source pixels first .. last, with the part of the first and last that is
// covered. Positions are counted in units where a source pixel is `out`
// long and an output pixel `in` long, so every share is a whole number and
// the shares of one output pixel add up to `in`.
struct SPAN {
  int first, last;
  int first_part, last_part;
};

SPAN span_of(int i, int in, int out) {
  const long start = long(i) * in, end = long(i + 1) * in;  // in units
  SPAN s;
  s.first = int(start / out);
  s.last = int((end - 1) / out);
  if (s.first == s.last) {
    s.first_part = s.last_part = in;
  } else {
    s.first_part = int(long(s.first + 1) * out - start);
    s.last_part = int(end - long(s.last) * out);
  }
  return s;
}

inline int part_of(const SPAN& s, int k, int out) {
  if (k == s.first) return s.first_part;
  if (k == s.last) return s.last_part;
  return out;
}

void box_scale(const uint8_t* screen_rgb, int w, int h, uint8_t* rgb) {
  // Across: each row of the screen into w sums of weight 320.
  std::vector<uint32_t> across(size_t(SCREEN_H) * size_t(w) * 3);
  for (int x = 0; x < w; x++) {
    const SPAN s = span_of(x, SCREEN_W, w);
    for (int y = 0; y < SCREEN_H; y++) {
      uint32_t sum[3] = {0, 0, 0};
      const uint8_t* row = screen_rgb + size_t(y) * SCREEN_W * 3;
      for (int k = s.first; k <= s.last; k++) {
        const uint32_t part = uint32_t(part_of(s, k, w));
        for (int c = 0; c < 3; c++) sum[c] += part * row[k * 3 + c];
      }
      uint32_t* to = &across[(size_t(y) * size_t(w) + size_t(x)) * 3];
      for (int c = 0; c < 3; c++) to[c] = sum[c];
    }
  }
  // Down: sums of weight 200 * 320, at most 64000 * 255.
  const uint32_t total = uint32_t(SCREEN_W) * SCREEN_H;
  for (int y = 0; y < h; y++) {
    const SPAN s = span_of(y, SCREEN_H, h);
    for (int x = 0; x < w; x++) {
      uint32_t sum[3] = {0, 0, 0};
      for (int k = s.first; k <= s.last; k++) {
        const uint32_t part = uint32_t(part_of(s, k, h));
        const uint32_t* from = &across[(size_t(k) * size_t(w) + size_t(x)) * 3];
        for (int c = 0; c < 3; c++) sum[c] += part * from[c];
      }
      uint8_t* to = rgb + (size_t(y) * size_t(w) + size_t(x)) * 3;
      for (int c = 0; c < 3; c++) to[c] = uint8_t((sum[c] + total / 2) / total);
    }
  }
}

void nearest_scale(const uint8_t* screen_rgb, int w, int h, uint8_t* rgb) {
  for (int y = 0; y < h; y++) {
    const int sy = int((2L * y + 1) * SCREEN_H / (2L * h));
    for (int x = 0; x < w; x++) {
      const int sx = int((2L * x + 1) * SCREEN_W / (2L * w));
      std::memcpy(rgb + (size_t(y) * size_t(w) + size_t(x)) * 3,
                  screen_rgb + (size_t(sy) * SCREEN_W + size_t(sx)) * 3, 3);
    }
  }
}

// libpng reports errors by a long jump out of png_write_*; nothing with a
// destructor lives in the frame it jumps to.
struct PNG_JOB {
  FILE* file;
  const uint8_t* rgb;
  int w, h;
  char message[128];
};

void on_png_error(png_structp png, png_const_charp text) {
  PNG_JOB* job = static_cast<PNG_JOB*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", text ? text : "libpng failed");
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

int png_to_file(PNG_JOB* job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, on_png_error, on_png_warning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_init_io(png, job->file);
  png_set_IHDR(png, info, png_uint_32(job->w), png_uint_32(job->h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < job->h; y++)
    png_write_row(png, job->rgb + size_t(y) * size_t(job->w) * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return 1;
}

}  // namespace

void thumbnail_size(int size, int* w, int* h) {
  *w = size < 1 ? 1 : size;
  *h = (*w * 3 + 2) / 4;
  if (*h < 1) *h = 1;
}

void thumbnail_scale(const STILL* still, int w, int h, uint8_t* rgb) {
  std::vector<uint8_t> screen(size_t(SCREEN_W) * SCREEN_H * 3);
  uint8_t table[256][3];
  for (int i = 0; i < 256; i++)
    for (int c = 0; c < 3; c++) table[i][c] = widen_level(still->cmap[i * 3 + c]);
  for (size_t i = 0; i < size_t(SCREEN_W) * SCREEN_H; i++) std::memcpy(&screen[i * 3], table[still->pixels[i]], 3);
  if (w > SCREEN_W)
    nearest_scale(screen.data(), w, h, rgb);
  else
    box_scale(screen.data(), w, h, rgb);
}

int write_thumbnail_png(const char* path, const uint8_t* rgb, int w, int h, char* why, size_t why_size) {
  // A name of our own beside the target: created only if it is not there
  // ("x"), so no other file is ever written over.
  char temp[4096];
  FILE* f = nullptr;
  for (int n = 0; n < 100 && !f; n++) {
    if (std::snprintf(temp, sizeof temp, "%s.%d.part", path, n) >= int(sizeof temp)) {
      std::snprintf(why, why_size, "the output name is too long");
      return 0;
    }
    f = std::fopen(temp, "wbx");
    if (!f && errno != EEXIST) break;
  }
  if (!f) {
    std::snprintf(why, why_size, "cannot create %s: %s", temp, std::strerror(errno));
    return 0;
  }
  PNG_JOB job{f, rgb, w, h, ""};
  int ok = png_to_file(&job);
  if (std::fflush(f) != 0 || std::ferror(f)) ok = 0;
  if (std::fclose(f) != 0) ok = 0;
  if (!ok) {
    std::snprintf(why, why_size, "cannot write %s: %s", temp,
                  job.message[0] ? job.message : std::strerror(errno));
    std::remove(temp);
    return 0;
  }
  if (std::rename(temp, path) != 0) {
    std::snprintf(why, why_size, "cannot rename %s to %s: %s", temp, path, std::strerror(errno));
    std::remove(temp);
    return 0;
  }
  return 1;
}
