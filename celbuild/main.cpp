// The converter's program entry. "--help" and "--version", as the first
// argument and as these exact words, are answered here before anything
// else is looked at; every other command line is the converter's own.
#include "celbuild/celbuild.h"
#include "lib/program_info.h"
#include "platform/dosfs.h"

namespace {

const char help_text[] =
    "Usage: celbuild [-v] <.RND, .SLD or file> [fliname [speed]]\n"
    "       celbuild [-v] --flc [--size WxH] [--delay MS] <.RND, .SLD or file>\n"
    "                [flcname [speed]]\n"
    "       celbuild --help | --version\n"
    "\n"
    "Converts rendering replay files (.RND) and vector slides (.SLD, or the\n"
    "entry LIB(NAME) of the slide library LIB.SLB) into an FLI animation of\n"
    "320 x 200 pixels and 256 colours, one frame per drawing. Pictures (.PNG,\n"
    ".GIF) are frames too, one for each image of an animated GIF.\n"
    "\n"
    "  input      one drawing, or a list file naming one drawing per line;\n"
    "             names in a list are taken from the current directory\n"
    "  fliname    the animation to write (\".fli\" is added when the name has\n"
    "             no \".\"); asked for on standard input when left out\n"
    "  speed      ticks of the player's 70 Hz clock from frame to frame\n"
    "             (default 5)\n"
    "\n"
    "Options, before the input:\n"
    "  -v         show each frame in a window while it is drawn\n"    "  --flc      write an FLC animation (magic AF12) in place of an FLI: frames\n"
    "             at the first readable drawing's size (slides and replay files\n"
    "             are 320 x 200), colours of 8 bits, the speed in milliseconds;\n"
    "             \".flc\" is added when the name has no \".\". The name's suffix\n"
    "             never chooses the format: without --flc, movie.flc is an FLI\n"
    "  --size WxH the FLC's frame size, each side 1 to 4096; drawings of another\n"
    "             size are centred on colour 0, or reduced to fit keeping their\n"
    "             proportions\n"
    "  --delay MS the FLC's milliseconds from frame to frame; else speed ticks\n"
    "             become (ticks * 1000 + 35) / 70 ms; else an animated GIF's most\n"
    "             common frame delay; else 5 ticks (71 ms)\n"
    "  -?, -u     print the short usage text\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 0 done (or usage printed); 1 a replay file made for another\n"
    "device (setrnd.bat written); 3 an aborted run; 255 any other failure.\n"
    "\n"
    "See celbuild(1).\n";

}  // namespace

int main(int argc, char** argv) {
  int status = answer_help_or_version(argc, argv, help_text, "celbuild " FB_VERSION "\n", 255);
  if (status >= 0) return status;
  // An interrupted or killed run takes its unfinished files with it and
  // ends as the signal would; a file-size limit is a full disk.
  dosfs_end_on_signals();
  return celbuild_main(argc, argv);
}
