// Picture frames, composed at the frame size of the run (320 x 200 for an
// FLI, any size for an FLC). A picture is read once in each pass and never kept: only
// the pixels the screen shows are taken from it, row by row as they are
// decoded, so a large picture costs its decoder's rows, not its area.
//
// PNG: through libpng, any colour type and bit depth (palette, grey and
// RGB, 1 to 16 bits, with or without alpha or a transparent colour); 16-bit
// levels are scaled to 8, and alpha is composed over black. Interlaced
// files are read pass by pass, each pass's pixels taken where they fall.
//
// GIF: the library's decoder (lib/gifdec.h). Each image of the file gives
// one frame, composed as a web browser shows it: the image at its offset on
// the logical screen, over what the frames before left there; the pixels of
// the transparent index (only where a graphic control extension sets its
// flag) leave what is below them; after the frame, the image's disposal
// method: 0 or 1 leave it, 2 clears its rectangle to transparent, 3 puts
// back what was there before it. What is still transparent in a finished
// frame shows black. The composition is kept only at the shown pixels (the
// placement's columns and rows of the logical screen), as many as the
// frame has whatever the screen's size. An FLI has one speed, the command
// line's; for an FLC the frames' delays are tallied, and the most common
// one can be its speed.
//
// For an FLI, colours become 6-bit levels as the player takes a GIF's: the
// top six bits of each 8-bit level. An FLC keeps all eight.
#include "celbuild/picture.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "celbuild/ecpack.h"
#include "celbuild/quantize.h"
#include "celbuild/run.h"
#include "celbuild/truecolour.h"
#include "lib/arena.h"
#include "encoder/fli.h"
#include "lib/gifdec.h"
#include "lib/misc.h"
#include "lib/place.h"
#include "lib/vga.h"
#include "platform/dosfs.h"

