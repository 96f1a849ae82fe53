#include "fuzz/common/converter_run.h"

#include <cstdlib>
#include <cstring>

#include "celbuild/celbuild.h"
#include "celbuild/run.h"
#include "encoder/fli.h"
#include "fuzz/common/fli_check.h"
#include "fuzz/common/quiet.h"
#include "lib/arena.h"
#include "lib/fli.h"
#include "platform/dosfs.h"
#include "tools/writers/rndwriter.h"
#include "tools/writers/slidewriter.h"

namespace {

// The drawings are small, each in a corner of its own, so that the frames
// between them change few rows: the time goes to the code that reads the
// list and the drawings, not to compressing large pictures.
std::vector<uint8_t> lines_slide(int color, int x, int y, int lines) {
  SLIDE_OUT s;
  slide_begin(&s, 1, false, 320, 200, SLIDE_FRAME_ASPECT);
  slide_color(&s, color);
  for (int i = 0; i < lines; i++) slide_vector(&s, x, y + 3 * i, x + 20 + 5 * i, y + 12 - i);
  slide_end(&s);
  return s.bytes;
}

std::vector<uint8_t> replay_file(int xdots) {
  RND_DEVICE device;
  device.xdots = xdots;
  std::vector<uint8_t> b = rnd_header(false, device);
  rnd_put_cmap(b, {0, 0, 0, 63, 20, 10, 10, 40, 63});
  rnd_put_poly(b, 1, {{10, 170}, {40, 175}, {25, 195}});
  rnd_put_poly(b, 2, {{45, 180}, {70, 180}, {70, 195}, {45, 195}});
  return b;
}

std::vector<uint8_t> cut(std::vector<uint8_t> b, size_t keep) {
  b.resize(keep);
  return b;
}

// The pictures the writer is handed, pixels and colour map, in order; past
// kMostFrames they are only counted.
constexpr size_t kPicture = 64000 + 768;
constexpr size_t kMostFrames = 24;
std::vector<uint8_t> seen;
size_t seen_frames = 0;

void watch(const VIDEO_FORM* form) {
  if (seen_frames < kMostFrames) {
    std::memcpy(seen.data() + seen_frames * kPicture, form->p, 64000);
    std::memcpy(seen.data() + seen_frames * kPicture + 64000, form->cmap, 768);
  }
  seen_frames++;
}

// After a successful run the file must hold exactly the pictures seen,
// then the ring frame back to the first, and nothing more.
void check_output(const char* name) {
  const uint8_t* file;
  size_t size;
  if (!dosfs_memory_contents(name, &file, &size) || size < FLI_HEAD_SIZE) std::abort();
  FLI_HEAD head;
  fli_head_from_bytes(file, &head);
  if (head.magic != FLI_MAGIC || head.frames == 0 || head.frames != seen_frames) std::abort();
  if (seen_frames > kMostFrames) return;
  static std::vector<uint8_t> pixels(64000), cmap(768), frame(FLI_COMP_BUF);
  VIDEO_FORM form{0, 0, 320, 200, 320, pixels.data(), cmap.data(), 0};
  size_t pos = FLI_HEAD_SIZE;
  for (size_t k = 0; k <= seen_frames; k++) {
    if (pos + FLI_FRAME_SIZE > size) std::abort();
    FLI_FRAME fh;
    fli_frame_from_bytes(file + pos, &fh);
    if (fh.size < FLI_FRAME_SIZE || fh.size > FLI_COMP_BUF || pos + fh.size > size) std::abort();
    std::memcpy(frame.data(), file + pos, fh.size);
    if (check_decode_fli_frame(&form, frame.data(), 0) != 1) std::abort();
    const uint8_t* want = seen.data() + (k < seen_frames ? k : 0) * kPicture;
    if (std::memcmp(pixels.data(), want, 64000) != 0) std::abort();
    if (std::memcmp(cmap.data(), want + 64000, 768) != 0) std::abort();
    pos += fh.size;
  }
  if (pos != size) std::abort();
}

}  // namespace

const std::vector<FUZZ_DRAWING>& fuzz_drawings() {
  static const std::vector<FUZZ_DRAWING> all = {
      {"A.SLD", lines_slide(3, 10, 10, 4)},
      {"B.RND", replay_file(320)},
      {"C.SLB", slide_library({{"BOX", lines_slide(5, 280, 10, 3)}, {"LINE", lines_slide(12, 280, 170, 1)}})},
      {"D.SLD", lines_slide(7, 150, 90, 2)},
      {"D.RND", replay_file(320)},
      {"BAD.SLD", cut(lines_slide(9, 100, 100, 4), 60)},
      {"WIDE.RND", replay_file(640)},
  };
  return all;
}

void serve_fuzz_drawings() {
  for (const FUZZ_DRAWING& d : fuzz_drawings()) dosfs_memory_file(d.name, d.bytes.data(), d.bytes.size());
}

int run_converter(const std::vector<std::string>& args, const char* output, void (*check)(const char* output)) {
  static const bool ready = [] {
    run_exit_hook = [](int) {};
    fli_frame_observer = watch;
    seen.resize(kMostFrames * kPicture);
#ifdef FB_ALLOC_ARENA
    block_arena_use(true);  // the fuzz build: blocks from the arena
#endif
    return true;
  }();
  (void)ready;
  std::vector<std::string> texts = args;
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);

  dosfs_memory_only(true);
  seen_frames = 0;
  fuzz_quiet_begin();
  int status = celbuild_main(int(texts.size()), argv.data());
  fuzz_quiet_end();
  if (status == 0) (check ? check : check_output)(output);
  dosfs_memory_clear();
#ifdef FB_ALLOC_ARENA
  block_arena_reset();
#endif
  run_ended = -1;
  return status;
}
