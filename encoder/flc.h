// The FLC writer: animations of any size from 1 x 1 to 4096 x 4096, colours
// of 8 bits a component, the speed in milliseconds. One file at a time,
// frame by frame, ending with the ring frame that leads from the last
// picture back to the first, written beside its name and put in place
// only when whole (as the FLI writer does).
//
// Every frame's pixels are the smallest of: a word-oriented line delta
// (type 7; of no lines when nothing changed), a byte-oriented line delta
// (12), a byte-run picture (15) and a black frame (13). Raw copies (16) are not written: GStreamer's decoder
// shows them wrong and FFmpeg's leaves them alone at widths that are not a
// multiple of 4, and byte runs are at most one byte in 127 (and two a
// line) longer. Colours go as the runs of entries that changed (type 4).
// The header's dates and creator are zero, so the same pictures always
// give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
  FLC_OUT_MAX_SIDE = 4096,
  FLC_OUT_MAX_FRAMES = 0xFFFF,
};

// Chunk types the writer uses.
enum {
  FLC_CK_COLOR_256 = 4,
  FLC_CK_DELTA = 7,
  FLC_CK_BYTE_DELTA = 12,
  FLC_CK_BLACK = 13,
  FLC_CK_BYTE_RUN = 15,
};

// The largest frame record a w x h frame can take (colours and pixels).
size_t flc_frame_bound(int w, int h);

// Builds one frame record in `out` (flc_frame_bound bytes) from the
// picture `cur` (w x h bytes, rows w apart) and its 8-bit colour map
// (768 bytes). prev/prev_cmap: the frame before, or null for a frame that
// stands alone (frame 1: the whole map and the whole picture). `scratch`
// holds flc_frame_bound bytes the coder may use. Returns the record's
// length.
size_t flc_comp_frame(uint8_t* out, uint8_t* scratch, const uint8_t* prev, const uint8_t* prev_cmap,
                      const uint8_t* cur, const uint8_t* cmap, int w, int h);

// The word-oriented line delta's payload from prev to cur; returns its end
// (moved to an even length), or null when it would pass `limit` bytes or
// when some line could only be described with the odd-last-pixel opcode
// (which FFmpeg and GStreamer do not decode as written: a frame such a line
// is in goes by another chunk). Lines that hold still are not described.
uint8_t* flc_delta(const uint8_t* prev, const uint8_t* cur, int w, int h, uint8_t* out, size_t limit);

// The byte-oriented line delta's payload (first line, line count, then
// each line from the first changed to the last); null when nothing
// changed, when it would pass `limit` bytes, or when a line would take
// more than 255 packets.
uint8_t* flc_byte_delta(const uint8_t* prev, const uint8_t* cur, int w, int h, uint8_t* out, size_t limit);

// The colour chunk's payload of the entries of cmap that differ from prev
// (prev null: all of them); returns its end (out + 2 when none changed).
uint8_t* flc_colours(const uint8_t* prev, const uint8_t* cmap, uint8_t* out);

// The file. create_flc: 0 when it could not be created (or the sides are
// out of range). save_next_flc: the picture (w x h) and its 8-bit map; 0
// when the frame could not be written whole (the new file is then thrown
// away), or when the file is full (65535 frames, or 4 GB: it is then
// finished and put in place with what it holds, and flc_full() says so).
// end_flc: 1 when the ring frame and the header were written whole and the
// file took the place of the old one.
int create_flc(const char* name, int w, int h, uint32_t speed_ms);
int save_next_flc(const uint8_t* pixels, const uint8_t* cmap8);
int end_flc();
void cleanup_flc();
// Set when save_next_flc finished a full file.
bool flc_full();
// The frames saved so far.
long flc_frames();

// Test hook: every write goes through it when set (to make one come up
// short).
extern long (*flc_write_hook)(int handle, void* buffer, long count);

// Test hook: when set, save_next_flc shows it each picture (w x h pixels
// and the 8-bit map) just before the frame is compressed and written.
extern void (*flc_frame_observer)(const uint8_t* pixels, const uint8_t* cmap8, int w, int h);
