// Reading FLI files: opening and checking, reading frame records and
// decoding their chunks into a screen form.
#pragma once

#include <cstdint>

#include "fli.h"
#include "misc.h"

int open_fli(const char* name, FLI_HEAD* header);
int next_fli_frame(const char* name, int handle, VIDEO_FORM* form, int show);
int read_fli_frame(const char* name, int handle, VIDEO_FORM* form, uint8_t* frame, int show);
// Applies the chunks of the frame record in memory (at most its size, never
// more than FLI_COMP_BUF bytes, are read). Returns 1 when every chunk was
// applied, 0 when damaged data ended the decoding early.
int decode_fli_frame(VIDEO_FORM* form, const uint8_t* frame, int show);

// The chunk decoders. Each reads at most `length` payload bytes and writes
// within 64000 pixels or the 768-byte colour map; 1 when the whole payload
// was applied, 0 when it stopped at data that would cross either bound.
int fcuncomp(const uint8_t* payload, unsigned length, uint8_t* cmap);
int unlccomp(const uint8_t* payload, unsigned length, uint8_t* pixels);
int unbrun(const uint8_t* payload, unsigned length, uint8_t* pixels, unsigned lines);
int unrun(const uint8_t* payload, unsigned length, uint8_t* pixels);
int unsbsrsccomp(const uint8_t* payload, unsigned length, uint8_t* pixels);

// Whether line deltas that change most of the picture may use the
// processor's 32-byte stores where it has them (the default) or keep to
// 16-byte ones, as on processors without them; returns the setting before.
// For tests, which check both ways on one machine.
int fli_wide_stores(int on);
