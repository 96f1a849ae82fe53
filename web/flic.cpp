// The browser player's entry: the page hands over a file held in its
// memory, then asks for frames one at a time and draws them itself.
//
//   flic_open(size)   which kind the file is (FLIC_FLI, FLIC_FLC, FLIC_GIF),
//                     frame 1 decoded; FLIC_NONE when not even that (the
//                     message says why)
//   flic_next()       the next frame in playing order, 1 to frames: after
//                     the last comes the ring frame, shown as frame 1, then
//                     frame 2 again. 0 when the file ended or is damaged
//                     (the picture keeps what could be decoded).
//   flic_first()      frame 1 again, decoded anew.
//   flic_rgba()       the picture in RGBA, as the display shows its
//                     colour registers: 6-bit levels v as (v << 2) | (v >> 4),
//                     an FLC's 8-bit levels as they are
//   flic_width(), flic_height(), flic_frames(), flic_speed() (FLI: 1/70 s
//   ticks; FLC: milliseconds; GIF: 0), flic_message(), flic_close()
//
// For the benchmark page, which times the decoding as the native
// benchmarks do, from records already in memory:
//   flic_room(size)   size bytes of memory the page may fill (the last
//                     ones asked for; freed by flic_close), null when none
//   flic_decode(record, size)
//                     decodes an FLI or FLC frame record there into the
//                     picture, as if read next from the file
//
// Every frame is decoded by the library's readers, each bounded in time
// and memory by its frame record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/fli.h"
#include "lib/fliread.h"
#include "lib/jfile.h"
#include "lib/misc.h"
#include "lib/peekpoke.h"
#include "web/flc_adapter.h"
#include "web/gif_picture.h"
#include "web/host.h"

#if defined(__wasm__)
#define FLIC_EXPORT(name) extern "C" __attribute__((export_name(#name), used))
#else
#define FLIC_EXPORT(name) extern "C"
#endif

enum { FLIC_NONE = 0, FLIC_FLI = 1, FLIC_FLC = 2, FLIC_GIF = 3 };

namespace {

struct PLAYER {
  int kind;
  int width, height, frames, speed;
  int frame;  // the frame shown, 1 to frames; 0 before frame 1
  // FLI
  int handle;
  long frame1_pos, frame2_pos;
  uint8_t fli_pixels[64000];
  uint8_t fli_cmap[768];
  uint8_t fli_record[FLI_COMP_BUF];  // one frame record at a time
  // FLC: where frame 2 begins
  long flc_frame2_pos;
  // GIF
  GIF_PICTURE gif;
  // RGBA of the picture
  uint8_t* rgba;
  size_t rgba_bytes;
  // the benchmark page's records
  uint8_t* room;
};
PLAYER player;

const char* const NAME = "";

void close_all() {
  if (player.kind == FLIC_FLI) gentle_close(player.handle);
  if (player.kind == FLIC_FLC) flc_view_close();
  if (player.kind == FLIC_GIF) gif_picture_free(&player.gif);
  std::free(player.rgba);
  std::free(player.room);
  std::memset(&player, 0, sizeof player);
}

int read_fli() {
  VIDEO_FORM form{0, 0, 320, 200, 320, player.fli_pixels, player.fli_cmap, 0};
  return read_fli_frame(NAME, player.handle, &form, player.fli_record, 0);
}

int fli_first() {
  std::memset(player.fli_pixels, 0, sizeof player.fli_pixels);
  std::memset(player.fli_cmap, 0, sizeof player.fli_cmap);
  if (jseek(player.handle, player.frame1_pos, 0) == -1) {
    host_set_message("File truncated!");
    return 0;
  }
  if (!read_fli()) return 0;
  player.frame2_pos = jseek(player.handle, 0, 1);
  return 1;
}

int open_fli_file() {
  FLI_HEAD head;
  player.handle = open_fli(NAME, &head);
  if (!player.handle) return 0;
  player.kind = FLIC_FLI;
  player.width = 320;
  player.height = 200;
  player.frames = head.frames;
  player.speed = head.speed;
  player.frame1_pos = jseek(player.handle, 0, 1);
  return fli_first();
}

int open_flc_file() {
  FLC_VIEW view;
  if (!flc_view_open(&view)) return 0;
  player.kind = FLIC_FLC;
  player.width = view.width;
  player.height = view.height;
  player.frames = view.frames;
  player.speed = int(view.speed_ms > 0x7FFFFFFF ? 0x7FFFFFFF : view.speed_ms);
  if (!flc_view_next()) return 0;
  player.flc_frame2_pos = flc_view_tell();
  return 1;
}

int open_gif_file() {
  player.kind = FLIC_GIF;
  const int ok = gif_picture_load(&player.gif);
  player.width = player.gif.width;
  player.height = player.gif.height;
  player.frames = 1;
  return ok && player.gif.pixels ? 1 : 0;
}

}  // namespace

