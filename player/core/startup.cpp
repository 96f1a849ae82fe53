// The player's way in and out: the display check and the machine state it
// takes over at start-up, the command-line file, and the exit that puts
// everything back as it was found.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/fli.h"
#include "lib/flcread.h"
#include "lib/jfile.h"
#include "lib/peekpoke.h"
#include "lib/vga.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "player/core/bigscreen.h"
#include "player/core/input.h"
#include "player/core/panel.h"
#include "player/core/playback.h"
#include "player/core/title.h"
#include "player/core/player.h"
#include "player/script/script.h"
#include "player/ui/alerts.h"
#include "player/ui/cursor.h"
#include "player/ui/draw.h"
#include "player/ui/requester.h"
#include "player/ui/gadget.h"
#include "player/ui/menu.h"
#include "player/ui/slider.h"

const uint8_t fixed_colours_low[15 * 3] = {
    0,  0,  0,  0,  0,  32, 0,  0,  63, 32, 0,  32, 63, 0,  32, 63, 0,  0,  63, 32, 0,  32, 32, 0,
    32, 63, 0,  0,  63, 0,  0,  32, 32, 0,  32, 63, 63, 63, 63, 42, 42, 42, 21, 21, 21,
};
const uint8_t fixed_colours_high[8 * 3] = {
    0, 0, 32, 32, 0, 0, 0, 32, 0, 32, 0, 63, 32, 32, 32, 0, 0, 0, 63, 63, 63, 63, 0, 0,
};

namespace {

// The start-up palette: the fixed colours at both ends, a grey ramp, and a
// 6 x 6 x 6 colour cube in between.
void build_startup_palette(uint8_t* p) {
  std::memcpy(p, fixed_colours_low, sizeof fixed_colours_low);
  std::memset(p + 15 * 3, 0, 3);
  for (int i = 16; i <= 30; i++) std::memset(p + 3 * i, 4 * (i - 15), 3);
  std::memset(p + 31 * 3, 63, 3);
  static const uint8_t levels[6] = {3, 15, 27, 39, 51, 63};
  for (int r = 0; r < 6; r++) {
    for (int g = 0; g < 6; g++) {
      for (int b = 0; b < 6; b++) {
        uint8_t* e = p + 3 * (32 + 36 * r + 6 * g + b);
        e[0] = levels[r];
        e[1] = levels[g];
        e[2] = levels[b];
      }
    }
  }
  std::memcpy(p + 248 * 3, fixed_colours_high, sizeof fixed_colours_high);
}

struct STARTUP_PALETTE_INIT {
  explicit STARTUP_PALETTE_INIT(uint8_t* p) { build_startup_palette(p); }
};

uint8_t back_cmap[768];

}  // namespace

const char* const mouse_note[] = {"NOTE: Mouse driver not found--",
                                  "System will operate without mouse.", nullptr};

uint8_t startup_palette[768];
static STARTUP_PALETTE_INIT startup_palette_init(startup_palette);

VIDEO_FORM display_form = {0, 0, 320, 200, 320, mach_video_memory(), startup_palette, 0};
VIDEO_FORM back_form = {0, 0, 320, 200, 320, nullptr, back_cmap, 0};

RUN_STATE run_state;
char (&current_name)[CURRENT_NAME_SIZE] = run_state.current_name;
int& anim_open = run_state.anim_open;
int& anim_handle = run_state.anim_handle;
int& picture_loaded = run_state.picture_loaded;
FLI_HEAD& fli_header = run_state.fli_header;
int16_t& file_speed = run_state.file_speed;
int32_t& frame_number = run_state.frame_number;
int& stop_enabled = run_state.stop_enabled;
int& exit_to_dos = run_state.exit_to_dos;
int& script_abort = run_state.script_abort;
char (&startup_dir)[STARTUP_DIR_SIZE] = run_state.startup_dir;
uint8_t& saved_video_mode = run_state.saved_video_mode;

void run_state_reset() { run_state = RUN_STATE{}; }

void interface_reset_state() {
  input_reset_state();
  cursor_reset_state();
  draw_reset_state();
  gadget_reset_state();
  menu_reset_state();
  slider_reset_state();
  requester_reset();
  list_reset();
  field_reset_state();
  alert_refuse_memory = 0;
  save_under_alloc = std::malloc;
  display_form.p = mach_video_memory();
  display_form.cmap = startup_palette;
}

void player_reset_state() {
  big_reset_state();
  run_state_reset();
  playback_reset_state();
  panel_reset_state();
  script_reset_state();
  interface_reset_state();
  player_loop_wait_hook = nullptr;
}

void set_fixed_colours() {
  std::memcpy(display_form.cmap + 248 * 3, fixed_colours_high, sizeof fixed_colours_high);
  std::memcpy(display_form.cmap, fixed_colours_low, sizeof fixed_colours_low);
  wait_retrace();
  jset_colors(248, 8, fixed_colours_high);
  jset_colors(0, 15, fixed_colours_low);
}

void route_library_alerts() {
  lib_alerts.out_of_memory = alert_out_of_memory;
  lib_alerts.cant_find = alert_cant_find;
  lib_alerts.truncated = alert_truncated;
  lib_alerts.not_fli = alert_not_fli;
  lib_alerts.bad_frame = alert_bad_frame;
  lib_alerts.mangled = alert_mangled;
}

