// Reading FLC files: FLI's later variant, of any frame size up to 4096 x
// 4096, its speed in milliseconds, with word-oriented line deltas and
// colours of 256 levels beside FLI's chunks.
//
// A frame is decoded into a picture of the file's own width x height, one
// byte a pixel, rows `width` bytes apart, and a 768-byte colour map of
// 6-bit levels (as the DAC takes them). Showing the picture is the
// caller's: lib/place.h puts it on the 320 x 200 screen.
//
// Plain use, e.g. for the first frame of a file:
//   FLC_FILE f;
//   if (open_flc(name, &f)) {
//     if (next_flc_frame(name, &f)) ... f.picture, f.head.width, f.cmap ...
//     close_flc(&f);
//   }
#pragma once

#include <cstddef>
#include <cstdint>

enum {
  FLC_HEAD_SIZE = 128,
  FLC_MAGIC = 0xAF12,
  FLC_PREFIX_TYPE = 0xF100,  // a record before frame 1, skipped
  FLC_MAX_SIDE = 4096,       // larger sides are refused as mangled
};

// Chunk types of FLC frames (FLI's own types 11, 12, 13, 15 and 16 among
// them, with the same payloads but rows of the file's width).
enum {
  FCK_COLOR_256 = 4,  // colours of 8 bits a component
  FCK_DELTA_FLC = 7,  // word-oriented line deltas
  FCK_COLOR_64 = 11,  // colours of 6 bits a component
  FCK_DELTA_FLI = 12, // byte-oriented line deltas
  FCK_BLACK = 13,     // every pixel colour 0
  FCK_BYTE_RUN = 15,  // the whole picture in byte runs
  FCK_COPY = 16,      // the whole picture raw
  FCK_PSTAMP = 18,    // a thumbnail, skipped
};

struct FLC_HEAD {
  uint32_t size;
  uint16_t magic;
  uint16_t frames;
  uint16_t width, height, depth, flags;
  uint32_t speed;  // milliseconds a frame
  uint32_t oframe1, oframe2;  // file offsets of frames 1 and 2 (0: not given)
};

void flc_head_from_bytes(const uint8_t in[FLC_HEAD_SIZE], FLC_HEAD* h);
// Whether the header's sides are ones this reader takes (1 to 4096 each).
bool flc_sides_ok(const FLC_HEAD* h);

// The speed in the player's 1/70 s ticks: (ms * 70 + 500) / 1000, at most
// 32767.
int16_t flc_speed_ticks(uint32_t ms);

// The largest frame record a w x h picture can need (every chunk kind at
// three bytes a pixel, line opcodes, colours and a thumbnail): larger
// records are refused as mangled.
uint32_t flc_frame_limit(int w, int h);

// A picture and colour map that frames are decoded into. `cmap_first` and
// `cmap_end` say which colour registers the last frame changed (equal when
// none).
struct FLC_PICTURE {
  uint8_t* pixels;  // w * h bytes, row 0 first
  int w, h;
  uint8_t* cmap;    // 768 bytes of 6-bit levels
  int cmap_first, cmap_end;
  // w * h bytes the decoder may use as it likes (byte-oriented line deltas
  // that change most of the picture go faster with a copy of it), or null.
  uint8_t* scratch = nullptr;
  // When set, 768 bytes that get the colours of 8 bits a channel as well:
  // a 256-level chunk's as they are, a 64-level chunk's as (v << 2) | (v >> 4).
  uint8_t* cmap8 = nullptr;
};

// Applies the chunks of the frame record in memory, reading at most `size`
// bytes of it (and at most the record's own size), writing within the
// picture and the colour map. 1 when every chunk was applied, 0 when
// damaged data ended the decoding early (what was applied stays).
int decode_flc_frame(const uint8_t* frame, size_t size, FLC_PICTURE* pic);

// Whether byte deltas may use the processor's masked stores where it has
// them (the default) or take the ways of processors without them; returns
// the setting before. For tests, which check every way on one machine.
int flc_masked_stores(int on);

// One open FLC file: the handle, the header, the picture and its colours,
// the decoder's scratch picture, and one buffer for frame records as large
// as the file's largest.
struct FLC_FILE {
  int handle;
  FLC_HEAD head;
  uint8_t* picture;  // head.width * head.height bytes (the caller's after flc_decode_into)
  uint8_t* scratch;  // as many, lent to the decoder
  uint8_t cmap[768];
  uint8_t cmap8[768];  // the same colours at 8 bits a channel (see FLC_PICTURE)
  int picture_lent;    // the picture is the caller's: never freed here
  int cmap_first, cmap_end;  // the registers the last frame changed
  uint8_t* record;
  uint32_t record_room;
  long frame1_pos;  // where frame 1's record begins
  long ring_pos;    // where the record after the last frame begins (-1: unknown)
  int has_ring;     // a ring frame stands there
};

// Whether the file begins as an FLC file (its magic is AF12h); 0 also when
// it cannot be opened or read. Says nothing to the user.
int is_flc_file(const char* name);

// Opens the file and reads its header, going over the frame records'
// headers once to size the record buffer and find the ring frame. Returns
// the handle (also in f->handle), or 0 after the library's alert: not
// found, "File truncated!", not an FLC file (the "not an FLI file" alert),
// "File mangled" (a side 0 or above 4096, a record of a size out of
// bounds), out of memory. The picture starts all colour 0, the colour map
// all 0.
int open_flc(const char* name, FLC_FILE* f);

// Reads the next frame record (skipping records of other types) and
// decodes it into f->picture and f->cmap. At the place of the ring frame in
// a file without one, frame 1 is read again onto a picture of colour 0, so
// that a loop goes back to frame 1. 1 when a frame was read (damaged chunk
// data ends its decoding early, as in FLI files); 0 after "File truncated!"
// or "File mangled".
int next_flc_frame(const char* name, FLC_FILE* f);

// From now on the frames are decoded into the caller's picture, for
// example video memory, so that no frame is copied on its way to the
// screen: `pixels` holds head.width x head.height bytes, rows head.width
// apart, and the caller leaves it as it is between frames (the next frame
// is made from it). The picture so far is copied there first and the
// file's own is freed. Closing the file leaves `pixels` alone.
void flc_decode_into(FLC_FILE* f, uint8_t* pixels);

// Closes the file and frees its buffers; f may be closed twice.
void close_flc(FLC_FILE* f);