namespace {

enum : uint32_t { TRANSPARENT = 0x80000000u };

// What frames are composed as: their size and the form of their cells
// (6-bit cells for the run's FLI palette, or 8-bit colours).
struct TARGET {
  int w = PLACE_SCREEN_W, h = PLACE_SCREEN_H;
  bool rgb = false;
  long area() const { return long(w) * h; }
};
TARGET target;

inline uint32_t colour_cell(unsigned r, unsigned g, unsigned b) {
  return target.rgb ? r << 16 | g << 8 | b : quant_cell(r >> 2, g >> 2, b >> 2);
}

struct PICTURES {
  uint32_t* cells;   // the frame handed over
  PLACEMENT at;      // its shown cells: every cell outside them is black (0)
  bool framed;       // cells holds a frame already (its black is in place)
  uint32_t* canvas;  // a GIF's composition at the shown pixels
  uint32_t* saved;   // the canvas before an image that restores it
  uint8_t* row;      // one decoded PNG row, row_room bytes
  long row_room;
  uint8_t* lzw_tables;
  uint8_t* lzw_buffer;  // lzw_room bytes
  long lzw_room;
  char reason[160];     // the last refusal's reason, when it is made up
  int delay;            // of the frame handed over: hundredths, or -1 (none)
  // Pictures refused in pass 0, with their reasons: pass 1 reports them in
  // their places and gives them no frame.
  std::vector<std::pair<std::string, std::string>> refused;
};
PICTURES pics;

uint32_t* screen_block(uint32_t** block) {
  if (!*block) *block = static_cast<uint32_t*>(alloc(target.area() * 4));
  return *block;
}

uint8_t* room(uint8_t** block, long* have, long need) {
  if (*have < need) {
    alloc_free(*block);
    *block = static_cast<uint8_t*>(alloc(need));
    *have = need;
  }
  return *block;
}

const char* too_large(const char* what, long w, long h) {
  std::snprintf(pics.reason, sizeof pics.reason, "%s of %ld x %ld pixels is larger than %d x %d", what, w, h,
                int(PICTURE_MAX_SIDE), int(PICTURE_MAX_SIDE));
  return pics.reason;
}

// The first shown column (or row) whose picture column is at least v.
int first_at_least(const int* map, int n, long v) {
  int lo = 0, hi = n;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (map[mid] < v)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// ---------------------------------------------------------------- PNG

struct PNG_IN {
  FILE* file;
  uint8_t head[33];  // the signature and the IHDR chunk, read first
  size_t head_len, head_at;
  bool truncated;
  char message[96];  // libpng's reason
  png_structp png;
  png_infop info;
};
PNG_IN png_in;

void png_failed(png_structp png, png_const_charp message) {
  std::snprintf(png_in.message, sizeof png_in.message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void png_warned(png_structp, png_const_charp) {}

void png_bytes(png_structp png, png_bytep out, size_t n) {
  size_t done = 0;
  while (done < n && png_in.head_at < png_in.head_len) out[done++] = png_in.head[png_in.head_at++];
  if (done < n) done += std::fread(out + done, 1, n - done, png_in.file);
  if (done < n) {
    png_in.truncated = true;
    png_error(png, "file truncated");
  }
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A pixel of RGB (CHANNELS 3) or RGBA (4), alpha composed over black.
template <int CHANNELS>
inline uint32_t pixel_cell(const uint8_t* px) {
  unsigned r = px[0], g = px[1], b = px[2];
  if (CHANNELS == 4 && px[3] != 255) {
    const unsigned a = px[3];
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
  }
  return colour_cell(r, g, b);
}

// One decoded row (8-bit levels) into the shown row: the shown columns
// whose picture column this pass holds (start, then every step-th).
template <int CHANNELS>
void png_take_row(const uint8_t* row, const PLACE_MAP_ANY& map, int sy, int start, int step) {
  const PLACEMENT& p = map.at;
  uint32_t* out = pics.cells + long(p.y + sy) * target.w + p.x;
  if (step == 1 && map.column[p.w - 1] == p.w - 1) {  // the row as it stands
    for (int x = 0; x < p.w; x++) out[x] = pixel_cell<CHANNELS>(row + size_t(x) * CHANNELS);
    return;
  }
  if (step == 1) {  // every column of the row is here
    for (int x = 0; x < p.w; x++) out[x] = pixel_cell<CHANNELS>(row + size_t(map.column[x]) * CHANNELS);
    return;
  }
  for (int x = 0; x < p.w; x++) {
    const int c = map.column[x] - start;
    if (c >= 0 && c % step == 0) out[x] = pixel_cell<CHANNELS>(row + size_t(c / step) * CHANNELS);
  }
}

// The decoding proper; libpng leaves it by a long jump on any failure.
void png_decode(int w, int h) {
  png_structp png = png_in.png;
  png_infop info = png_in.info;
  png_set_read_fn(png, nullptr, png_bytes);
  png_set_user_limits(png, PICTURE_MAX_SIDE, PICTURE_MAX_SIDE);
  // Every chunk's CRC is still checked: the data's own checksum on top of
  // it was a tenth of the reading.
#ifdef PNG_IGNORE_ADLER32
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  png_set_expand(png);  // palette to RGB, grey to 8 bits, a transparent colour to alpha
  png_set_scale_16(png);
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  const int channels = alpha ? 4 : 3;
  const bool adam7 = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(w) * size_t(channels)) png_error(png, "unexpected row layout");
  uint8_t* row = room(&pics.row, &pics.row_room, long(w) * channels);
  auto take = alpha ? png_take_row<4> : png_take_row<3>;

  static PLACE_MAP_ANY map;
  place_map_in(w, h, target.w, target.h, &map);
  const PLACEMENT& p = map.at;
  std::memset(screen_block(&pics.cells), 0, size_t(target.area()) * 4);
  pics.at = p;
  pics.framed = true;
  for (int pass = 0; pass < (adam7 ? 7 : 1); pass++) {
    int rows = h, cols = w, row0 = 0, row_step = 1, col0 = 0, col_step = 1;
    if (adam7) {
      rows = int(PNG_PASS_ROWS(unsigned(h), pass));
      cols = int(PNG_PASS_COLS(unsigned(w), pass));
      row0 = PNG_PASS_START_ROW(pass), row_step = PNG_PASS_ROW_OFFSET(pass);
      col0 = PNG_PASS_START_COL(pass), col_step = PNG_PASS_COL_OFFSET(pass);
      if (!rows || !cols) continue;  // libpng skips an empty pass
    }
    int sy = 0;
    for (int r = 0; r < rows; r++) {
      png_read_row(png, row, nullptr);
      const int y = row0 + r * row_step;
      while (sy < p.h && map.row[sy] < y) sy++;
      if (sy < p.h && map.row[sy] == y) take(row, map, sy, col0, col_step);
    }
  }
}

int png_run(int w, int h) {
  if (setjmp(png_jmpbuf(png_in.png))) return 0;
  png_decode(w, h);
  return 1;
}

int read_png(FILE* f, PICTURE_FRAME frame, void* self, const char** reason, long* frames) {
  png_in = PNG_IN{};
  png_in.file = f;
  png_in.head_len = std::fread(png_in.head, 1, sizeof png_in.head, f);
  if (png_in.head_len < sizeof png_in.head) {
    *reason = "file truncated";
    return PICTURE_REFUSED;
  }
  if (std::memcmp(png_in.head + 12, "IHDR", 4) != 0) {
    *reason = "damaged PNG file (its header chunk is missing)";
    return PICTURE_REFUSED;
  }
  // The size is looked at before libpng allocates anything for it.
  const uint32_t w = be32(png_in.head + 16), h = be32(png_in.head + 20);
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
    *reason = "damaged PNG file (its size is not valid)";
    return PICTURE_REFUSED;
  }
  if (w > PICTURE_MAX_SIDE || h > PICTURE_MAX_SIDE) {
    *reason = too_large("picture", long(w), long(h));
    return PICTURE_REFUSED;
  }
  png_in.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
  if (png_in.png) png_in.info = png_create_info_struct(png_in.png);
  if (!png_in.info) {
    png_destroy_read_struct(&png_in.png, nullptr, nullptr);
    *reason = "not enough memory for the PNG reader";
    return PICTURE_REFUSED;
  }
  const int ok = png_run(int(w), int(h));
  png_destroy_read_struct(&png_in.png, &png_in.info, nullptr);
  if (!ok) {
    if (png_in.truncated) {
      *reason = "file truncated";
    } else {
      std::snprintf(pics.reason, sizeof pics.reason, "damaged PNG data (%s)", png_in.message);
      *reason = pics.reason;
    }
    return PICTURE_REFUSED;
  }
  *frames = 1;
  pics.delay = -1;  // a PNG has no delay of its own
  return frame(self, pics.cells) ? PICTURE_READ : PICTURE_STOPPED;
}

// ---------------------------------------------------------------- GIF

int file_getc(void* f) {
  int c = std::fgetc(static_cast<FILE*>(f));
  return c == EOF ? -1 : c;
}

int file_read(void* f, uint8_t* buffer, int n) {
  return n > 0 ? int(std::fread(buffer, 1, size_t(n), static_cast<FILE*>(f))) : 0;
}

// A rectangle of shown pixels: columns [x0, x1), rows [y0, y1).
struct SHOWN {
  int x0, x1, y0, y1;
};

// The composition of one GIF.
struct GIF_COMPOSE {
  PLACE_MAP_ANY map;
  bool placed;            // the logical screen is known (at the first image)
  uint32_t global[256];   // the global colour table as cells
  uint32_t local[256];
  const uint32_t* colours;
  GIF_CONTROL control;    // of the next image
  bool controlled;
  GIF_IMAGE image;
  SHOWN shown;            // the image's shown pixels
  bool unscaled;          // every column of the logical screen is shown, in place
  int lines;
  GIF_INTERLACE interlace;
};

// A colour table of n entries (raw 8-bit levels) as cells; entries past
// the table are black.
bool read_table(const GIF_SOURCE& src, int n, uint32_t* cells) {
  uint8_t raw[768];
  if (src.read(src.self, raw, n * 3) != n * 3) return false;
  for (int i = 0; i < 256; i++)
    cells[i] = i < n ? colour_cell(raw[i * 3], raw[i * 3 + 1], raw[i * 3 + 2]) : 0;
  return true;
}

SHOWN shown_of(const PLACE_MAP_ANY& map, long left, long top, long w, long h) {
  return SHOWN{first_at_least(map.column, map.at.w, left), first_at_least(map.column, map.at.w, left + w),
               first_at_least(map.row, map.at.h, top), first_at_least(map.row, map.at.h, top + h)};
}

int gif_line(void* self, const uint8_t* pixels, int length) {
  GIF_COMPOSE& g = *static_cast<GIF_COMPOSE*>(self);
  const int ry = g.image.interlaced ? gif_interlace_row(&g.interlace, g.image.height) : g.lines;
  g.lines++;
  const long y = long(g.image.top) + ry;
  const int sy = first_at_least(g.map.row, g.map.at.h, y);
  if (ry < g.image.height && sy < g.map.at.h && g.map.row[sy] == y) {
    uint32_t* out = pics.canvas + long(g.map.at.y + sy) * target.w + g.map.at.x;
    const bool see_through = g.controlled && g.control.transparent;
    const int clear = g.control.transparent_index;
    if (g.unscaled) {
      // Shown column x is screen column x: the row's pixels in their order,
      // from the first shown one (shown.x0 is at least the image's left).
      const int from = g.shown.x0 - g.image.left;
      const int n = std::min(g.shown.x1 - g.shown.x0, length - from);
      const uint8_t* px = pixels + from;
      uint32_t* to = out + g.shown.x0;
      if (see_through) {
        for (int k = 0; k < n; k++)
          if (px[k] != clear) to[k] = g.colours[px[k]];
      } else {
        for (int k = 0; k < n; k++) to[k] = g.colours[px[k]];
      }
      return g.lines >= g.image.height ? GIF_LINES_WHOLE : 0;
    }
    for (int x = g.shown.x0; x < g.shown.x1; x++) {
      const int i = g.map.column[x] - g.image.left;
      if (i >= length) break;
      const int index = pixels[i];
      if (see_through && index == clear) continue;
      out[x] = g.colours[index];
    }
  }
  return g.lines >= g.image.height ? GIF_LINES_WHOLE : 0;
}

// Rows of cells eight at a time (one vector each), the rest one by one:
// these loops go over every shown cell of every frame.
typedef uint32_t Cells8 __attribute__((vector_size(32)));

void fill_cells(uint32_t* to, int n, uint32_t value) {
  const Cells8 v = Cells8{} + value;
  int x = 0;
  for (; n - x >= 8; x += 8) std::memcpy(to + x, &v, sizeof v);
  for (; x < n; x++) to[x] = value;
}

// The cells with transparent ones black.
void opaque_cells(uint32_t* to, const uint32_t* from, int n) {
  int x = 0;
  for (; n - x >= 8; x += 8) {
    Cells8 v;
    std::memcpy(&v, from + x, sizeof v);
    v &= (Cells8)((v & uint32_t(TRANSPARENT)) == 0);
    std::memcpy(to + x, &v, sizeof v);
  }
  for (; x < n; x++) to[x] = from[x] & TRANSPARENT ? 0 : from[x];
}

void fill_shown(uint32_t* grid, const PLACE_MAP_ANY& map, const SHOWN& s, uint32_t value) {
  for (int y = s.y0; y < s.y1; y++) {
    uint32_t* row = grid + long(map.at.y + y) * target.w + map.at.x;
    if (s.x1 > s.x0) fill_cells(row + s.x0, s.x1 - s.x0, value);
  }
}

void copy_shown(uint32_t* to, const uint32_t* from, const PLACE_MAP_ANY& map, const SHOWN& s) {
  for (int y = s.y0; y < s.y1; y++) {
    const long at = long(map.at.y + y) * target.w + map.at.x + s.x0;
    if (s.x1 > s.x0) std::memcpy(to + at, from + at, size_t(s.x1 - s.x0) * 4);
  }
}

// The frame handed over from the shown cells p of `from` (rows `stride`
// cells apart, transparent ones black when `opaque`), black around them.
// Black is written only around the shown cells, which cover the rest, and
// only when the frame before was not placed the same (the frames of one
// GIF all are).
const uint32_t* frame_cells(const uint32_t* from, long stride, const PLACEMENT& p, bool opaque) {
  const PLACEMENT& was = pics.at;
  const bool black = pics.framed && pics.cells && was.x == p.x && was.y == p.y && was.w == p.w && was.h == p.h;
  uint32_t* cells = screen_block(&pics.cells);
  pics.at = p;
  pics.framed = true;
  if (!black) {
    std::memset(cells, 0, size_t(p.y) * size_t(target.w) * 4);
    const long below = long(p.y + p.h) * target.w;
    std::memset(cells + below, 0, size_t(target.area() - below) * 4);
  }
  for (int y = 0; y < p.h; y++, from += stride) {
    uint32_t* to = cells + long(p.y + y) * target.w;
    if (!black) std::memset(to, 0, size_t(p.x) * 4);
    if (opaque)
      opaque_cells(to + p.x, from, p.w);
    else
      std::memcpy(to + p.x, from, size_t(p.w) * 4);
    if (!black) std::memset(to + p.x + p.w, 0, size_t(target.w - p.x - p.w) * 4);
  }
  return cells;
}

// The finished frame: the composition with transparent pixels black, and
// black around it.
const uint32_t* gif_frame_cells(const GIF_COMPOSE& g) {
  const PLACEMENT& p = g.map.at;
  return frame_cells(pics.canvas + long(p.y) * target.w + p.x, target.w, p, true);
}

int read_gif(FILE* f, PICTURE_FRAME frame, void* self, const char** reason, long* frames) {
  const GIF_SOURCE src{file_getc, file_read, f};
  // A file that ends early still gives the frames that were whole.
  auto cut_short = [&]() {
    *reason = std::ferror(f) ? "read error" : "file truncated";
    return *frames > 0 && !std::ferror(f) ? PICTURE_CUT : PICTURE_REFUSED;
  };
  uint8_t header[GIF_HEADER_BYTES];
  if (src.read(src.self, header, GIF_HEADER_BYTES) != GIF_HEADER_BYTES) return cut_short();
  const GIF_SCREEN screen = gif_screen(header);
  if (screen.width > PICTURE_MAX_SIDE || screen.height > PICTURE_MAX_SIDE) {
    *reason = too_large("logical screen", screen.width, screen.height);
    return PICTURE_REFUSED;
  }
  static GIF_COMPOSE g;
  g = GIF_COMPOSE{};
  if (screen.global_table && !read_table(src, screen.table_size, g.global)) return cut_short();

  int disposal = 0;  // of the frame before, with its shown pixels
  SHOWN before{0, 0, 0, 0};
  for (;;) {
    const int c = src.getc(src.self);
    // A file that ends after a whole image lacks only its trailer.
    if (c < 0) {
      if (*frames > 0 && !std::ferror(f)) break;
      return cut_short();
    }
    if (c == ';') break;
    if (c == '!') {
      const int label = src.getc(src.self);
      if (label < 0) return cut_short();
      if (label == GIF_CONTROL_LABEL) {
        uint8_t block[255];
        const int n = src.getc(src.self);
        if (n < 0 || src.read(src.self, block, n) != n) return cut_short();
        g.controlled = gif_control(block, n, &g.control);
        if (n == 0) continue;  // that was the extension's end already
      }
      if (!gif_skip_sub_blocks(src)) return cut_short();
      continue;
    }
    if (c != ',') continue;  // a stray byte between blocks

    uint8_t desc[GIF_IMAGE_BYTES];
    if (src.read(src.self, desc, GIF_IMAGE_BYTES) != GIF_IMAGE_BYTES) return cut_short();
    g.image = gif_image(desc);
    if (g.image.width > PICTURE_MAX_SIDE || g.image.height > PICTURE_MAX_SIDE) {
      *reason = too_large("image", g.image.width, g.image.height);
      return PICTURE_REFUSED;
    }
    if (g.image.local_table) {
      if (!read_table(src, g.image.table_size, g.local)) return cut_short();
      g.colours = g.local;
    } else if (screen.global_table) {
      g.colours = g.global;
    } else {
      *reason = "an image has no colour table";
      return PICTURE_REFUSED;
    }
    if (!g.placed) {
      // A logical screen of no size is taken from the first image.
      long w = screen.width ? screen.width : long(g.image.left) + g.image.width;
      long h = screen.height ? screen.height : long(g.image.top) + g.image.height;
      if (w > PICTURE_MAX_SIDE || h > PICTURE_MAX_SIDE) {
        *reason = too_large("logical screen", w, h);
        return PICTURE_REFUSED;
      }
      place_map_in(int(w > 0 ? w : 1), int(h > 0 ? h : 1), target.w, target.h, &g.map);
      g.placed = true;
      g.unscaled = g.map.column[g.map.at.w - 1] == g.map.at.w - 1;
      const SHOWN all{0, g.map.at.w, 0, g.map.at.h};
      fill_shown(screen_block(&pics.canvas), g.map, all, TRANSPARENT);
    }
    // The frame before goes as its disposal says.
    if (disposal == 2) fill_shown(pics.canvas, g.map, before, TRANSPARENT);
    if (disposal == 3) copy_shown(pics.canvas, pics.saved, g.map, before);
    g.shown = shown_of(g.map, g.image.left, g.image.top, g.image.width, g.image.height);
    const int dispose = g.controlled ? g.control.disposal : 0;
    if (dispose == 3) copy_shown(screen_block(&pics.saved), pics.canvas, g.map, g.shown);

    g.lines = 0;
    g.interlace = GIF_INTERLACE{0, 0};
    if (!pics.lzw_tables) pics.lzw_tables = static_cast<uint8_t*>(alloc(long(gif_lzw_table_bytes())));
    uint8_t* buffer = room(&pics.lzw_buffer, &pics.lzw_room, long(gif_lzw_buffer_bytes(g.image.width)));
    bool terminated = false;
    int r = g.image.height == 0 ? GIF_LINES_WHOLE : 0;
    if (r == 0) {
      r = gif_lzw_decode(src, g.image.width, pics.lzw_tables, buffer, gif_line, &g, &terminated,
                         GIF_CODE_SIZE_MOST);
    } else {
      // An image of no rows: its data is read through, and nothing drawn.
      r = src.getc(src.self) < 0 ? -1 : 0;
      if (r == 0 && !gif_skip_sub_blocks(src)) r = -1;
      terminated = true;
    }
    const bool whole = g.lines >= g.image.height;
    if (r == -20) {
      *reason = "damaged GIF image data (its code size is not valid)";
      return PICTURE_REFUSED;
    }
    if (r < 0 && !whole) {
      if (std::feof(f) || std::ferror(f)) return cut_short();
      *reason = "damaged GIF image data";
      return PICTURE_REFUSED;
    }
    // The sub-blocks left after the end code; a file that ends among them
    // still has the whole image.
    bool file_ended = r < 0 || (!terminated && !gif_skip_sub_blocks(src));
    ++*frames;
    // Browsers show a delay of 0 or 1 hundredths as 10.
    pics.delay = g.controlled && g.control.delay > 1 ? g.control.delay : 10;
    if (!frame(self, gif_frame_cells(g))) return PICTURE_STOPPED;
    disposal = dispose;
    before = g.shown;
    g.controlled = false;
    if (file_ended) break;
  }
  if (*frames == 0) {
    *reason = "the file holds no image";
    return PICTURE_REFUSED;
  }
  return PICTURE_READ;
}

// ---------------------------------------------------------------- the run

struct STEP {
  bool (*save)(void* self);
  void* self;
};

// The frame delays of an FLC run's GIF frames (hundredths of a second, as
// a browser keeps them) and how many frames had each.
std::vector<std::pair<int, long>> delays;
uint8_t* rgb_frame;  // where an FLC run's frames are mapped to
std::vector<int> picture_delays;  // of the picture being counted

void tally_delay(int delay, long n) {
  if (delay < 0) return;
  for (auto& d : delays)
    if (d.first == delay) {
      d.second += n;
      return;
    }
  delays.emplace_back(delay, n);
}

// Frames composed in pass 0, kept for pass 1 while they fit in
// kCacheBytes, so that a run whose pictures fit decodes each only once;
// beyond that, pictures are read again. One entry per picture line, in the
// run's order; an entry is used only when it holds every frame. A frame
// is kept as its shown cells alone (the rest is black), so a small
// picture's frames cost their own size, not the frame's.
constexpr size_t kCacheBytes = size_t(256) << 20;
}  // namespace
size_t picture_cache_limit = kCacheBytes;
namespace {
struct KEPT {
  uint32_t* cells;  // at.w x at.h
  PLACEMENT at;
  size_t bytes() const { return size_t(at.w) * size_t(at.h) * 4; }
};
struct CACHED {
  std::string name;
  std::vector<KEPT> frames;
  bool whole;
};
std::vector<CACHED> cache;
size_t cache_bytes;
size_t cache_next;  // pass 1's next entry

void drop_kept(KEPT* k) {
  if (!k->cells) return;
  block_give_back(k->cells);
  k->cells = nullptr;
  cache_bytes -= k->bytes();
}

void drop_frames(CACHED* c) {
  for (KEPT& k : c->frames) drop_kept(&k);
  c->frames.clear();
  c->whole = false;
}

void keep_frame(const uint32_t* cells) {
  if (cache.empty() || !cache.back().whole) return;
  CACHED& c = cache.back();
  KEPT k{nullptr, pics.at};
  const size_t bytes = k.bytes();
  if (cache_bytes + bytes <= picture_cache_limit) k.cells = static_cast<uint32_t*>(block_take(bytes ? bytes : 1));
  if (!k.cells) {
    drop_frames(&c);
    return;
  }
  const uint32_t* from = cells + long(k.at.y) * target.w + k.at.x;
  for (int y = 0; y < k.at.h; y++, from += target.w) std::memcpy(k.cells + long(y) * k.at.w, from, size_t(k.at.w) * 4);
  c.frames.push_back(k);
  cache_bytes += bytes;
}

void cache_reset() {
  for (CACHED& c : cache) drop_frames(&c);
  cache.clear();
  cache_bytes = 0;
  cache_next = 0;
}

bool count_frame(void*, const uint32_t* cells) {
  if (target.rgb) {
    tc_add(cells, target.area());
    picture_delays.push_back(pics.delay);
  } else {
    quant_add_frame(cells, target.w, target.h, pics.at);
  }
  keep_frame(cells);
  return true;
}

// Counts off the first *left frames again.
bool uncount_frame(void* left, const uint32_t* cells) {
  long& n = *static_cast<long*>(left);
  if (n <= 0) return false;
  if (target.rgb) {
    tc_take_back(cells, target.area());
  } else {
    quant_take_back_frame(cells, target.w, target.h, pics.at);
  }
  return --n > 0;
}

bool put_frame(void* self, const uint32_t* cells) {
  const STEP& step = *static_cast<STEP*>(self);
  if (target.rgb) {
    tc_map(cells, rgb_frame, target.area());
    return step.save(step.self);
  }
  quant_map(cells, scrbuf, target.w, target.h, pics.at);
  cmap = table.ct;
  vf.p = scrbuf;
  vf.cmap = cmap;
  if (usevga) jset_colors(0, 256, cmap);
  return step.save(step.self);
}

void report(const char* name, const char* reason) {
  std::fflush(stdout);
  std::fprintf(stderr, "Error reading picture %s: %s. Skipping it.\n", name, reason);
  std::fflush(stderr);
}

}  // namespace

bool picture_name(const char* name) {
  const char* last = dosfs_last_component(name);
  return ends_with_nocase(last, ".PNG") || ends_with_nocase(last, ".GIF");
}

int picture_read(const char* name, PICTURE_FRAME frame, void* self, const char** reason, long* frames) {
  *frames = 0;
  *reason = nullptr;
  FILE* f = drawing_fopen(name);
  if (!f) {
    *reason = dosfs_irregular(name) ? "not a regular file" : "the file cannot be opened";
    return PICTURE_REFUSED;
  }
  // The kind is the file's own: its signature, whatever its name says.
  uint8_t sig[8] = {};
  const size_t got = std::fread(sig, 1, sizeof sig, f);
  int r = PICTURE_REFUSED;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got >= 3 && std::memcmp(sig, "GIF", 3) == 0) {
    std::rewind(f);
    r = read_gif(f, frame, self, reason, frames);
  } else if (got == 8 && std::memcmp(sig, kPng, 8) == 0) {
    std::rewind(f);
    r = read_png(f, frame, self, reason, frames);
  } else {
    *reason = got == 0 ? "the file is empty" : "neither a PNG nor a GIF picture";
  }
  std::fclose(f);
  return r;
}

long picture_step(const char* name, int pass, bool (*save)(void* self), void* save_self) {
  if (pass == 1) {
    for (const auto& refused : pics.refused)
      if (refused.first == name) {
        report(name, refused.second.c_str());
        if (cache_next < cache.size() && cache[cache_next].name == name) cache_next++;
        return 0;
      }
    if (!usevga) {
      std::printf("Processing file %s...\n", name);
      std::fflush(stdout);
    }
  }
  STEP step{save, save_self};
  if (pass == 1 && cache_next < cache.size()) {
    CACHED& c = cache[cache_next];
    if (c.name != name) {
      cache_next = cache.size();  // the run's order is not pass 0's: read again
    } else {
      cache_next++;
      if (c.whole) {
        long given = 0;
        for (KEPT& k : c.frames) {
          const uint32_t* cells = frame_cells(k.cells, k.at.w, k.at, false);
          drop_kept(&k);
          if (!put_frame(&step, cells)) return -1;
          given++;
        }
        c.frames.clear();
        return given;
      }
    }
  }
  if (pass == 0) cache.push_back(CACHED{name, {}, true});
  const char* reason = nullptr;
  long frames = 0;
  picture_delays.clear();
  int r = picture_read(name, pass == 0 ? count_frame : put_frame, &step, &reason, &frames);
  if (pass == 0 && r != PICTURE_READ) drop_frames(&cache.back());
  if (r == PICTURE_STOPPED) return -1;
  // Only an animation's delays give a pace.
  if (pass == 0 && (r == PICTURE_READ || r == PICTURE_CUT) && picture_delays.size() >= 2)
    for (int d : picture_delays) tally_delay(d, 1);
  if (r == PICTURE_CUT && pass == 1) {
    std::fflush(stdout);
    std::fprintf(stderr, "Picture %s is cut short: %ld frame%s kept, the rest is missing.\n", name, frames,
                 frames == 1 ? "" : "s");
    std::fflush(stderr);
  }
  if (r == PICTURE_REFUSED) {
    if (pass == 0) {
      pics.refused.emplace_back(name, reason);
      // The frames read before the fault give no frame: their colours
      // must not take places in the palette either.
      if (frames > 0) {
        const char* again = nullptr;
        long counted = 0;
        picture_read(name, uncount_frame, &frames, &again, &counted);
      }
      return 0;
    }
    // Changed since pass 0: the frames written stay in the file.
    report(name, reason);
  }
  return frames;
}

void picture_target(int w, int h, bool rgb, uint8_t* frame) {
  if (w != target.w || h != target.h) {
    // Frames kept at the old size are of no use at the new one.
    for (CACHED& c : cache) drop_frames(&c);
    // Blocks of the old size go; the next frame takes new ones.
    alloc_free(pics.cells);
    alloc_free(pics.canvas);
    alloc_free(pics.saved);
    pics.cells = pics.canvas = pics.saved = nullptr;
    pics.framed = false;
  }
  target.w = w;
  target.h = h;
  target.rgb = rgb;
  rgb_frame = frame;
}

long picture_common_delay_ms() {
  const std::pair<int, long>* best = nullptr;
  for (const auto& d : delays)
    if (d.second > 0 && (!best || d.second > best->second || (d.second == best->second && d.first < best->first)))
      best = &d;
  return best ? long(best->first) * 10 : -1;
}

bool picture_size(const char* name, int* w, int* h) {
  FILE* f = drawing_fopen(name);
  if (!f) return false;
  uint8_t head[GIF_HEADER_BYTES > 24 ? GIF_HEADER_BYTES : 24] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  bool ok = false;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got >= 24 && std::memcmp(head, kPng, 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0) {
    const uint32_t pw = be32(head + 16), ph = be32(head + 20);
    ok = pw >= 1 && ph >= 1 && pw <= PICTURE_MAX_SIDE && ph <= PICTURE_MAX_SIDE;
    *w = int(pw);
    *h = int(ph);
  } else if (got >= GIF_HEADER_BYTES && std::memcmp(head, "GIF", 3) == 0) {
    const GIF_SCREEN screen = gif_screen(head);
    *w = screen.width;
    *h = screen.height;
    ok = screen.width >= 1 && screen.height >= 1 && screen.width <= PICTURE_MAX_SIDE &&
         screen.height <= PICTURE_MAX_SIDE;
    if (!ok && screen.width <= PICTURE_MAX_SIDE && screen.height <= PICTURE_MAX_SIDE) {
      // A logical screen of no size: the first image's extent, as composed.
      std::fseek(f, long(GIF_HEADER_BYTES) + (screen.global_table ? 3L * screen.table_size : 0L), SEEK_SET);
      const GIF_SOURCE src{file_getc, file_read, f};
      for (;;) {
        const int c = src.getc(src.self);
        if (c < 0 || c == ';') break;
        if (c == '!') {
          if (src.getc(src.self) < 0 || !gif_skip_sub_blocks(src)) break;
          continue;
        }
        if (c != ',') continue;
        uint8_t desc[GIF_IMAGE_BYTES];
        if (src.read(src.self, desc, GIF_IMAGE_BYTES) != GIF_IMAGE_BYTES) break;
        const GIF_IMAGE image = gif_image(desc);
        const long iw = screen.width ? screen.width : long(image.left) + image.width;
        const long ih = screen.height ? screen.height : long(image.top) + image.height;
        *w = int(iw > 0 ? iw : 1);
        *h = int(ih > 0 ? ih : 1);
        ok = iw <= PICTURE_MAX_SIDE && ih <= PICTURE_MAX_SIDE;
        break;
      }
    }
  }
  std::fclose(f);
  return ok;
}

const char* picture_last_refusal() { return pics.refused.empty() ? nullptr : pics.refused.back().second.c_str(); }

bool picture_refused(const char* name) {
  for (const auto& refused : pics.refused)
    if (refused.first == name) return true;
  return false;
}

void picture_reset() {
  cache_reset();
  delays.clear();
  picture_delays.clear();
  tc_reset();
  alloc_free(pics.cells);
  alloc_free(pics.canvas);
  alloc_free(pics.saved);
  alloc_free(pics.row);
  alloc_free(pics.lzw_tables);
  alloc_free(pics.lzw_buffer);
  pics = PICTURES{};
  target = TARGET{};
  rgb_frame = nullptr;
  quant_reset();
}
