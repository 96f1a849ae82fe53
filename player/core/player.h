// The player's run state and its way in and out.
#pragma once

#include <cstdint>

#include "lib/fli.h"
#include "lib/misc.h"
#include "player/core/screen.h"
#include "player/ui/requester.h"

extern const uint8_t fixed_colours_low[15 * 3];
extern const uint8_t fixed_colours_high[8 * 3];

// Holds any path the file requester returns.
enum { CURRENT_NAME_SIZE = REQ_PATH_SIZE };
extern char current_name[CURRENT_NAME_SIZE];
extern int anim_open;
extern int anim_handle;
extern int picture_loaded;
extern FLI_HEAD fli_header;
extern int16_t file_speed;
extern int16_t frame_number;
extern int stop_enabled;
extern int exit_to_dos;
extern int script_abort;
// Drive and directory current at start-up ("C:\\HOME\\ME"), and the video
// mode found then; both are put back at exit.
enum { STARTUP_DIR_SIZE = 1024 };
extern char startup_dir[STARTUP_DIR_SIZE];
extern uint8_t saved_video_mode;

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
extern const char* const mouse_note[];

// Test hook: called each time the main loop is about to wait for input.
extern void (*player_loop_wait_hook)();
void clear_player();
void set_fixed_colours();
