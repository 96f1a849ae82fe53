// Continue and Yes/No alerts, and the file alerts.
#pragma once

#include <cstring>
#include <string>

// The most characters an alert line shows: the box, 6 pixels a character
// and 16 of border, must fit the 320-pixel screen (6 x 50 + 16 = 316).
enum { ALERT_LINE_MAX = 50 };

// head followed by name, in at most width characters. When that is too
// long the name keeps its last characters, where the file's own name is,
// and "..." in front of them shows the cut.
inline std::string alert_name_line(const char* head, const char* name, size_t width = ALERT_LINE_MAX) {
  std::string line = head ? head : "";
  const char* n = name ? name : "";
  size_t length = std::strlen(n);
  if (line.size() + length <= width) return line + n;
  const size_t room = width > line.size() + 3 ? width - line.size() - 3 : 0;
  if (room == 0) return line.substr(0, width);
  return line + "..." + (n + length - room);
}

// lines: a null-terminated list of strings, one per line.
int continue_alert(const char* const* lines);
int continue_line(const char* text);
int yes_no_alert(const char* const* lines);
int yes_no_line(const char* text);
void alert_cant_find(const char* name);
void alert_truncated(const char* name);
void alert_mangled(const char* name);
void alert_not_fli(const char* name);
void alert_bad_frame();
void alert_out_of_memory();

// Called with the key word after a "Continue" alert was answered with a
// key, so that a running show can take it as it takes keys between items
// (Esc ends it, its lock key unlocks it); null when nobody listens.
extern void (*alert_answer_hook)(uint16_t key);

// Test hook: while set, an alert cannot have the buffer for what lies
// under it, so it is not shown and answers -1.
extern int alert_refuse_memory;
