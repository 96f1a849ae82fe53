// The GIF picture loader: header and colour tables, extensions skipped, the
// first image decoded through the library's decoder (lib/gifdec.h): one of
// exactly 320 x 200 straight onto the screen, one of any other size up to
// 4096 x 4096 into a picture of its own, then placed on the screen by the
// placement rule (lib/place.h).
#include "player/core/gif.h"

#include <cstdio>
#include <cstring>

#include "lib/gifdec.h"
#include "lib/jfile.h"
#include "lib/place.h"
#include "lib/vga.h"
#include "player/core/bigscreen.h"
#include "player/core/player.h"
#include "player/ui/alerts.h"
#include "player/ui/cursor.h"
#include "player/ui/draw.h"

namespace {

enum { GIF_BUFFER = 2048 };

struct GIF_READER {
  int handle;
  int count;
  uint8_t* buffer;
  uint8_t* next;
  int write;
};
GIF_READER reader;

// Line placement.
VIDEO_FORM* line_form;
int line_interlaced;
int lines_done;
GIF_INTERLACE interlace;

void error_alert(const char* const* lines) { continue_alert(lines); }

}  // namespace

void (*gif_error_alert)(const char* const* lines) = error_alert;

int gif_open(const char* name) {
  std::memset(&reader, 0, sizeof reader);
  reader.buffer = static_cast<uint8_t*>(askmem(GIF_BUFFER));
  if (!reader.buffer) return 0;
  reader.next = reader.buffer;
  reader.handle = jopen(name, 0);
  if (!reader.handle) {
    gentle_freemem(reader.buffer);
    reader.buffer = nullptr;
    return 0;
  }
  return 1;
}

int gif_getc() {
  if (reader.count <= 0) {
    if (!reader.handle || !reader.buffer) return -1;
    long got = jreadwrite(reader.handle, reader.buffer, GIF_BUFFER, JREAD);
    if (got <= 0) return -1;
    reader.count = int(got);
    reader.next = reader.buffer;
  }
  reader.count--;
  return *reader.next++;
}

int gif_read(uint8_t* buffer, int n) {
  int done = 0;
  while (done < n) {
    if (reader.count <= 0) {
      int c = gif_getc();  // refills the buffer
      if (c < 0) return done;
      buffer[done++] = uint8_t(c);
      continue;
    }
    int take = n - done < reader.count ? n - done : reader.count;
    std::memcpy(buffer + done, reader.next, size_t(take));
    reader.next += take;
    reader.count -= take;
    done += take;
  }
  return done;
}

void gif_close() {
  gentle_close(reader.handle);
  gentle_freemem(reader.buffer);
  std::memset(&reader, 0, sizeof reader);
}

void gif_begin_lines(VIDEO_FORM* form, int interlaced) {
  line_form = form;
  line_interlaced = interlaced;
  lines_done = 0;
  interlace = GIF_INTERLACE{0, 0};
}

int gif_put_line(const uint8_t* pixels, int length) {
  int row = line_interlaced ? gif_interlace_row(&interlace, line_form->h) : lines_done;
  lines_done++;
  if (row < 0 || row >= line_form->h) return 0;
  if (length > line_form->w) length = line_form->w;
  if (length > 0) std::memcpy(line_form->p + size_t(row) * line_form->bpr, pixels, size_t(length));
  return 0;
}

void blend_small_palette(uint8_t* colour_map, int n) {
  if (n < 2 || n > 16) return;
  int steps = n == 2 ? 128 : 256 / (n * (n - 1) / 2);
  int half = steps / 2;
  int pos = n;
  for (int i = 0; i < n; i++) {
    for (int j = i + 1; j < n; j++) {
      const uint8_t* ci = colour_map + i * 3;
      const uint8_t* cj = colour_map + j * 3;
      for (int t = 1; t < steps; t++) {
        if (pos >= 256) return;
        uint8_t* out = colour_map + pos * 3;
        for (int c = 0; c < 3; c++) out[c] = uint8_t((cj[c] * t + ci[c] * (steps - t) + half) / steps);
        pos++;
      }
    }
  }
}

namespace {

// The reader as the decoder's byte source.
int reader_getc(void*) { return gif_getc(); }
int reader_read(void*, uint8_t* buffer, int n) { return gif_read(buffer, n); }
const GIF_SOURCE reader_source = {reader_getc, reader_read, nullptr};

// Every row of the form has its pixels: later lines would be thrown away.
bool all_rows_placed() { return line_form && lines_done >= line_form->h; }

int put_line_sink(void*, const uint8_t* pixels, int length) {
  int r = gif_put_line(pixels, length);
  if (r < 0) return r;
  return all_rows_placed() ? GIF_LINES_WHOLE : 0;
}

}  // namespace

