// The FLI writer: one file at a time, frame by frame, ending with the ring
// frame that leads from the last picture back to the first.
#pragma once

#include <cstdint>

#include "lib/fli.h"
#include "lib/misc.h"

// The converter's current form: the frame loop points vf.p at its frame
// buffer and vf.cmap at the frame's colour map before each save_next_fli.
extern VIDEO_FORM vf;

// The file is written beside the one the name leads to (see jcreate_beside)
// and put in its place by end_fli once it is whole; every other end leaves
// the old file (or no file, where there was none).
int create_fli(const char* name, int speed);
// 0 when the frame could not be written whole: the new file is then
// thrown away. After 65535 frames the file is finished as it stands (and
// put in place) and no more are taken.
int save_next_fli();
// 1 when the ring frame and the final header were written whole and the
// file took the place of the old one.
int end_fli();

// The writer's state, one FLI file at a time, private to the writer.
struct FLI_WRITER {
  int fli_file;                  // 0: no file open
  VIDEO_FORM* last_frame_form;   // the most recently saved picture
  VIDEO_FORM* first_frame_form;  // frame 1's picture
  FLI_HEAD fli_header;           // the header as it will be written
  uint8_t* frame_buf;            // one frame buffer, reused for every frame
};
// Test hook: the writer's state, to look at (and to strain) from a test.
FLI_WRITER& fli_writer_state();

// Ring frame, final header, the file put in place, then cleanup_fli.
int finish_fli();
// Releases the writer's forms and frame buffer and closes the file: a file
// not yet put in place is thrown away.
void cleanup_fli();

// Test hook: when set, every write of the writer goes through it instead of
// jreadwrite (so a test can make a write come up short).
extern long (*fli_write_hook)(int handle, void* buffer, long count);

// Test hook: when set, save_next_fli shows it each picture (the form vf,
// pixels and colour map) just before the frame is compressed and written.
extern void (*fli_frame_observer)(const VIDEO_FORM* form);