void clear_player() {
  if (anim_open) close_animation();
  picture_loaded = 0;
  fill_box(display_form.p, 0, 0, 320, 200, 0);
  set_frame_number(1);
  fli_header.speed = 0;
  speed_slider_max = 0;  // no animation: "+" cannot raise the speed
  frame_slider_max = 0;
  current_name[0] = 0;
  show_title(nullptr);
}

int init_system() {
  display_form.p = mach_video_memory();
  saved_video_mode = uint8_t(dos_get_vmode());
  dos_set_vmode(0x13);
  if (dos_get_vmode() != 0x13) {
    std::fputs("Not a VGA/MCGA display, sorry\n", stdout);
    if (*mach_video_error()) std::fprintf(stderr, "reelvu: %s\n", mach_video_error());
    return 0;
  }

  // Drive and directory as the user left them, for the file requester and
  // to go back to at the end (a directory too long to keep is not kept,
  // and so not half restored).
  record_home_dir();
  std::memcpy(startup_dir, req.home_dir, sizeof startup_dir);

  mouse_present = mouse_reset();
  hook_timer();
  set_fast_timer();
  timer_hooked = 1;
  hook_critical_error();
  scan_drives();
  show_palette();
  find_ui_colours();
  hook_break();
  return 1;
}

void restore_system() {
  // Drive, then the directory from that drive's root ("\\HOME\\ME"), so
  // that it is found wherever the program has gone meanwhile.
  if (startup_dir[0]) {
    int drive = startup_dir[0] - 'A';
    if (drive >= 0 && drive < 26 && startup_dir[1] == ':') {
      dosfs_set_drive(drive);
      dosfs_set_dir(startup_dir + 2);
    } else {
      dosfs_set_dir(startup_dir);
    }
  }
  dos_set_vmode(saved_video_mode);
  if (timer_hooked) {
    unhook_timer();
    timer_hooked = 0;
  }
  if (break_hooked) break_hooked = 0;
}

void exit_player() {
  restore_system();
  std::fflush(stdout);
  mach_exit(0);
}

namespace {

enum FileKind { KIND_OTHER, KIND_ANIMATION, KIND_PICTURE };

// What a file's first bytes say it is: an FLI or FLC animation (its magic
// number at offset 4) or a GIF picture (its signature), else nothing known.
FileKind kind_by_content(const char* name) {
  const int handle = jopen(name, 0);
  if (!handle) return KIND_OTHER;
  uint8_t head[6];
  const bool whole = jreadwrite(handle, head, sizeof head, JREAD) == long(sizeof head);
  jclose(handle);
  if (!whole) return KIND_OTHER;
  const unsigned magic = get16(head + 4);
  if (magic == FLI_MAGIC || magic == FLC_MAGIC) return KIND_ANIMATION;
  if (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0) return KIND_PICTURE;
  return KIND_OTHER;
}

}  // namespace

int play_command_line(int argc, char** argv) {
  // "--" ends the options: what follows it is a file whatever it begins with.
  const int first = argc > 1 && std::strcmp(argv[1], "--") == 0 ? 2 : 1;
  if (argc <= first) return 1;
  const char* file = argv[first];
  if (play_file(file, 0, 0, 0, 0, 0, 1)) return 0;

  // A name without those endings may still be an animation or a picture
  // (saved under another name, or with none): its first bytes tell, and it
  // is shown as one rather than read as a script. Script items go by their
  // names alone.
  switch (kind_by_content(file)) {
    case KIND_ANIMATION:
      show_title(file);
      big_mode_for(file);
      play_fli_timed(file, -1, 0, 999, TRANS_CUT, TRANS_CUT);
      return 0;
    case KIND_PICTURE:
      show_title(file);
      big_mode_for(file);
      show_picture_timed(file, 0, TRANS_CUT, TRANS_CUT);
      return 0;
    case KIND_OTHER:
      break;
  }

  // Not a picture or an animation: a script. Its name goes into the buffer
  // the interpreter overwrites with the names of linked scripts: 86
  // characters, or more when the name typed is longer, so that the script
  // run is the one named.
  exit_to_dos = 1;
  std::vector<char> name(std::max<size_t>(86, std::strlen(file) + 1), 0);
  std::memcpy(name.data(), file, std::strlen(file) + 1);
  show_title(name.data());
  run_script(name.data());
  if (exit_to_dos) return 0;
  big_leave();  // the interactive screen is mode 13h
  clear_player();
  set_fixed_colours();
  stop_enabled = 1;
  return 1;
}

namespace {

// A closed window, SIGINT or SIGTERM: leave as the player's own quit does,
// without asking.
void quit_requested() { exit_player(); }

}  // namespace

int reelvu_main(int argc, char** argv) {
  current_dialog = &control_panel;
  mach_on_quit(quit_requested);
  display_form.p = mach_video_memory();
  display_form.cmap = startup_palette;

  if (!init_system()) exit_player();

  // From here on the library's messages are the player's alerts; before the
  // display is up they could not be seen or answered.
  route_library_alerts();
  alert_answer_hook = script_alert_answered;

  back_form.p = static_cast<uint8_t*>(askmem(64000));
  if (!back_form.p) exit_player();

  if (!play_command_line(argc, argv)) exit_player();
  if (!mouse_present) continue_alert(mouse_note);
  player_loop();
}
