// The FILE menu's load commands: an animation, a picture or a script
// chosen in the file requester.
#include <cstdio>
#include <cstring>
#include <vector>

#include "lib/jfile.h"
#include "lib/misc.h"
#include "lib/vga.h"
#include "platform/machine.h"
#include "player/core/input.h"
#include "player/ui/cursor.h"
#include "player/core/gif.h"
#include "player/core/playback.h"
#include "player/core/bigscreen.h"
#include "player/core/player.h"
#include "player/core/title.h"
#include "player/script/script.h"
#include "player/ui/requester.h"

namespace {

// The name is kept whole or not at all: stepping back opens the file
// again by it.
bool keep_name(const char* name) {
  if (std::strlen(name) >= sizeof current_name) return false;
  std::snprintf(current_name, sizeof current_name, "%s", name);
  return true;
}

}  // namespace

void cmd_load_animation() {
  const char* name = file_requester("Load an animation file?", ".FLI");
  if (name) load_animation(name);
}

void cmd_load_picture() {
  const char* name = file_requester("Load a Picture?", ".GIF");
  if (!name) return;
  clear_player();
  // The picture reader says nothing about a file that is not there; a
  // name typed in the requester that finds no file is reported here, as
  // the animation reader reports it.
  if (const int handle = jopen(name, 0)) {
    jclose(handle);
  } else {
    lib_alerts.cant_find(name);
    picture_loaded = 0;
    return;
  }
  if (gif_load(name, &display_form)) {
    picture_loaded = 1;
    keep_name(name);
    show_title(name);
  } else {
    picture_loaded = 0;
  }
}

void cmd_load_script() {
  const char* name = file_requester("Load and play a script file?", ".*");
  if (!name) return;
  clear_player();
  if (!keep_name(name)) {
    lib_alerts.cant_find(name);
    return;
  }
  exit_to_dos = 0;
  script_abort = 0;
  show_title(current_name);
  run_script(current_name);
  if (exit_to_dos) exit_player();
  big_leave();  // the interactive screen is mode 13h
  clear_player();
  set_fixed_colours();
}

int load_animation(const char* name) {
  clear_player();
  // A file that cannot be opened or read has been reported by its reader;
  // the screen stays empty. A name that could not be kept whole is not
  // opened at all.
  if (std::strlen(name) >= sizeof current_name) {
    lib_alerts.cant_find(name);
    return 0;
  }
  if (!open_animation(name, &display_form, 1, 0)) {
    // The header read from a file that is no animation is not the open
    // animation's: the speed shown and kept is the empty screen's again.
    clear_player();
    return 0;
  }
  speed_slider_max = 120;
  anim_open = 1;
  keep_name(name);
  show_title(name);
  set_frame_number(1);
  frame_slider_max = fli_header.frames > 0 ? int32_t(fli_header.frames) - 1 : 0;
  file_speed = fli_header.speed;
  return 1;
}

void view_at_own_size() {
  int w, h;
  if ((!anim_open && !picture_loaded) || !current_name[0]) return;
  if (!picture_size_of(current_name, &w, &h) || !big_picture(w, h)) return;
  // What the interactive screen holds, put back afterwards: its pixels,
  // colours and the open animation's playing state.
  std::vector<uint8_t> screen(display_form.p, display_form.p + 64000);
  uint8_t cmap[768], levels[768];
  std::memcpy(cmap, display_form.cmap, sizeof cmap);
  std::memcpy(levels, mach_dac(), sizeof levels);
  const FLI_HEAD header = fli_header;
  const int16_t speed = file_speed, override_speed = speed_override;
  const long second = second_frame_pos;
  if (!big_enter(w, h)) return;
  if (picture_loaded) {
    if (gif_load(current_name, &display_form)) wait_click_or_key();
  } else {
    speed_override = header.speed;  // at the speed set on the screen
    play_fli(current_name, &display_form, 999);
  }
  big_leave();
  std::memcpy(display_form.p, screen.data(), screen.size());
  std::memcpy(display_form.cmap, cmap, sizeof cmap);
  wait_retrace();
  jset_colors(0, 256, levels);
  fli_header = header;
  file_speed = speed;
  speed_override = override_speed;
  second_frame_pos = second;
  script_abort = 0;
}
