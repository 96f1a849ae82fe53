// The GIF picture loader: header and colour tables, extensions skipped, the
// first image of exactly 320 x 200 decoded straight onto the screen.
//
// The LZW decoder keeps every table index within its 4096 entries and its
// stack within 4096 bytes whatever the codes say: damaged data ends the
// decoding as data that ran out does.
#include "player/core/gif.h"

#include <cstdio>
#include <cstring>

#include "lib/jfile.h"
#include "lib/peekpoke.h"
#include "lib/vga.h"
#include "player/core/player.h"
#include "player/ui/alerts.h"
#include "player/ui/cursor.h"
#include "player/ui/draw.h"

namespace {

enum { GIF_BUFFER = 2048, LZW_TABLE = 4096, MAX_BITS = 12 };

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
int interlace_pass;
int interlace_row;

// LZW state.
struct LZW {
  int size;        // current code size in bits
  uint32_t bits;   // bits not yet taken, least significant first
  int nbits;
  int block_left;  // bytes left in the current sub-block
  uint8_t block[257];
  int block_pos;
};
LZW lzw;

void error_line_alert(const char* line) { continue_line(line); }

}  // namespace

void (*gif_error_line)(const char* line) = error_line_alert;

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
  for (int i = 0; i < n; i++) {
    int c = gif_getc();
    if (c < 0) return i;
    buffer[i] = uint8_t(c);
  }
  return n;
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
  interlace_pass = 0;
  interlace_row = 0;
}

int gif_put_line(const uint8_t* pixels, int length) {
  int row;
  if (line_interlaced) {
    static const int step[4] = {8, 8, 4, 2};
    static const int restart[4] = {4, 2, 1, 0};
    row = interlace_row;
    interlace_row += step[interlace_pass];
    if (interlace_row >= line_form->h && interlace_pass < 3) {
      interlace_row = restart[interlace_pass];
      interlace_pass++;
    }
  } else {
    row = lines_done;
  }
  lines_done++;
  if (row < 0 || row >= 200 || row >= line_form->h) return 0;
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

// The next code of the current size, or -1 when the data ends first. A
// sub-block of length 0 is the end of the image data: reaching it before the
// end code means the data ended early.
int next_code() {
  while (lzw.nbits < lzw.size) {
    if (lzw.block_left <= 0) {
      int n = gif_getc();
      if (n <= 0) return -1;
      if (gif_read(lzw.block, n) != n) return -1;
      lzw.block_left = n;
      lzw.block_pos = 0;
    }
    lzw.bits |= uint32_t(lzw.block[lzw.block_pos++]) << lzw.nbits;
    lzw.block_left--;
    lzw.nbits += 8;
  }
  int code = int(lzw.bits & ((1u << lzw.size) - 1));
  lzw.bits >>= lzw.size;
  lzw.nbits -= lzw.size;
  return code;
}

}  // namespace

