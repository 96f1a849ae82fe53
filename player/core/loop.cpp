// The top-level loop of the interactive player and its commands: keys,
// menu choices, clicks on the control panel, and the right button that
// shows the picture without the interface.
#include <cstdint>

#include "lib/misc.h"
#include "player/core/input.h"
#include "player/core/playback.h"
#include "player/core/bigscreen.h"
#include "player/core/player.h"
#include "player/ui/alerts.h"
#include "player/ui/cursor.h"
#include "player/ui/gadget.h"
#include "player/ui/menu.h"

// Waits for input and turns each event into one command, with keys taking precedence over the
// mouse. A key is offered to the menus first, then to the current dialog, and only then to the
// fixed keys here. Menu choices arrive through the shared chosen_menu and chosen_item, whether
// made by key or mouse. Commands run from here are bracketed by interface_off and interface_on,
// while the dialog's own gadgets act with the interface left on.
void (*player_loop_wait_hook)() = nullptr;

namespace {

enum : uint16_t {
  KEY_SPEED_DOWN = 0x4500,
  KEY_SPEED_UP = 0x4600,
  KEY_UP = 0x4800,
  KEY_DOWN = 0x5000,
  KEY_LEFT = 0x4B00,
  KEY_RIGHT = 0x4D00,
};

const char* const about_lines[] = {
    "REELVU " FB_VERSION,
    "Plays FLI animations, GIF pictures",
    "and slide-show scripts.",
    "",
    "ENTER          play until a key or right click",
    "CURSOR KEYS    first, last, back, next",
    "F1-F10 + -     playback speed",
    "SPACE          the picture without menus",
    "RIGHT CLICK    the same",
    "BACKSPACE      pause while playing",
    "CTRL+LETTER    lock a show; again: unlock",
    "ESC            stop playing or a script",
    "Q              quit",
    "P A, P Q       about, quit",
    "F F, F G, F S  load a file",
    nullptr,
};

void ask_quit() {
  if (yes_no_line("Exit player program?") == 1) exit_player();
}

// A key word with no character of the table.
void key_word_command(uint16_t key) {
  // A reference, so each step changes the open header's speed itself, which the SPEED slider also
  // shows.
  int16_t& speed = fli_header.speed;
  switch (key) {
    case 0x0C2D:
    case 0x4A2D:
      if (speed > speed_slider_min) speed--;
      break;
    case 0x0D2B:
    case 0x4E2B:
      if (speed < speed_slider_max) speed++;
      break;
    case KEY_SPEED_DOWN:
      if (anim_open && speed > 0) speed--;
      break;
    case KEY_SPEED_UP:
      if (anim_open && speed < 120) speed++;
      break;
    case KEY_UP:
      first_frame();
      break;
    case KEY_DOWN:
      last_frame();
      break;
    case KEY_LEFT:
      prev_frame();
      break;
    case KEY_RIGHT:
      // Stepping reads from the open animation's file, hence the test. At the last frame it wraps:
      // with 10 frames, frame 10 is followed by frame 1.
      if (anim_open) next_frame(&display_form, 1);
      break;
    default:
      // The low byte must be 0, so a key with a character is not taken for a function key. 0x3D00
      // passes and speed_key picks entry 2 of its table, speed 6.
      if (key >= 0x3B00 && key <= 0x4400 && (key & 0xFF) == 0 && anim_open) speed_key(key);
      break;
  }
}

}  // namespace

void show_about() { continue_alert(about_lines); }

// Pairs not listed, such as item 1 of menu 0, do nothing.
void menu_command(int menu, int item) {
  if (menu == 0) {
    if (item == 0) show_about();
    else if (item == 2) ask_quit();
  } else if (menu == 1) {
    if (item == 0) cmd_load_animation();
    else if (item == 1) cmd_load_picture();
    else if (item == 2) cmd_load_script();
  }
}

void key_command() {
  const int r = menu_by_key(menu_root);
  // Negative ends the key here with no command; 0 lets it go on to the dialog.
  if (r < 0) return;
  if (r > 0) {
    interface_off();
    menu_command(chosen_menu, chosen_item);
    interface_on();
    return;
  }
  const int character = key_code & 0xFF;
  // Space and the two speed keys skip the dialog, so no gadget can take them from the cases below.
  if (current_dialog && character != ' ' && key_code != KEY_SPEED_DOWN &&
      key_code != KEY_SPEED_UP && dispatch_key(current_dialog)) {
    return;
  }
  interface_off();
  switch (lower_case(character)) {
    case 0x0D:
      play_continuous();
      break;
    case ' ':
      wait_click_or_key();
      break;
    case '?':
      break;
    case 'q':
      ask_quit();
      break;
    case 'v':
      view_at_own_size();
      break;
    default:
      // Keys without a character (low byte 0) land here, and so do plus and minus, which are told
      // apart by the whole key word.
      key_word_command(key_code);
      break;
  }
  interface_on();
}

void player_loop() {
  clear_player();
  interface_on();
  for (;;) {
    if (player_loop_wait_hook) player_loop_wait_hook();
    wait_input();
    if (key_hit) {
      key_command();
    } else if (menu_root && in_menu_bar()) {
      if (menu_bar_interact()) {
        interface_off();
        menu_command(chosen_menu, chosen_item);
        interface_on();
      }
    } else if (current_dialog && in_gadget_tree(current_dialog)) {
      // Either button counts over the dialog, so a right click there does not hide the interface.
      // Only a new press is dispatched; a held button does not repeat.
      if (new_press(1) || new_press(2)) dispatch_click(current_dialog);
    } else if (new_press(2)) {
      interface_off();
      wait_click_or_key();
      interface_on();
    }
  }
}