int lzw_decode(int width) {
  uint8_t* tables = static_cast<uint8_t*>(askmem(unsigned(gif_lzw_table_bytes())));
  uint8_t* buf = tables ? static_cast<uint8_t*>(askmem(unsigned(gif_lzw_buffer_bytes(width)))) : nullptr;
  int r = buf ? gif_lzw_decode(reader_source, width, tables, buf, put_line_sink, nullptr) : -10;
  gentle_freemem(tables);
  gentle_freemem(buf);
  return r;
}

namespace {

// Reads a colour table of n entries into the map, as 6-bit DAC levels, and
// as the file has them (8 bits a channel) into map8.
bool read_colour_table(uint8_t* map, uint8_t* map8, int n) {
  if (gif_read(map, n * 3) != n * 3) return false;
  std::memcpy(map8, map, size_t(n) * 3);
  for (int i = 0; i < n * 3; i++) map[i] >>= 2;
  return true;
}

// A file that ended early or holds damaged data is first reported as
// truncated, by name; then every failure gets the one-line error alert.
int load_failed(const char* name, bool truncated) {
  if (truncated) lib_alerts.truncated(name);
  gif_close();
  jset_colors(0, 256, display_form.cmap);
  jset_colors(0, 1, display_form.cmap);
  find_ui_colours();
  // A long name keeps its end, where the file's own name is.
  const std::string line = alert_name_line("Error loading file ", name);
  const char* lines[] = {line.c_str(), nullptr};
  gif_error_alert(lines);
  return 0;
}

}  // namespace

int gif_load(const char* name, VIDEO_FORM* form) {
  gif_begin_lines(form, 0);
  if (!gif_open(name)) return 0;

  // The file's colours are gathered apart and reach the form only once the
  // picture is accepted, so a refused file leaves the screen's colours alone.
  uint8_t map[768], map8[768] = {};
  std::memcpy(map, form->cmap, sizeof map);

  uint8_t header[13];
  if (gif_read(header, 13) != 13) return load_failed(name, true);
  const GIF_SCREEN screen = gif_screen(header);
  int n = screen.table_size;
  if (screen.global_table && !read_colour_table(map, map8, n)) return load_failed(name, true);

  for (;;) {
    int c = gif_getc();
    if (c < 0 || c == ';') return load_failed(name, true);
    if (c == ',') break;
    if (c == '!') {
      if (gif_getc() < 0 || !gif_skip_sub_blocks(reader_source)) return load_failed(name, true);
    }
  }

  uint8_t desc[9];
  if (gif_read(desc, 9) != 9) return load_failed(name, true);
  const GIF_IMAGE image = gif_image(desc);
  const bool screen_size = image.width == 320 && image.height == 200;
  if (image.width < 1 || image.width > GIF_MAX_SIDE || image.height < 1 || image.height > GIF_MAX_SIDE)
    return load_failed(name, false);
  if (image.local_table) {
    n = image.table_size;
    if (!read_colour_table(map, map8, n)) return load_failed(name, true);
  }
  // A picture of another size is decoded out of sight, then placed; one
  // shown at its own size, in the extended mode set for it, straight into
  // video memory.
  VIDEO_FORM picture{0, 0, uint16_t(image.width), uint16_t(image.height), uint16_t(image.width), nullptr, map, 0};
  int left, top, mode_w, mode_h;
  big_window(&left, &top, &mode_w, &mode_h);
  const bool own_size = big_active() && big_picture(image.width, image.height) &&
                        mode_w == (image.width > 320 ? image.width : 320) &&
                        mode_h == (image.height > 200 ? image.height : 200);
  if (own_size) {
    picture.p = big_place(image.width, image.height);
    picture.bpr = uint16_t(big_bpr());
  } else if (!screen_size) {
    const size_t bytes = size_t(image.width) * size_t(image.height);
    picture.p = static_cast<uint8_t*>(askmem(unsigned(bytes)));
    if (!picture.p) return load_failed(name, false);
    std::memset(picture.p, 0, bytes);
  }
  gif_begin_lines(screen_size ? form : &picture, image.interlaced);

  std::memcpy(form->cmap, map, sizeof map);
  wait_retrace();
  blend_small_palette(form->cmap, n);
  find_ui_colours();
  jset_colors(0, 256, form->cmap);
  if (own_size) jset_colors8(0, n, map8);  // the file's own colours, exactly
  if (form->cmap != display_form.cmap) std::memcpy(display_form.cmap, form->cmap, 768);

  int r = lzw_decode(image.width);
  if (!screen_size && !own_size) {
    // What was decoded is shown, also of data cut short, as on the screen.
    place_draw(picture.p, image.width, image.height, image.width, form->p, form->bpr);
    gentle_freemem(picture.p);
  }
  // The decoder's allocator has already said "Out of memory!".
  if (r == -10) return load_failed(name, false);
  if (r < 0) return load_failed(name, true);
  gif_close();
  return 1;
}
