// The script interpreter: a lexer over a text-mode file, a statement loop
// that is run twice (checking, then playing), "LOOP" by rewinding the file
// and "LINK" by handing the next name back to run_script.
#include "player/script/script.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "lib/jfile.h"
#include "platform/dosfs.h"
#include "player/core/input.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/ui/alerts.h"

int (*script_play_hook)(const char* name, int speed, int pause, int loops, int transition_in,
                        int transition_out, int use_defaults) = play_file;
int (*script_alert_hook)(const char* const* lines) = continue_alert;

namespace {

// The interpreter's state: one record, reset in one step.
struct SCRIPT_STATE {
  SCRIPT_TOKEN token{};
  int check_only = 0;
  int running = 0;
  FILE* file = nullptr;
  // The script's name as opened, whatever its length: the command line and
  // the requester hand over any name the file layer can open.
  std::string name;
  int line_counter = 0;
  int at_end = 0;  // the reader met the end of the file or a Ctrl-Z
  // LOOP state.
  int loop_count = 1;
  int loop_passes = 0;
  int loop_met = 0;   // a "LOOP" statement was met in this file
  int rereading = 0;  // the file is to be read again from its start
  // Items handed to play_file and recognised since the file was last read
  // from its start; a pass that shows nothing is not repeated.
  int items_shown = 0;
  // Scripts opened in this run, as host paths. The checking pass checks
  // each script once: a link back to one already checked is not followed
  // again. The playing pass keeps those opened since the last item was
  // shown: a circle of links that shows nothing is not gone round again.
  std::vector<std::string> link_chain;
};

SCRIPT_STATE script_state;

FILE*& script_file = script_state.file;
std::string& script_name = script_state.name;
int& line_counter = script_state.line_counter;
int& at_end = script_state.at_end;
int& loop_count = script_state.loop_count;
int& loop_passes = script_state.loop_passes;
int& loop_met = script_state.loop_met;
int& rereading = script_state.rereading;
int& items_shown = script_state.items_shown;
std::vector<std::string>& link_chain = script_state.link_chain;

constexpr int CTRL_Z = 26;

bool is_separator(int c) {
  return c == ' ' || c == '\t' || c == 11 || c == 12 || c == ',' || c == '\n' || c == '\r';
}

// The file's identity for circles of links: the resolved host path, made
// absolute and free of "." and "..".
std::string file_identity(const char* name) {
  std::string host;
  if (!dosfs_resolve(name, &host)) return std::string();
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(host, ec);
  if (ec) return host;
  return p.string();
}

void alert_one_line(const char* text) {
  const char* lines[2] = {text, nullptr};
  script_alert_hook(lines);
}

// Reads a word into the token (the first character c is already read).
void read_word(int c) {
  SCRIPT_TOKEN& t = script_token;
  for (;;) {
    t.text[t.length++] = static_cast<char>(upper_case(c));
    if (t.length == SCRIPT_WORD_MAX) {
      // A full word: the character after it is dropped.
      if (script_getc() == EOF) t.end_of_file = 1;
      break;
    }
    c = script_getc();
    if (c == EOF) {
      t.end_of_file = 1;
      break;
    }
    if (is_separator(c)) break;
  }
  t.text[t.length] = '\0';
  // A NUL read into a word ends its text.
  t.length = static_cast<int>(std::strlen(t.text));
}

int classify() {
  SCRIPT_TOKEN& t = script_token;
  if (t.length == 0) return t.type = TOK_EMPTY;
  if (int k = match_keyword()) return t.type = k;
  if (int k = match_transition()) return t.type = k;
  if (parse_number(t.text, &t.value)) return t.type = TOK_NUMBER;
  return t.type = TOK_WORD;
}

bool name_exists(const char* name) { return name[0] != '\0' && dosfs_exists(name); }

}  // namespace

SCRIPT_TOKEN& script_token = script_state.token;
int& check_only = script_state.check_only;
int& script_running = script_state.running;

void script_reset_state() {
  if (script_state.file) std::fclose(script_state.file);
  script_state = SCRIPT_STATE{};
}

int script_getc() {
  if (at_end || !script_file) return EOF;
  int c = std::fgetc(script_file);
  if (c == ';') {
    // A comment runs to the line end; the character that ends it is read
    // as if the comment had not been there.
    do c = std::fgetc(script_file);
    while (c != '\n' && c != '\r' && c != '\0' && c != CTRL_Z && c != EOF);
  }
  if (c == EOF || c == CTRL_Z) {
    at_end = 1;
    return EOF;
  }
  if (c == '\n' || c == '\r') line_counter++;
  return c;
}

