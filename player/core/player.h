// The player's run state and its way in and out.
#pragma once

#include <cstdint>

#include "lib/fli.h"
#include "lib/misc.h"
#include "player/core/screen.h"
#include "player/ui/requester.h"

extern const uint8_t fixed_colours_low[15 * 3];
extern const uint8_t fixed_colours_high[8 * 3];

// The animation, picture or script last chosen: room for any path the
// file requester returns; empty after clear_player.
enum { CURRENT_NAME_SIZE = REQ_PATH_SIZE };
// Drive and directory current at start-up ("C:\\HOME\\ME"), and the video
// mode found then; both are put back at exit.
enum { STARTUP_DIR_SIZE = REQ_HOME_SIZE };

// The run state: one record, reset in one step. The names below are its
// members.
struct RUN_STATE {
  char current_name[CURRENT_NAME_SIZE] = "";
  int anim_open = 0;
  int anim_handle = 0;
  int picture_loaded = 0;
  FLI_HEAD fli_header{};
  int16_t file_speed = 0;
  int32_t frame_number = 1;  // 32 bits: an animation may hold up to 65535 frames
  int stop_enabled = 1;
  int exit_to_dos = 0;
  int script_abort = 0;
  char startup_dir[STARTUP_DIR_SIZE] = "";
  uint8_t saved_video_mode = 3;
};
extern RUN_STATE run_state;
void run_state_reset();
// The input and the interface back to their start: input and clock,
// cursor, interface colours, dialogs, menus, sliders, alerts, save-under
// memory; the screen form on video memory with the start-up palette.
void interface_reset_state();
// Every module of the player back to its start, in one step: the above,
// and the run state, playback, the panel's sliders and the script
// interpreter (tests run many scenes in one process).
void player_reset_state();

extern char (&current_name)[CURRENT_NAME_SIZE];
extern int& anim_open;
extern int& anim_handle;
extern int& picture_loaded;
extern FLI_HEAD& fli_header;
extern int16_t& file_speed;
extern int32_t& frame_number;
extern int& stop_enabled;
extern int& exit_to_dos;
extern int& script_abort;
extern char (&startup_dir)[STARTUP_DIR_SIZE];
extern uint8_t& saved_video_mode;

int reelvu_main(int argc, char** argv);  // never returns: leaves through exit_player
int init_system();
void restore_system();
[[noreturn]] void exit_player();
int play_command_line(int argc, char** argv);
[[noreturn]] void player_loop();
void key_command();
void menu_command(int menu, int item);
void show_about();
void cmd_load_animation();
void cmd_load_picture();
void cmd_load_script();
// What loading an animation from the menu does once the name is chosen:
// the screen cleared, the file opened with frame 1 shown, the sliders set
// for it. 0 when it cannot be opened (its reader has said why).
int load_animation(const char* name);
extern const char* const mouse_note[];

// Test hook: called each time the main loop is about to wait for input.
extern void (*player_loop_wait_hook)();
void clear_player();
void set_fixed_colours();
// The library's messages (out of memory, a file not found, truncated,
// not an FLI, a bad frame, mangled) shown in the player's alerts.
void route_library_alerts();
