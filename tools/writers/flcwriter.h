// A small FLC writer for fixtures and samples: every chunk kind an FLC
// frame may hold, encoded from whole pictures, and the file put together
// from frames of such chunks.
//
// Pictures are w x h bytes, row 0 first; colour maps 768 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> FlcBytes;

enum {
  FLCW_COLOR_256 = 4,
  FLCW_DELTA_FLC = 7,
  FLCW_COLOR_64 = 11,
  FLCW_DELTA_FLI = 12,
  FLCW_BLACK = 13,
  FLCW_BYTE_RUN = 15,
  FLCW_COPY = 16,
  FLCW_PSTAMP = 18,
};

struct FlcChunk {
  uint16_t type;
  FlcBytes payload;
};
typedef std::vector<FlcChunk> FlcFrame;

struct FlcLayout {
  int w = 320, h = 200;
  uint32_t speed_ms = 70;
  bool offsets = true;    // oframe1 and oframe2 in the header (else 0)
  bool prefix = false;    // a prefix record (F100h) before frame 1
  bool ring = true;       // the last frame given is the ring frame, not counted
  bool junk_record = false;  // a record of another type between frames 1 and 2
};

// Chunk payloads (the chunk's 6-byte header is the file writer's).
// Colours: levels of 8 bits (COLOR_256) or 6 bits (COLOR_64), the whole
// map in one packet; `changed_from` .. `changed_end` only, when given.
FlcBytes flc_colours(const uint8_t* cmap, int first = 0, int end = 256);
FlcBytes flc_copy(const uint8_t* pixels, int w, int h);
FlcBytes flc_byte_run(const uint8_t* pixels, int w, int h);
// Line deltas from `before` to `after`: byte-oriented (type 12) and
// word-oriented (type 7, with the odd last pixel by its opcode).
FlcBytes flc_delta_fli(const uint8_t* before, const uint8_t* after, int w, int h);
FlcBytes flc_delta_flc(const uint8_t* before, const uint8_t* after, int w, int h);
// A thumbnail chunk for a w x h animation, which readers skip: a small
// byte-run picture.
FlcBytes flc_pstamp(int w, int h);

// The whole file.
FlcBytes flc_file(const FlcLayout& layout, const std::vector<FlcFrame>& frames);
// The frame records alone, as they stand in the file (for decoders given
// one record at a time).
std::vector<FlcBytes> flc_records(const std::vector<FlcFrame>& frames);
bool flc_write(const std::string& path, const FlcBytes& bytes);
// Little-endian fields written over bytes already there (to damage a
// file in a test, or to fill in a size once it is known).
void flc_set16(FlcBytes& o, size_t at, unsigned v);
void flc_set32(FlcBytes& o, size_t at, uint32_t v);

// An animation of `count` pictures plus the ring frame, each frame's chunk
// kind taken in turn from `kinds` (7, 12, 15 or 16; the first frame always
// a whole picture: 15 or 16). `picture(k, pixels)` draws picture k.
// Colours go in frame 1 as COLOR_256, and again as COLOR_64 in frame 2.
FlcBytes flc_animation(const FlcLayout& layout, int count, const std::vector<int>& kinds,
                       void (*picture)(int k, int w, int h, uint8_t* pixels), const uint8_t* cmap8);
