// Reading FLI files: opening and checking, reading frame records and
// decoding their chunks into a screen form.
#pragma once

#include <cstdint>

#include "fli.h"
#include "misc.h"

int open_fli(const char* name, FLI_HEAD* header);
int next_fli_frame(const char* name, int handle, VIDEO_FORM* form, int show);
int read_fli_frame(const char* name, int handle, VIDEO_FORM* form, uint8_t* frame, int show);
void decode_fli_frame(VIDEO_FORM* form, const uint8_t* frame, int show);
