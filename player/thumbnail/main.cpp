// reelvu-thumbnailer: the picture a file manager shows for an animation.
//
//   reelvu-thumbnailer -s SIZE INPUT OUTPUT
//
// Writes OUTPUT, a PNG of INPUT's first frame as the player shows it: the
// whole screen at 4:3, SIZE pixels wide. No display is opened. Status 0
// when the picture was written; 1, with one line on the error stream and
// no OUTPUT written, when INPUT cannot be read or OUTPUT cannot be
// written; 2 for a command line it does not understand.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/program_info.h"
#include "player/thumbnail/still.h"
#include "player/thumbnail/thumbnail.h"

namespace {

const char* const PROGRAM = "reelvu-thumbnailer";

const char help_text[] =
    "Usage: reelvu-thumbnailer -s SIZE INPUT OUTPUT\n"
    "       reelvu-thumbnailer --help | --version\n"
    "\n"
    "Writes OUTPUT, a PNG of the first frame of the FLI or FLC animation INPUT\n"
    "as reelvu shows it: the whole screen at 4:3, SIZE pixels wide (128 gives\n"
    "128 x 96). File managers run it through share/thumbnailers/reelvu.thumbnailer.\n"
    "\n"
    "Exit status: 0 written; 1 INPUT could not be read or OUTPUT not written\n"
    "(nothing is left at OUTPUT); 2 a command line it does not take.\n"
    "\n"
    "See reelvu-thumbnailer(1).\n";

int usage() {
  std::fprintf(stderr, "usage: %s -s SIZE INPUT OUTPUT (SIZE from 1 to %d)\n", PROGRAM, THUMB_MAX_SIZE);
  return 2;
}

// A whole number from 1 to THUMB_MAX_SIZE, or 0.
int parse_size(const char* text) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end || v < 1 || v > THUMB_MAX_SIZE) return 0;
  return int(v);
}

}  // namespace

int main(int argc, char** argv) {
  const int answered = answer_help_or_version(argc, argv, help_text, "reelvu-thumbnailer " FB_VERSION "\n", 1);
  if (answered >= 0) return answered;
  if (argc != 5 || std::strcmp(argv[1], "-s") != 0) return usage();
  const int size = parse_size(argv[2]);
  if (!size) return usage();
  const char* input = argv[3];
  const char* output = argv[4];

  static STILL still;
  char why[512];
  if (!first_frame(input, &still, why, sizeof why)) {
    std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, input, why);
    return 1;
  }
  int w, h;
  thumbnail_size(size, &w, &h);
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  thumbnail_scale(&still, w, h, rgb.data());
  if (!write_thumbnail_png(output, rgb.data(), w, h, why, sizeof why)) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, why);
    return 1;
  }
  return 0;
}
