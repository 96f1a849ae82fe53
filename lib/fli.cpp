/*
 * Converts FLI header, frame and chunk records between structs and file bytes; each pair of
 * functions must keep the same offsets. Nothing is validated, so a wrong magic or size passes
 * through unchanged.
 */
#include "lib/fli.h"

#include <cstring>

#include "lib/peekpoke.h"

void fli_head_to_bytes(const FLI_HEAD* h, uint8_t out[FLI_HEAD_SIZE]) {
  put32(out + 0, h->size);
  put16(out + 4, h->magic);
  put16(out + 6, h->frames);
  put16(out + 8, h->width);
  put16(out + 10, h->height);
  put16(out + 12, h->depth);
  put16(out + 14, h->flags);
  put16(out + 16, uint16_t(h->speed));
  // These 110 bytes fill offsets 18 to 127, so all of out is set.
  std::memcpy(out + 18, h->reserved, sizeof h->reserved);
}

void fli_head_from_bytes(const uint8_t in[FLI_HEAD_SIZE], FLI_HEAD* h) {
  h->size = get32(in + 0);
  h->magic = get16(in + 4);
  h->frames = get16(in + 6);
  h->width = get16(in + 8);
  h->height = get16(in + 10);
  h->depth = get16(in + 12);
  h->flags = get16(in + 14);
  // The cast brings the sign back: bytes FD FF read as 0xFFFD, which becomes -3.
  h->speed = int16_t(get16(in + 16));
  std::memcpy(h->reserved, in + 18, sizeof h->reserved);
}

void fli_frame_to_bytes(const FLI_FRAME* f, uint8_t out[FLI_FRAME_SIZE]) {
  put32(out + 0, f->size);
  put16(out + 4, f->type);
  put16(out + 6, uint16_t(f->chunks));
  std::memcpy(out + 8, f->pad, sizeof f->pad);
}

void fli_frame_from_bytes(const uint8_t in[FLI_FRAME_SIZE], FLI_FRAME* f) {
  f->size = get32(in + 0);
  f->type = get16(in + 4);
  f->chunks = int16_t(get16(in + 6));
  std::memcpy(f->pad, in + 8, sizeof f->pad);
}

void fli_chunk_to_bytes(const FLI_CHUNK* c, uint8_t out[FLI_CHUNK_SIZE]) {
  put32(out + 0, c->size);
  put16(out + 4, uint16_t(c->type));
}

// Takes 6 bytes; the struct is usually padded to 8, so sizeof cannot replace FLI_CHUNK_SIZE.
void fli_chunk_from_bytes(const uint8_t in[FLI_CHUNK_SIZE], FLI_CHUNK* c) {
  c->size = get32(in + 0);
  c->type = int16_t(get16(in + 4));
}
