// The FLC writer: the header's counters and frame offsets, the previous and
// first pictures, and the ring frame and final header at the end. Like the
// FLI writer, the file is written beside the one its name leads to and
// takes that one's place only when it is whole.
#include "encoder/flc.h"

#include <cstdlib>
#include <cstring>

#include "lib/jfile.h"
#include "lib/peekpoke.h"

long (*flc_write_hook)(int handle, void* buffer, long count) = nullptr;
void (*flc_frame_observer)(const uint8_t* pixels, const uint8_t* cmap8, int w, int h) = nullptr;

namespace {

struct FLC_WRITER {
  int file;  // 0: no file open
  int w, h;
  uint32_t speed_ms;
  uint64_t size;  // bytes written so far, header included
  long frames;
  uint32_t oframe1, oframe2;
  bool full;
  uint8_t* prev;   // the most recently saved picture
  uint8_t* first;  // frame 1's picture
  uint8_t prev_cmap[768];
  uint8_t first_cmap[768];
  uint8_t* out;
  uint8_t* scratch;
};
FLC_WRITER writer = {};

constexpr int kHead = 128;

long write_bytes(void* buffer, long count) {
  if (flc_write_hook) return flc_write_hook(writer.file, buffer, count);
  return jreadwrite(writer.file, buffer, count, JWRITE);
}

bool write_header() {
  uint8_t b[kHead] = {};
  put32(b, uint32_t(writer.size));
  put16(b + 4, 0xAF12);
  put16(b + 6, uint16_t(writer.frames));
  put16(b + 8, uint16_t(writer.w));
  put16(b + 10, uint16_t(writer.h));
  put16(b + 12, 8);  // bits a pixel
  put16(b + 14, writer.frames ? 3 : 0);  // finished, with its ring frame
  put32(b + 16, writer.speed_ms);
  put32(b + 80, writer.oframe1);
  put32(b + 84, writer.oframe2);
  return write_bytes(b, kHead) == kHead;
}

bool put_frame(const uint8_t* prev, const uint8_t* prev_cmap, const uint8_t* cur, const uint8_t* cmap) {
  const size_t len = flc_comp_frame(writer.out, writer.scratch, prev, prev_cmap, cur, cmap, writer.w, writer.h);
  if (write_bytes(writer.out, long(len)) != long(len)) return false;
  writer.size += len;
  return true;
}

int finish() {
  if (writer.file == 0 || writer.frames == 0) {
    cleanup_flc();
    return 0;
  }
  // With one frame, frame 2 is the ring frame.
  if (writer.frames == 1) writer.oframe2 = uint32_t(writer.size);
  if (!put_frame(writer.prev, writer.prev_cmap, writer.first, writer.first_cmap) || jseek(writer.file, 0, 0) != 0 ||
      !write_header()) {
    cleanup_flc();
    return 0;
  }
  const int replaced = jreplace(writer.file);
  writer.file = 0;
  cleanup_flc();
  return replaced;
}

}  // namespace

void cleanup_flc() {
  std::free(writer.prev);
  std::free(writer.first);
  std::free(writer.out);
  std::free(writer.scratch);
  writer.prev = writer.first = writer.out = writer.scratch = nullptr;
  if (writer.file != 0) jclose(writer.file);
  writer.file = 0;
}

int create_flc(const char* name, int w, int h, uint32_t speed_ms) {
  cleanup_flc();
  writer = FLC_WRITER{};
  if (w < 1 || h < 1 || w > FLC_OUT_MAX_SIDE || h > FLC_OUT_MAX_SIDE) return 0;
  writer.w = w;
  writer.h = h;
  writer.speed_ms = speed_ms;
  const size_t area = size_t(w) * size_t(h);
  const size_t bound = flc_frame_bound(w, h);
  writer.prev = static_cast<uint8_t*>(std::malloc(area));
  writer.first = static_cast<uint8_t*>(std::malloc(area));
  writer.out = static_cast<uint8_t*>(std::malloc(bound));
  writer.scratch = static_cast<uint8_t*>(std::malloc(bound));
  if (!writer.prev || !writer.first || !writer.out || !writer.scratch) {
    cleanup_flc();
    return 0;
  }
  writer.file = jcreate_beside(name);
  if (writer.file == 0) {
    cleanup_flc();
    return 0;
  }
  writer.size = kHead;
  if (!write_header()) {
    cleanup_flc();
    return 0;
  }
  return 1;
}

int save_next_flc(const uint8_t* pixels, const uint8_t* cmap8) {
  if (writer.file == 0 || !pixels || !cmap8) return 0;
  // The frame count is 16 bits and the size 32: a file that holds as many
  // frames as it can (leaving room for the ring frame) is finished as it
  // stands.
  const uint64_t bound = flc_frame_bound(writer.w, writer.h);
  if (writer.frames >= FLC_OUT_MAX_FRAMES || writer.size + 2 * bound > 0xFFFFFFFFull) {
    writer.full = true;
    finish();
    return 0;
  }
  if (flc_frame_observer) flc_frame_observer(pixels, cmap8, writer.w, writer.h);
  const size_t area = size_t(writer.w) * size_t(writer.h);
  const uint64_t at = writer.size;
  const bool ok = writer.frames == 0 ? put_frame(nullptr, nullptr, pixels, cmap8)
                                     : put_frame(writer.prev, writer.prev_cmap, pixels, cmap8);
  if (!ok) {
    // A full disk (or a failing one): the old file is kept instead.
    cleanup_flc();
    return 0;
  }
  if (writer.frames == 0) {
    writer.oframe1 = uint32_t(at);
    std::memcpy(writer.first, pixels, area);
    std::memcpy(writer.first_cmap, cmap8, 768);
  } else if (writer.frames == 1) {
    writer.oframe2 = uint32_t(at);
  }
  std::memcpy(writer.prev, pixels, area);
  std::memcpy(writer.prev_cmap, cmap8, 768);
  writer.frames++;
  return 1;
}

int end_flc() { return writer.file != 0 ? finish() : 0; }

bool flc_full() { return writer.full; }

long flc_frames() { return writer.frames; }
