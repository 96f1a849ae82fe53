// Slide-show scripts.
//
// A script is a text file of items (a picture or animation with its speed,
// pause, loops and fades), comments, "LOOP", "LINK", "EXITTODOS" and
// "EXITTOPLAYER". Every run checks the whole chain of linked scripts first
// and plays nothing when it finds an error; only then is it played.
#pragma once

#include <cstdint>

// Token numbers.
enum {
  TOK_END = -1,          // end of the script, or a closed script
  TOK_EMPTY = 0,         // an empty word
  TOK_WORD = 3,          // a file name
  TOK_NUMBER = 4,
  TOK_SPEED = 10,        // -S
  TOK_PAUSE = 11,        // -P
  TOK_LOOPS = 12,        // -L
  TOK_TRANSITION = 13,   // -T
  TOK_EXITTODOS = 20,
  TOK_LINK = 21,
  TOK_LOOP = 22,
  TOK_EXITTOPLAYER = 23,
  TOK_FADEIN = 30,
  TOK_FADEOUT = 31,
  TOK_CUT = 32,
};

enum { SCRIPT_WORD_MAX = 32, SCRIPT_MESSAGE_MAX = 46 };

struct SCRIPT_TOKEN {
  char text[SCRIPT_WORD_MAX + 1];
  int length;
  int type;
  int16_t value;          // for TOK_NUMBER
  int line;               // line counter at the word's first character; -1 before any
  char remainder[SCRIPT_WORD_MAX + 1];  // text after an option's two letters
  int remainder_waiting;
  int end_of_file;
  int closed;
};
extern SCRIPT_TOKEN& script_token;

// name: a buffer of at least 86 characters that the playing pass overwrites
// with the name of each linked script.
int run_script(char* name);
// Runs one script file from its start; 1 when it ended with a "LINK" (the
// linked name is then in name), 0 otherwise.
int run_script_file(char* name);
void open_script(const char* name);
void close_script();
int get_token();
int script_getc();
int match_option();
int match_keyword();
int match_transition();
// 1 when text is a number (value in 16-bit arithmetic, wrapping), else 0.
int parse_number(const char* text, int16_t* value);
void parse_transitions(int* in, int* out);
int parse_play_command();
int loop_again();
void script_error(const char* message, int line);
// The text of line n (0-based) as the error alert quotes it: at most 45
// characters and a space. Returns 1 when the file has that line, else 0
// (the text is then a single space). out holds at least 47 bytes.
int script_line_text(int n, char* out);

// The checking pass is running.
extern int& check_only;
// run_script is running (either pass).
extern int& script_running;
// An alert was answered with a key while a show runs: Esc ends a show that
// is not locked, as an Esc during an item does; the key that locked the
// show unlocks it, as it would between items. No answer locks a show, so
// alerts that come back to back cannot keep it locked for ever.
void script_alert_answered(uint16_t key);

// What the interpreter calls to show an item and to report; they default to
// the player's play_file and continue_alert, and tests replace them.
extern int (*script_play_hook)(const char* name, int speed, int pause, int loops,
                               int transition_in, int transition_out, int use_defaults);
extern int (*script_alert_hook)(const char* const* lines);

// The interpreter back to its start: no script open, no pass running (tests
// run many scripts in one process). The hooks below stay as they are set.
void script_reset_state();
