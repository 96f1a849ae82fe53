// Continue and Yes/No alerts, and the file alerts.
#pragma once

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

// Test hook: while set, an alert cannot have the buffer for what lies
// under it, so it is not shown and answers -1.
extern int alert_refuse_memory;
