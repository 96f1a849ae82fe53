// The FILE menu's load commands.
#include <cstdio>
#include <cstring>

#include "lib/misc.h"

#include "player/core/playback.h"
#include "player/core/player.h"

void cmd_load_animation() {}
void cmd_load_picture() {}
void cmd_load_script() {}

int load_animation(const char* name) {
  clear_player();
  // Stepping back opens the file again by this name: one that could not be
  // kept whole is not opened at all.
  if (std::strlen(name) >= sizeof current_name) {
    lib_alerts.cant_find(name);
    return 0;
  }
  if (!open_animation(name, &display_form, 1, 0)) return 0;
  speed_slider_max = 120;
  anim_open = 1;
  std::snprintf(current_name, sizeof current_name, "%s", name);
  set_frame_number(1);
  frame_slider_max = int16_t(fli_header.frames > 0 ? fli_header.frames - 1 : 0);
  file_speed = fli_header.speed;
  return 1;
}
