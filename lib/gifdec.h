// The GIF decoder both programs use: the records of the file's structure
// and the LZW decoder of an image's data, read from a caller's byte source
// (the player's buffered file reader, or bytes in memory).
//
// The LZW decoder keeps every table index within its 4096 entries and every
// string within the 4096 bytes past the end of its line whatever the codes
// say; damaged data ends the decoding as data that ran out does. It
// allocates nothing: the caller lends it its two work blocks.
#pragma once

#include <cstddef>
#include <cstdint>

// Where the bytes come from. getc: the next byte 0..255, or -1 at the end
// or on a read error; read: the number of bytes read before the first -1.
struct GIF_SOURCE {
  int (*getc)(void* self);
  int (*read)(void* self, uint8_t* buffer, int n);
  void* self;
};

// Bytes in memory: every read stays within [p, end).
struct GIF_MEMORY {
  const uint8_t* p;
  const uint8_t* end;
};
GIF_SOURCE gif_memory_source(GIF_MEMORY* memory);

// The 13-byte header and logical screen descriptor.
enum { GIF_HEADER_BYTES = 13, GIF_IMAGE_BYTES = 9 };
struct GIF_SCREEN {
  int width, height;
  bool global_table;
  int table_size;  // entries, 2 to 256 (also without a table)
  int background;  // index of the background colour
};
GIF_SCREEN gif_screen(const uint8_t* header);

// The 9-byte image descriptor that follows a ",".
struct GIF_IMAGE {
  int left, top, width, height;
  bool local_table;
  bool interlaced;
  int table_size;  // entries, 2 to 256 (also without a table)
};
GIF_IMAGE gif_image(const uint8_t* descriptor);

// The graphic control extension (label F9h) of the image that follows it.
enum { GIF_CONTROL_LABEL = 0xF9 };
struct GIF_CONTROL {
  int disposal;          // 0-3 as the format defines them; other values as read
  bool transparent;      // the transparent index is in force
  int transparent_index;
  int delay;             // hundredths of a second
};
// From the extension's first sub-block (its length byte first): false when
// it is shorter than the 4 bytes the fields take.
bool gif_control(const uint8_t* block, int length, GIF_CONTROL* control);

// Reads sub-blocks (a length byte, then that many bytes) up to and with
// the one of length 0: true then, false when the bytes ran out first.
bool gif_skip_sub_blocks(const GIF_SOURCE& source);

// The LZW decoder's two work blocks: tables (the string table and the
// gathered data) and the picture buffer for lines of `width` pixels.
size_t gif_lzw_table_bytes();
size_t gif_lzw_buffer_bytes(int width);

// Takes one line of the picture: `length` pixels (the picture's width, or
// fewer for a last line begun). A negative result ends the decoding with
// it; GIF_LINES_WHOLE says no more lines are wanted (the picture is whole):
// the rest of the data is then only read through, up to the end code.
enum { GIF_LINES_WHOLE = 1 };
using GIF_LINE_SINK = int (*)(void* self, const uint8_t* pixels, int length);

// The initial code sizes an image's data may start with: 2 up to 9 for
// pictures of at most 256 colours as the player takes them, or up to 11,
// as the decoders of web browsers, FFmpeg and ImageMagick take them (the
// codes still grow to 12 bits at most).
enum { GIF_CODE_SIZE_CLASSIC = 9, GIF_CODE_SIZE_MOST = 11 };

// Decodes one image's data (its initial code size first) into lines of
// `width` pixels (a width below 1 is taken as 1). 0, or -1 (the data ended
// or is damaged), -20 (initial code size outside 2 to largest_code_size,
// which is at most GIF_CODE_SIZE_MOST), or the sink's negative result. The
// decoder reads whole sub-blocks and none past the end code's; *terminated
// (when given) says whether it read the data's closing sub-block of length
// 0 (else the source stands at the next sub-block of the data, or at its
// end).
int gif_lzw_decode(const GIF_SOURCE& source, int width, uint8_t* tables, uint8_t* buffer,
                   GIF_LINE_SINK sink, void* sink_self, bool* terminated = nullptr,
                   int largest_code_size = GIF_CODE_SIZE_CLASSIC);

// The rows of an interlaced image in the order its lines come: every 8th
// from row 0, every 8th from 4, every 4th from 2, every 2nd from 1. Start
// from a zeroed record; gives the row of the next line of an image of
// `height` rows (rows past the last mean lines beyond the picture).
struct GIF_INTERLACE {
  int pass;
  int row;
};
int gif_interlace_row(GIF_INTERLACE* interlace, int height);
