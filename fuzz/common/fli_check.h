// The player's frame decoder once more, for the converter targets' check
// of the file the writer made: built without the fuzzer's hooks, so that
// reading back every frame neither costs a run a good part of its time nor
// counts the decoder's branches as the converter's own.
#pragma once

#include <cstdint>

#include "lib/fli.h"

int check_decode_fli_frame(VIDEO_FORM* form, const uint8_t* frame, int show);
