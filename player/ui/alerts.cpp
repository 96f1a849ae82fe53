// Alert boxes: the "Continue" message and the "Yes"/"No" question, and the
// messages of the file readers built on them.
//
// A box is drawn on top of whatever the screen shows and taken away by
// putting the saved pixels back.
#include "player/ui/alerts.h"

#include <cstdlib>
#include <cstring>

#include "player/core/input.h"
#include "player/core/screen.h"
#include "player/ui/cursor.h"
#include "player/ui/draw.h"
#include "player/ui/styles.h"

int alert_refuse_memory = 0;
void (*alert_answer_hook)(uint16_t key) = nullptr;

namespace {

// The widest and tallest messages whose box still fits the screen: 6 x 50
// + 16 = 316 pixels, 9 x 17 + 41 = 194 rows. Longer lines are cut and
// further lines left out rather than drawn off the screen (the file alerts
// cut their names at the front first, see alert_name_line).
constexpr int MAX_CHARS = ALERT_LINE_MAX;
constexpr int MAX_LINES = 17;

struct ALERT_BOX {
  int x0, y0, x1, y1;
  int width, height;
  int lines;  // lines shown
  uint8_t* save;
};

int count_lines(const char* const* lines) {
  int n = 0;
  if (lines) {
    while (lines[n] && n < MAX_LINES) n++;
  }
  return n;
}

int shown_length(const char* line) {
  size_t n = std::strlen(line);
  return n > size_t(MAX_CHARS) ? MAX_CHARS : int(n);
}

// Draws the text of a line in capitals; the caller's text is left as it is.
void draw_word(const char* text, int length, int x, int y, int colour) {
  char buffer[MAX_CHARS + 1];
  if (length > MAX_CHARS) length = MAX_CHARS;
  std::memcpy(buffer, text, size_t(length));
  buffer[length] = 0;
  draw_text(buffer, x, y, colour, stencil_bits, 0);
}

bool open_box(const char* const* lines, ALERT_BOX* b) {
  find_ui_colours();
  int n = count_lines(lines);
  int longest = 0;
  for (int i = 0; i < n; i++) {
    int l = shown_length(lines[i]);
    if (l > longest) longest = l;
  }
  b->lines = n;
  b->width = (6 * longest > 72 ? 6 * longest : 72) + 16;
  b->height = 9 * n + 9 + 16 + 16;
  b->x0 = (320 - b->width) / 2;
  b->y0 = (200 - b->height) / 2;
  b->x1 = b->x0 + b->width;
  b->y1 = b->y0 + b->height;

  b->save = alert_refuse_memory ? nullptr : save_under(b->x0, b->y0, b->width, b->height);
  if (!b->save) return false;
  uint8_t* screen = display_form.p;

  fill_box(screen, b->x0 + 1, b->y0 + 1, b->width - 1, b->height - 1, ui_colours[UI_GREY]);
  frame_box(ui_colours[UI_DARK], b->x0, b->y0, b->x1, b->y1);
  for (int i = 0; i < n; i++) {
    draw_word(lines[i], shown_length(lines[i]), b->x0 + 8, b->y0 + 8 + 9 * i,
              ui_colours[UI_BLACK]);
  }
  return true;
}

void close_box(ALERT_BOX* b) {
  put_back(b->save, b->x0, b->y0, b->width, b->height);
  b->save = nullptr;
}

int button_row(const ALERT_BOX& b) { return b.y0 + 8 + 9 * b.lines + 10; }

bool inside(int left, int top, int w, int h) {
  return mouse_x >= left && mouse_x <= left + w && mouse_y >= top && mouse_y <= top + h;
}

void two_line_alert(const char* first, const char* second) {
  const char* lines[] = {first ? first : "", second ? second : "", nullptr};
  continue_alert(lines);
}

// A file alert: the name on a line of its own, its end kept when it is long.
void name_alert(const char* before, const char* name, const char* after) {
  std::string line = alert_name_line("", name);
  two_line_alert(before ? before : line.c_str(), before ? line.c_str() : after);
}

}  // namespace

int continue_alert(const char* const* lines) {
  ALERT_BOX b;
  if (!open_box(lines, &b)) return -1;
  const int bx = b.x0 + 8 + (b.width - 76) / 2;
  const int by = button_row(b);
  rounded_frame(bx, by, 60, 16, ui_colours[UI_DARK]);
  draw_word("Continue", 8, bx + (60 - 6 * 8) / 2, by + 4, ui_colours[UI_BLACK]);
  wait_click_or_key();
  const bool by_key = key_hit;
  const uint16_t key = uint16_t(key_code);
  close_box(&b);
  wait_left_up();
  if (by_key && alert_answer_hook) alert_answer_hook(key);
  return 1;
}

int continue_line(const char* text) {
  const char* lines[] = {text ? text : "", nullptr};
  return continue_alert(lines);
}

int yes_no_alert(const char* const* lines) {
  ALERT_BOX b;
  if (!open_box(lines, &b)) return -1;
  const unsigned n = 6;  // max(4, strlen("Yes"), strlen("No")) + 2 characters
  const unsigned k = unsigned(b.width) / 6 - 2 * n;
  const int yes_left = int(((k + 1) / 3 * 6 + unsigned(b.x0) + 4) & ~7u);
  const int no_left = int(((2 * k / 3 + n) * 6 + unsigned(b.x0) + 4) & ~7u);
  const int by = button_row(b);
  const int button_w = int(n) * 6;

  rounded_frame(yes_left, by, button_w, 16, ui_colours[UI_DARK]);
  draw_word("Yes", 3, yes_left + ((int(n) - 3) * 6) / 2, by + 4, ui_colours[UI_BLACK]);
  rounded_frame(no_left, by, button_w, 16, ui_colours[UI_DARK]);
  draw_word("No", 2, no_left + ((int(n) - 2) * 6) / 2, by + 4, ui_colours[UI_BLACK]);

  int answer = -1;
  while (answer < 0) {
    wait_click_or_key();
    if (key_hit) {
      int c = key_code & 0xFF;
      if (c == 'y' || c == 'Y') answer = 1;
      if (c == 'n' || c == 'N') answer = 0;
    } else if (new_press(2)) {
      answer = 0;
    } else if (new_press(1)) {
      if (inside(yes_left, by, button_w, 16)) answer = 1;
      else if (inside(no_left, by, button_w, 16)) answer = 0;
    }
  }
  close_box(&b);
  wait_left_up();
  return answer;
}

int yes_no_line(const char* text) {
  const char* lines[] = {text ? text : "", nullptr};
  return yes_no_alert(lines);
}

void alert_cant_find(const char* name) { name_alert("Sorry Reelvu can't find:", name, nullptr); }
void alert_truncated(const char* name) { name_alert(nullptr, name, "File truncated!"); }
void alert_mangled(const char* name) { name_alert("File mangled:", name, nullptr); }
void alert_not_fli(const char* name) { name_alert(nullptr, name, "Isn't a FLI file, sorry"); }
void alert_bad_frame() { continue_line("Bad magic! Not a FLI frame."); }
void alert_out_of_memory() { continue_line("Out of memory!"); }