int match_keyword() {
  static const char* const words[] = {"EXITTODOS", "LINK", "LOOP", "EXITTOPLAYER"};
  for (int i = 0; i < 4; i++)
    if (std::strcmp(script_token.text, words[i]) == 0) return TOK_EXITTODOS + i;
  return 0;
}

int match_transition() {
  static const char* const words[] = {"FADEIN", "FADEOUT", "CUT"};
  for (int i = 0; i < 3; i++)
    if (std::strcmp(script_token.text, words[i]) == 0) return TOK_FADEIN + i;
  return 0;
}

int match_option() {
  SCRIPT_TOKEN& t = script_token;
  if (t.text[0] != '-') return 0;
  static const char* const names[] = {"-S", "-P", "-L", "-T"};
  for (int i = 0; i < 4; i++) {
    if (!std::strstr(t.text, names[i])) continue;
    if (t.length > 2) {
      std::memcpy(t.remainder, t.text + 2, static_cast<size_t>(t.length - 2) + 1);
      t.remainder_waiting = 1;
    }
    return TOK_SPEED + i;
  }
  return 0;
}

int parse_number(const char* text, int16_t* value) {
  const char* p = text;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    p++;
  } else if (*p == '+') {
    p++;
  }
  // 16-bit arithmetic: the value wraps as the machine's registers did.
  uint16_t v = 0;
  for (; *p; p++) {
    if (*p < '0' || *p > '9') return 0;
    v = static_cast<uint16_t>(v * 10u + static_cast<unsigned>(*p - '0'));
  }
  if (negative) v = static_cast<uint16_t>(0u - v);
  *value = static_cast<int16_t>(v);
  return 1;
}

int get_token() {
  SCRIPT_TOKEN& t = script_token;
  t.text[0] = '\0';
  t.length = 0;
  t.value = 0;
  if (t.closed) return t.type = TOK_END;
  if (t.remainder_waiting) {
    // The rest of "-S10" and the like: never itself an option.
    std::memcpy(t.text, t.remainder, sizeof t.text);
    t.length = static_cast<int>(std::strlen(t.text));
    t.remainder_waiting = 0;
    return classify();
  }
  if (t.end_of_file) return t.type = TOK_END;
  int c;
  do c = script_getc();
  while (c != EOF && is_separator(c));
  if (c == EOF) {
    t.end_of_file = 1;
  } else {
    t.line = line_counter;
    read_word(c);
  }
  if (int o = match_option()) return t.type = o;
  return classify();
}

void open_script(const char* name) {
  if (script_file) std::fclose(script_file);
  script_file = nullptr;
  script_name = name;
  SCRIPT_TOKEN& t = script_token;
  t.text[0] = '\0';
  t.length = 0;
  t.type = TOK_EMPTY;
  t.line = -1;
  t.end_of_file = 0;
  t.closed = 0;
  t.remainder_waiting = 0;
  script_abort = 0;
  loop_met = 0;
  rereading = 0;
  loop_passes = 0;
  loop_count = 1;
  line_counter = 0;
  items_shown = 0;
  at_end = 0;
  // Both passes, LOOP and the error's context read the script again from
  // its start: only a regular file of bounded size will end (a FIFO, a
  // device or a terminal is refused unread, as a file that cannot be
  // opened).
  script_file = dosfs_fopen_regular(name, "r", TEXT_INPUT_MAX);
  if (!script_file) {
    alert_one_line(alert_name_line("Trouble opening  ", name).c_str());
    script_abort = 1;
    t.closed = 1;
    return;
  }
  link_chain.push_back(file_identity(name));
}

void close_script() {
  SCRIPT_TOKEN& t = script_token;
  if (t.closed) return;
  t.closed = 1;
  t.end_of_file = 0;
  if (script_file) std::fclose(script_file);
  script_file = nullptr;
}

