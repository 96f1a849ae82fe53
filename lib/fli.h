// FLI file records and chunk types. Records are read and written byte by
// byte, little-endian, never by copying a struct over the bytes.
#pragma once

#include <cstdint>

enum {
  FLI_HEAD_SIZE = 128,
  FLI_FRAME_SIZE = 16,
  FLI_CHUNK_SIZE = 6,
  FLI_MAGIC = 0xAF11,
  FLI_FRAME_MAGIC = 0xF1FA,
  FLI_COMP_BUF = 65060,  // largest frame: also the player's frame buffer
};

enum {
  CK_WRUN = 1,
  CK_SBSRSC = 10,
  CK_CMAP = 11,
  CK_LC = 12,
  CK_CLEAR = 13,
  CK_BRUN = 15,
  CK_COPY = 16,
};

struct FLI_HEAD {
  uint32_t size;
  uint16_t magic;
  uint16_t frames;
  uint16_t width, height, depth, flags;
  int16_t speed;
  uint8_t reserved[110];
};

struct FLI_FRAME {
  uint32_t size;
  uint16_t type;
  int16_t chunks;
  uint8_t pad[8];
};

struct FLI_CHUNK {
  uint32_t size;
  int16_t type;
};

void fli_head_to_bytes(const FLI_HEAD* h, uint8_t out[FLI_HEAD_SIZE]);
void fli_head_from_bytes(const uint8_t in[FLI_HEAD_SIZE], FLI_HEAD* h);
void fli_frame_to_bytes(const FLI_FRAME* f, uint8_t out[FLI_FRAME_SIZE]);
void fli_frame_from_bytes(const uint8_t in[FLI_FRAME_SIZE], FLI_FRAME* f);
void fli_chunk_to_bytes(const FLI_CHUNK* c, uint8_t out[FLI_CHUNK_SIZE]);
void fli_chunk_from_bytes(const uint8_t in[FLI_CHUNK_SIZE], FLI_CHUNK* c);
