// The FILE menu's load commands: an animation, a picture or a script
// chosen in the file requester.
#include <cstring>

#include "player/core/gif.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/script/script.h"
#include "player/ui/requester.h"

namespace {

void set_current_name(const char* name) {
  std::strncpy(current_name, name, CURRENT_NAME_SIZE - 1);
  current_name[CURRENT_NAME_SIZE - 1] = 0;
}

}  // namespace

void cmd_load_animation() {
  const char* name = file_requester("Load an animation file?", ".FLI");
  if (!name) return;
  clear_player();
  // A file that cannot be opened or read has been reported by its reader;
  // the screen stays empty.
  if (!open_animation(name, &display_form, 1, 0)) return;
  speed_slider_max = 120;
  anim_open = 1;
  set_current_name(name);
  set_frame_number(1);
  frame_slider_max = int16_t(fli_header.frames - 1);
  file_speed = fli_header.speed;
}

void cmd_load_picture() {
  const char* name = file_requester("Load a Picture?", ".GIF");
  if (!name) return;
  clear_player();
  if (gif_load(name, &display_form)) {
    picture_loaded = 1;
    set_current_name(name);
  } else {
    picture_loaded = 0;
  }
}

void cmd_load_script() {
  const char* name = file_requester("Load and play a script file?", ".*");
  if (!name) return;
  clear_player();
  set_current_name(name);
  exit_to_dos = 0;
  script_abort = 0;
  run_script(current_name);
  if (exit_to_dos) exit_player();
  clear_player();
  set_fixed_colours();
}