int lzw_decode(int width) {
  uint8_t* line = static_cast<uint8_t*>(askmem(unsigned(width) + 1));
  uint8_t* stack = line ? static_cast<uint8_t*>(askmem(LZW_TABLE)) : nullptr;
  uint8_t* suffix = stack ? static_cast<uint8_t*>(askmem(LZW_TABLE)) : nullptr;
  uint16_t* prefix =
      suffix ? static_cast<uint16_t*>(askmem(LZW_TABLE * sizeof(uint16_t))) : nullptr;
  auto release = [&](int result) {
    gentle_freemem(line);
    gentle_freemem(stack);
    gentle_freemem(suffix);
    gentle_freemem(prefix);
    return result;
  };
  if (!prefix) return release(-10);
  std::memset(suffix, 0, LZW_TABLE);
  std::memset(prefix, 0, LZW_TABLE * sizeof(uint16_t));

  int s = gif_getc();
  if (s < 0) return release(s);
  if (s < 2 || s > 9) return release(-20);

  std::memset(&lzw, 0, sizeof lzw);
  const int clear = 1 << s, ending = clear + 1, newcodes = clear + 2;
  lzw.size = s + 1;
  int top = 1 << lzw.size;
  int slot = newcodes;
  int oc = 0, fc = 0;
  int sp = 0;
  int filled = 0;

  auto emit = [&](int pixel) {
    line[filled++] = uint8_t(pixel);
    if (filled == width) {
      filled = 0;
      return gif_put_line(line, width);
    }
    return 0;
  };

  for (;;) {
    int c = next_code();
    if (c < 0) return release(-1);
    if (c == ending) break;
    if (c == clear) {
      lzw.size = s + 1;
      slot = newcodes;
      top = 1 << lzw.size;
      do c = next_code();
      while (c == clear);
      if (c < 0) return release(-1);
      if (c == ending) break;
      if (c >= slot) c = 0;
      oc = fc = c;
      int r = emit(c);
      if (r < 0) return release(r);
      continue;
    }
    int code = c;
    if (code >= slot) {
      code = oc;
      stack[sp++] = uint8_t(fc);
    }
    // Walk to the root; a chain longer than the stack can only come from
    // damaged data (a valid table never nests that deep).
    while (code >= newcodes) {
      if (sp >= LZW_TABLE - 1) return release(-1);
      stack[sp++] = suffix[code];
      code = prefix[code];
    }
    stack[sp++] = uint8_t(code);
    if (slot < top) {
      suffix[slot] = uint8_t(code);
      fc = code;
      prefix[slot++] = uint16_t(oc);
      oc = c;
    }
    if (slot >= top && lzw.size < MAX_BITS) {
      top <<= 1;
      lzw.size++;
    }
    while (sp > 0) {
      int r = emit(stack[--sp]);
      if (r < 0) return release(r);
    }
  }
  if (filled > 0) {
    int r = gif_put_line(line, filled);
    if (r < 0) return release(r);
  }
  return release(0);
}

namespace {

// Reads a colour table of n entries into the map, as 6-bit DAC levels.
bool read_colour_table(uint8_t* map, int n) {
  if (gif_read(map, n * 3) != n * 3) return false;
  for (int i = 0; i < n * 3; i++) map[i] >>= 2;
  return true;
}

int load_failed(const char* name, bool truncated) {
  if (truncated) lib_alerts.truncated(name);
  gif_close();
  jset_colors(0, 256, display_form.cmap);
  jset_colors(0, 1, display_form.cmap);
  find_ui_colours();
  // A long name keeps its end, where the file's own name is.
  gif_error_line(alert_name_line("Error loading file ", name).c_str());
  return 0;
}

}  // namespace

int gif_load(const char* name, VIDEO_FORM* form) {
  gif_begin_lines(form, 0);
  if (!gif_open(name)) return 0;

  // The file's colours are gathered apart and reach the form only once the
  // picture is accepted, so a refused file leaves the screen's colours alone.
  uint8_t map[768];
  std::memcpy(map, form->cmap, sizeof map);

  uint8_t header[13];
  if (gif_read(header, 13) != 13) return load_failed(name, true);
  int n = 2 << (header[10] & 7);
  if ((header[10] & 0x80) && !read_colour_table(map, n)) return load_failed(name, true);

  for (;;) {
    int c = gif_getc();
    if (c < 0 || c == ';') return load_failed(name, true);
    if (c == ',') break;
    if (c == '!') {
      if (gif_getc() < 0) return load_failed(name, true);
      for (;;) {
        int len = gif_getc();
        if (len < 0) return load_failed(name, true);
        if (len == 0) break;
        for (int i = 0; i < len; i++)
          if (gif_getc() < 0) return load_failed(name, true);
      }
    }
  }

  uint8_t desc[9];
  if (gif_read(desc, 9) != 9) return load_failed(name, true);
  int w = get16(desc + 4), h = get16(desc + 6);
  if (w != 320 || h != 200) return load_failed(name, false);
  if (desc[8] & 0x80) {
    n = 2 << (desc[8] & 7);
    if (!read_colour_table(map, n)) return load_failed(name, true);
  }
  gif_begin_lines(form, desc[8] & 0x40);

  std::memcpy(form->cmap, map, sizeof map);
  wait_retrace();
  blend_small_palette(form->cmap, n);
  find_ui_colours();
  jset_colors(0, 256, form->cmap);
  if (form->cmap != display_form.cmap) std::memcpy(display_form.cmap, form->cmap, 768);

  int r = lzw_decode(320);
  // The decoder's allocator has already said "Out of memory!".
  if (r == -10) return load_failed(name, false);
  if (r < 0) return load_failed(name, true);
  gif_close();
  return 1;
}