int script_line_text(int n, char* out) {
  out[0] = ' ';
  out[1] = '\0';
  if (!script_file || n < 0) return 0;
  std::clearerr(script_file);
  if (std::fseek(script_file, 0, SEEK_SET) != 0) return 0;
  at_end = 0;
  // Lines are counted as the lexer counts them: each line feed or carriage
  // return ends one, however long the line.
  int line = 0, kept = 0, any = 0;
  for (;;) {
    int c = std::fgetc(script_file);
    bool end = c == EOF || c == CTRL_Z;
    if (end || c == '\n' || c == '\r') {
      if (line == n && (!end || any)) {
        out[kept] = ' ';
        out[kept + 1] = '\0';
        return 1;
      }
      if (end) {
        out[0] = ' ';
        out[1] = '\0';
        return 0;
      }
      line++;
      kept = 0;
      any = 0;
      continue;
    }
    any = 1;
    if (line == n && kept < SCRIPT_MESSAGE_MAX - 1) out[kept++] = static_cast<char>(c);
  }
}

void script_error(const char* message, int line) {
  char msg[SCRIPT_MESSAGE_MAX + 1];
  std::snprintf(msg, sizeof msg, "%s", message);
  if (line < 0) {
    alert_one_line(msg);
  } else {
    char at_line[40];
    std::snprintf(at_line, sizeof at_line, "Error near line %d in ", line + 1);
    std::string head = alert_name_line(at_line, script_name.c_str());
    char context[3][SCRIPT_MESSAGE_MAX + 16];
    const char* lines[8];
    int n = 0;
    lines[n++] = head.c_str();
    lines[n++] = msg;
    lines[n++] = "  ";
    // The line of the error in the middle, one line either side; an error
    // on the first line quotes the first two.
    int first = line == 0 ? 0 : line - 1;
    int count = line == 0 ? 2 : 3;
    for (int i = 0; i < count; i++) {
      char text[SCRIPT_MESSAGE_MAX + 1];
      int found = script_line_text(first + i, text);
      if (i == 2 && !found) break;
      std::snprintf(context[i], sizeof context[i], "[%d] %s", first + i + 1, text);
      lines[n++] = context[i];
    }
    lines[n] = nullptr;
    script_alert_hook(lines);
  }
  close_script();
  script_abort = 1;
}

int loop_again() {
  if (script_abort || !rereading) return 0;
  if (check_only) {
    rereading = 0;
    return 0;
  }
  // A pass that showed nothing would show nothing again, and would spin
  // without ever looking at the keyboard.
  if (items_shown == 0) {
    rereading = 0;
    return 0;
  }
  if (loop_count != 999) {
    loop_passes++;
    if (loop_passes >= loop_count) {
      rereading = 0;
      return 0;
    }
  }
  script_token.end_of_file = 0;
  script_token.remainder_waiting = 0;
  std::clearerr(script_file);
  if (std::fseek(script_file, 0, SEEK_SET) != 0) {
    rereading = 0;
    return 0;
  }
  at_end = 0;
  // Each reading counts its lines from the start again, so the numbers
  // are those of the file whichever pass is reading it.
  line_counter = 0;
  items_shown = 0;
  return 1;
}

void parse_transitions(int* in, int* out) {
  *in = TOK_CUT;
  *out = TOK_CUT;
  for (;;) {
    int t = get_token();
    if (t == TOK_FADEIN || t == TOK_FADEOUT) {
      int* slot = t == TOK_FADEIN ? in : out;
      if (*slot == t) {
        script_error("Can't repeat transition parameter", script_token.line);
        return;
      }
      *slot = t;
    } else if (t != TOK_CUT) {
      return;
    }
  }
}

// An item that never waits for its frames (an animation of no loops and no
// pause) reads no keys while it plays, so a looping show of such items
// could not be ended. Between items an Esc at the head of the buffer ends
// the show, as playback would take it (not while the show is locked). A key
// that was already waiting when the item began and is waiting still was
// taken by nobody: it is dropped, so that an Esc typed behind it is seen.
// Any other key is left for the next item, which takes it as it always does.
static void keys_between_items(int waiting_before) {
  for (;;) {
    int key = bios_key_peek();
    if (key < 0) return;
    if (key == KEY_ESC && stop_enabled) {
      bios_key_read();
      script_abort = 1;
      return;
    }
    if (key != waiting_before) return;
    bios_key_read();
  }
}

