// The player's program entry. "--help" (also "-h" and "-?") and
// "--version", as the first argument and as these exact words, are answered
// here before anything else is looked at, so no window opens for them;
// every other command line is the player's own.
#include <cstring>

#include "lib/program_info.h"
#include "player/core/player.h"

namespace {

const char help_text[] =
    "Usage: reelvu [--] [file]\n"
    "       reelvu --help | -h | -? | --version\n"
    "\n"
    "Plays FLI and FLC animations, shows GIF pictures and runs slide-show\n"
    "scripts in a window of 320 x 200 (an FLC or GIF larger than that shows\n"
    "at its own size, in a window of its shape; a smaller one is centred).\n"
    "\n"
    "  NAME.FLI   play the animation until a key or the right button stops it\n"
    "  NAME.FLC   the same\n"
    "  NAME.GIF   show the picture for 5 seconds\n"
    "  other      an animation or a picture by its first bytes, else run the\n"
    "             file as a script; names in it are taken from the current\n"
    "             directory\n"
    "  (none)     open the interactive screen: menus, control panel, keys\n"
    "\n"
    "While a show plays: F1-F10 set the speed, + and - change it by one,\n"
    "Backspace pauses, Esc ends the script, the right button ends the item,\n"
    "Ctrl+letter locks the show until the same Ctrl+letter. Alt+Enter\n"
    "switches to the full screen.\n"
    "\n"
    "  --help, -h, -?\n"
    "             print this help and exit\n"
    "  --version  print the version and exit\n"
    "  --         end of the options: the next argument is the file, even\n"
    "             when it begins with \"-\"\n"
    "\n"
    "The exit status is 0 (after SIGINT or SIGTERM, as that signal).\n"
    "See reelvu(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "-?") == 0))
    return print_answer(help_text, 1);
  int status = answer_help_or_version(argc, argv, help_text, "reelvu " FB_VERSION "\n", 1);
  if (status >= 0) return status;
  return reelvu_main(argc, argv);
}
