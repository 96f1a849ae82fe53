// The FLI writer: decides what each frame is compared with, keeps the
// header's counters and the previous and first pictures, and appends the
// ring frame and the final header at the end.
#include "encoder/fli.h"

#include "encoder/writefli.h"
#include "lib/jfile.h"
#include "lib/misc.h"

VIDEO_FORM vf = {0, 0, 320, 200, 320, nullptr, nullptr, 0};

int fli_file = 0;
VIDEO_FORM* last_frame_form = nullptr;
VIDEO_FORM* first_frame_form = nullptr;
FLI_HEAD fli_header = {};
long (*fli_write_hook)(int handle, void* buffer, long count) = nullptr;
void (*fli_frame_observer)(const VIDEO_FORM* form) = nullptr;

namespace {

// One frame buffer, reused for every frame of the file.
uint8_t* frame_buf = nullptr;
// Where the last whole frame ends: a failed frame write leaves part of a
// frame after it, and the ring frame goes here instead, so the file on
// disk stays readable.
long good_end = 0;

long write_bytes(void* buffer, long count) {
  if (fli_write_hook) return fli_write_hook(fli_file, buffer, count);
  return jreadwrite(fli_file, buffer, count, JWRITE);
}

bool write_header() {
  uint8_t bytes[FLI_HEAD_SIZE];
  fli_head_to_bytes(&fli_header, bytes);
  return write_bytes(bytes, FLI_HEAD_SIZE) == FLI_HEAD_SIZE;
}

}  // namespace

void cleanup_fli() {
  free_screen(last_frame_form);
  last_frame_form = nullptr;
  // The first picture is only needed for the ring frame, which is written
  // by now; releasing it here keeps a second file from leaking it.
  free_screen(first_frame_form);
  first_frame_form = nullptr;
  if (frame_buf) freemem(frame_buf);
  frame_buf = nullptr;
  if (fli_file != 0) {
    jclose(fli_file);
    fli_file = 0;
  }
}

int create_fli(const char* name, int speed) {
  if (fli_file != 0 || last_frame_form || first_frame_form) cleanup_fli();
  fli_header = FLI_HEAD{};
  good_end = 0;
  fli_file = jcreate(name);
  if (fli_file == 0) return 0;
  last_frame_form = alloc_screen();
  first_frame_form = alloc_screen();
  frame_buf = static_cast<uint8_t*>(laskmem(FLI_COMP_BUF));
  if (!last_frame_form || !first_frame_form || !frame_buf) {
    cleanup_fli();
    return 0;
  }
  fli_header.size = 0;
  fli_header.frames = 0;
  fli_header.magic = FLI_MAGIC;
  fli_header.width = 320;
  fli_header.height = 200;
  fli_header.depth = 8;
  fli_header.flags = 0;
  fli_header.speed = int16_t(speed);
  if (!write_header()) {
    cleanup_fli();
    return 0;
  }
  good_end = FLI_HEAD_SIZE;
  return 1;
}

int save_next_fli() {
  if (fli_file == 0 || !frame_buf || !vf.p || !vf.cmap) return 0;
  // frames is 16 bits: a 65536th frame cannot be counted (and would wrap
  // to 0, which marks frame 1). Finish the file with what it holds.
  if (fli_header.frames == 0xFFFF) {
    finish_fli();
    return 0;
  }
  if (fli_frame_observer) fli_frame_observer(&vf);
  long len;
  if (fli_header.frames == 0) {
    len = fli_comp_frame(frame_buf, nullptr, nullptr, vf.p, vf.cmap, CK_BRUN);
    copy_form(&vf, first_frame_form);
  } else {
    len = fli_comp_frame(frame_buf, last_frame_form->p, last_frame_form->cmap, vf.p, vf.cmap,
                         CK_LC);
  }
  if (write_bytes(frame_buf, len) < len) {
    finish_fli();
    return 0;
  }
  copy_form(&vf, last_frame_form);
  fli_header.size += uint32_t(len);
  fli_header.frames += 1;
  good_end += len;
  return 1;
}

int end_fli() { return fli_file != 0 ? finish_fli() : 0; }

int finish_fli() {
  if (fli_file == 0 || !frame_buf || !last_frame_form || !first_frame_form) {
    cleanup_fli();
    return 0;
  }
  // Without a saved frame there is no ring to close: the header as created
  // (0 frames) stays.
  if (fli_header.frames == 0) {
    cleanup_fli();
    return 0;
  }
  // After a short frame write the file position is past a partial frame;
  // the ring frame must follow the last whole frame.
  if (jseek(fli_file, 0, 1) != good_end && jseek(fli_file, good_end, 0) != good_end) {
    cleanup_fli();
    return 0;
  }
  const long len = fli_comp_frame(frame_buf, last_frame_form->p, last_frame_form->cmap,
                                  first_frame_form->p, first_frame_form->cmap, CK_LC);
  if (write_bytes(frame_buf, len) < len) {
    cleanup_fli();
    return 0;
  }
  const int done = jseek(fli_file, 0, 0) == 0 && write_header();
  cleanup_fli();
  return done;
}