int parse_play_command() {
  int speed = -1, pause = 0, loops = 1, in = TOK_CUT, out = TOK_CUT;
  char name[SCRIPT_WORD_MAX + 1];
  std::memcpy(name, script_token.text, sizeof name);
  int item_line = line_counter;

  SCRIPT_TOKEN& t = script_token;
  get_token();
  while (t.type != TOK_END && !script_abort && t.type >= TOK_SPEED && t.type <= TOK_TRANSITION) {
    struct NUMERIC {
      int* target;
      int low, high, fallback;
      const char* message;
    };
    const NUMERIC numeric[] = {
        {&speed, 0, 120, -1, "Expecting int parameter for speed"},
        {&pause, 0, 14400, 0, "Expecting int parameter for pause"},
        {&loops, 0, 999, 1, "Expecting int parameter for loop"},
    };
    if (t.type == TOK_TRANSITION) {
      parse_transitions(&in, &out);
      continue;
    }
    const NUMERIC& o = numeric[t.type - TOK_SPEED];
    if (get_token() == TOK_NUMBER) {
      // Out-of-range values quietly become the default.
      *o.target = t.value >= o.low && t.value <= o.high ? t.value : o.fallback;
      get_token();
    } else {
      script_error(o.message, t.line);
    }
  }
  if (script_abort) return 0;
  if (!name_exists(name)) {
    script_error(alert_name_line("Trouble opening  ", name, SCRIPT_MESSAGE_MAX).c_str(), item_line);
    script_abort = 1;
    return 0;
  }
  if (!check_only) {
    int waiting_before = bios_key_peek();
    if (script_play_hook(name, speed, pause, loops, in, out, 0)) {
      items_shown++;
      link_chain.clear();
    }
    keys_between_items(waiting_before);
  }
  return 1;
}

int run_script_file(char* name) {
  open_script(name);
  SCRIPT_TOKEN& t = script_token;
restart:
  if (script_abort) return 0;
  get_token();
  while (t.type != TOK_END && !script_abort) {
    switch (t.type) {
      case TOK_EXITTODOS:
        get_token();
        exit_to_dos = 1;
        break;
      case TOK_EXITTOPLAYER:
        get_token();
        exit_to_dos = 0;
        break;
      case TOK_LINK:
        get_token();
        if (t.type == TOK_WORD || t.type == TOK_NUMBER) {
          if (!name_exists(t.text)) {
            script_error("Couldn't open linked-to file", t.line);
            break;
          }
          // A circle of links plays for ever, until Esc; the checking pass
          // stops where it comes back to a script it has checked, and the
          // playing pass where it would go round without showing anything.
          if (std::find(link_chain.begin(), link_chain.end(), file_identity(t.text)) != link_chain.end()) {
            close_script();
            return 0;
          }
          std::memcpy(name, t.text, static_cast<size_t>(t.length) + 1);
          close_script();
          return 1;
        }
        script_error("Expected filename here", t.line);
        break;
      case TOK_LOOP:
        if (loop_again()) goto restart;
        get_token();  // the count
        if (loop_met) {
          // Only the first "LOOP" of a file counts. The line counter needs
          // no correction here: every reading counts its line ends from the
          // start of the file (see loop_again).
          get_token();
          break;
        }
        if (t.type != TOK_NUMBER) {
          script_error("Expecting int parameter for loop", t.line);
          break;
        }
        loop_count = t.value >= 0 && t.value <= 999 ? t.value : 1;
        loop_passes = 0;
        loop_met = 1;
        rereading = 1;
        if (loop_again()) goto restart;
        get_token();
        break;
      case TOK_WORD:
        parse_play_command();
        break;
      case TOK_EMPTY:
        get_token();
        break;
      default:
        script_error("Error in processing batch file", line_counter);
        break;
    }
  }
  close_script();
  return 0;
}

void script_alert_answered(uint16_t key) {
  if (!script_running) return;
  if (key == KEY_ESC && stop_enabled) script_abort = 1;
  else if (!stop_enabled && unlocks_show(key)) stop_enabled = 1;
}

int run_script(char* name) {
  int saved_exit = exit_to_dos;
  // The checking pass works on a copy that holds the whole name, and any
  // linked name after it.
  std::vector<char> local(std::max(std::strlen(name), size_t(SCRIPT_WORD_MAX)) + 1, 0);
  std::memcpy(local.data(), name, std::strlen(name) + 1);

  script_running = 1;
  check_only = 1;
  link_chain.clear();
  while (run_script_file(local.data())) {
  }
  link_chain.clear();
  exit_to_dos = saved_exit;
  check_only = 0;
  if (!script_abort) {
    while (run_script_file(name)) {
    }
  }
  link_chain.clear();
  link_chain.shrink_to_fit();
  script_running = 0;
  return 0;
}