FLIC_EXPORT(flic_open) int flic_open(uint32_t size) {
  close_all();
  host_clear_message();
  host_set_file(size);
  uint8_t magic[6] = {};
  const uint32_t n = size < 6 ? size : 6;
  if (n) web_read(0, magic, n);
  int ok = 0;
  if (n == 6 && std::memcmp(magic, "GIF8", 4) == 0) {
    ok = open_gif_file();
  } else if (n == 6 && get16(magic + 4) == FLC_VIEW_MAGIC) {
    ok = open_flc_file();
  } else if (n == 6 && get16(magic + 4) == FLI_MAGIC) {
    ok = open_fli_file();
  } else if (size < 6) {
    host_set_message("File truncated!");
  } else {
    host_set_message("Isn't a FLI, FLC or GIF file, sorry");
  }
  // A file of one frame that could not be read whole still shows what was
  // decoded of it; one that gave nothing at all is refused.
  if (!ok && player.width == 0) {
    close_all();
    return FLIC_NONE;
  }
  player.frame = 1;
  return player.kind;
}

FLIC_EXPORT(flic_next) int flic_next() {
  if (player.kind == FLIC_GIF || player.kind == FLIC_NONE) return 0;
  const bool ring = player.frame >= player.frames;
  int ok;
  if (player.kind == FLIC_FLI) {
    ok = read_fli();
    if (ok && ring) ok = jseek(player.handle, player.frame2_pos, 0) != -1;
  } else {
    ok = flc_view_next();
    if (ok && ring) ok = flc_view_seek(player.flc_frame2_pos);
  }
  if (!ok) return 0;
  player.frame = ring ? 1 : player.frame + 1;
  return player.frame;
}

FLIC_EXPORT(flic_first) int flic_first() {
  if (player.kind == FLIC_GIF) return 1;
  if (player.kind == FLIC_NONE) return 0;
  host_clear_message();
  const int ok = player.kind == FLIC_FLI ? fli_first() : flc_view_first();
  if (!ok) return 0;
  if (player.kind == FLIC_FLC) player.flc_frame2_pos = flc_view_tell();
  player.frame = 1;
  return 1;
}

FLIC_EXPORT(flic_rgba) uint8_t* flic_rgba() {
  if (player.kind == FLIC_NONE) return nullptr;
  const size_t count = size_t(player.width) * size_t(player.height);
  if (!player.rgba) {
    player.rgba = static_cast<uint8_t*>(std::malloc(count * 4));
    if (!player.rgba) return nullptr;
    player.rgba_bytes = count * 4;
  }
  const uint8_t* pixels = player.kind == FLIC_FLI   ? player.fli_pixels
                          : player.kind == FLIC_FLC ? flc_view_pixels()
                                                    : player.gif.pixels;
  // FLC colours are 8 bits a channel as the file gives them (a 64-level
  // chunk's already widened by the reader); FLI and GIF registers hold
  // 6-bit levels, widened as the display shows them.
  uint32_t colour[256];
  if (player.kind == FLIC_FLC) {
    const uint8_t* cmap8 = flc_view_cmap8();
    for (int i = 0; i < 256; i++)
      colour[i] = 0xFF000000u | uint32_t(cmap8[i * 3]) | uint32_t(cmap8[i * 3 + 1]) << 8 |
                  uint32_t(cmap8[i * 3 + 2]) << 16;
  } else {
    const uint8_t* cmap = player.kind == FLIC_FLI ? player.fli_cmap : player.gif.cmap;
    for (int i = 0; i < 256; i++) {
      uint32_t rgb = 0xFF000000u;
      for (int c = 0; c < 3; c++) rgb |= uint32_t(widen_level(cmap[i * 3 + c])) << (8 * c);
      colour[i] = rgb;
    }
  }
  uint32_t* out = reinterpret_cast<uint32_t*>(player.rgba);
  for (size_t i = 0; i < count; i++) out[i] = colour[pixels[i]];
  return player.rgba;
}

FLIC_EXPORT(flic_width) int flic_width() { return player.width; }
FLIC_EXPORT(flic_height) int flic_height() { return player.height; }
FLIC_EXPORT(flic_frames) int flic_frames() { return player.frames; }
FLIC_EXPORT(flic_speed) int flic_speed() { return player.speed; }
FLIC_EXPORT(flic_frame) int flic_frame() { return player.frame; }
FLIC_EXPORT(flic_message) const char* flic_message() { return host_message(); }
FLIC_EXPORT(flic_close) void flic_close() { close_all(); }

FLIC_EXPORT(flic_room) uint8_t* flic_room(uint32_t size) {
  std::free(player.room);
  player.room = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  return player.room;
}

FLIC_EXPORT(flic_decode) void flic_decode(const uint8_t* record, uint32_t size) {
  if (player.kind == FLIC_FLI) {
    // The reader's own checks of the record's header (read_fli_frame's).
    if (size < FLI_FRAME_SIZE || get16(record + 4) != FLI_FRAME_MAGIC || get32(record) != size ||
        size >= FLI_COMP_BUF)
      return;
    VIDEO_FORM form{0, 0, 320, 200, 320, player.fli_pixels, player.fli_cmap, 0};
    decode_fli_frame(&form, record, 0);
  } else if (player.kind == FLIC_FLC) {
    flc_view_decode(record, size);
  }
}
