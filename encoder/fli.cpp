// The FLI writer: decides what each frame is compared with, keeps the
// header's counters and the previous and first pictures, and appends the
// ring frame and the final header at the end.
//
// The file is written beside the one its name leads to and takes that
// one's place only when it is whole: a file of that name from before is
// either left as it was or replaced by a complete animation.
#include "encoder/fli.h"

#include "encoder/writefli.h"
#include "lib/jfile.h"
#include "lib/misc.h"

VIDEO_FORM vf = {0, 0, 320, 200, 320, nullptr, nullptr, 0};

long (*fli_write_hook)(int handle, void* buffer, long count) = nullptr;
void (*fli_frame_observer)(const VIDEO_FORM* form) = nullptr;

namespace {

// The writer's own state. Nothing outside this file names it: the player
// keeps an FLI header of its own, and both link into one program.
FLI_WRITER writer = {};

long write_bytes(void* buffer, long count) {
  if (fli_write_hook) return fli_write_hook(writer.fli_file, buffer, count);
  return jreadwrite(writer.fli_file, buffer, count, JWRITE);
}

bool write_header() {
  uint8_t bytes[FLI_HEAD_SIZE];
  fli_head_to_bytes(&writer.fli_header, bytes);
  return write_bytes(bytes, FLI_HEAD_SIZE) == FLI_HEAD_SIZE;
}

}  // namespace

FLI_WRITER& fli_writer_state() { return writer; }

void cleanup_fli() {
  free_screen(writer.last_frame_form);
  writer.last_frame_form = nullptr;
  // The first picture is only needed for the ring frame, which is written
  // by now; releasing it here keeps a second file from leaking it.
  free_screen(writer.first_frame_form);
  writer.first_frame_form = nullptr;
  if (writer.frame_buf) freemem(writer.frame_buf);
  writer.frame_buf = nullptr;
  if (writer.fli_file != 0) {
    jclose(writer.fli_file);
    writer.fli_file = 0;
  }
}

int create_fli(const char* name, int speed) {
  if (writer.fli_file != 0 || writer.last_frame_form || writer.first_frame_form) cleanup_fli();
  writer.fli_header = FLI_HEAD{};
  writer.fli_file = jcreate_beside(name);
  if (writer.fli_file == 0) return 0;
  writer.last_frame_form = alloc_screen();
  writer.first_frame_form = alloc_screen();
  writer.frame_buf = static_cast<uint8_t*>(laskmem(FLI_COMP_BUF));
  if (!writer.last_frame_form || !writer.first_frame_form || !writer.frame_buf) {
    cleanup_fli();
    return 0;
  }
  writer.fli_header.size = 0;
  writer.fli_header.frames = 0;
  writer.fli_header.magic = FLI_MAGIC;
  writer.fli_header.width = 320;
  writer.fli_header.height = 200;
  writer.fli_header.depth = 8;
  writer.fli_header.flags = 0;
  writer.fli_header.speed = int16_t(speed);
  if (!write_header()) {
    cleanup_fli();
    return 0;
  }
  return 1;
}

int save_next_fli() {
  if (writer.fli_file == 0 || !writer.frame_buf || !vf.p || !vf.cmap) return 0;
  // frames is 16 bits: a 65536th frame cannot be counted (and would wrap
  // to 0, which marks frame 1). Finish the file with what it holds.
  if (writer.fli_header.frames == 0xFFFF) {
    finish_fli();
    return 0;
  }
  if (fli_frame_observer) fli_frame_observer(&vf);
  long len;
  if (writer.fli_header.frames == 0) {
    len = fli_comp_frame(writer.frame_buf, nullptr, nullptr, vf.p, vf.cmap, CK_BRUN);
    copy_form(&vf, writer.first_frame_form);
  } else {
    len = fli_comp_frame(writer.frame_buf, writer.last_frame_form->p, writer.last_frame_form->cmap, vf.p, vf.cmap,
                         CK_LC);
  }
  if (write_bytes(writer.frame_buf, len) < len) {
    // A full disk (or a failing one): a file missing its last frames would
    // stand in place of the old one, which is kept instead.
    cleanup_fli();
    return 0;
  }
  copy_form(&vf, writer.last_frame_form);
  writer.fli_header.size += uint32_t(len);
  writer.fli_header.frames += 1;
  return 1;
}

int end_fli() { return writer.fli_file != 0 ? finish_fli() : 0; }

int finish_fli() {
  if (writer.fli_file == 0 || !writer.frame_buf || !writer.last_frame_form || !writer.first_frame_form) {
    cleanup_fli();
    return 0;
  }
  // Without a saved frame there is no ring to close: the header as created
  // (0 frames) stays.
  if (writer.fli_header.frames == 0) {
    cleanup_fli();
    return 0;
  }
  const long len = fli_comp_frame(writer.frame_buf, writer.last_frame_form->p, writer.last_frame_form->cmap,
                                  writer.first_frame_form->p, writer.first_frame_form->cmap, CK_LC);
  if (write_bytes(writer.frame_buf, len) < len) {
    cleanup_fli();
    return 0;
  }
  if (jseek(writer.fli_file, 0, 0) != 0 || !write_header()) {
    cleanup_fli();
    return 0;
  }
  // Whole: now it takes the old file's place (the handle is closed by it).
  const int replaced = jreplace(writer.fli_file);
  writer.fli_file = 0;
  cleanup_fli();
  return replaced;
}
