// The file requester: the current directory's subdirectories and matching
// files in a scrolling list, buttons for the root, the parent and the
// drives, three fields (file name, directory, wildcard), OK and Cancel.
#pragma once

#include <cstdint>

#include "player/ui/field.h"
#include "player/ui/list.h"

// The directory text holds any directory the host can name ("C:\" and up
// to 4096 more characters); the file name any name a host directory holds
// (255 bytes); the wildcard 11 characters.
enum {
  REQ_DIR_CAPACITY = 4100,
  REQ_FILE_CAPACITY = 255,
  REQ_WILD_CAPACITY = 11,
  // A directory, a backslash and a file name.
  REQ_PATH_SIZE = REQ_DIR_CAPACITY + 1 + REQ_FILE_CAPACITY + 1,
  REQ_MAX_DRIVES = 26,
  // As deep a directory as the directory text holds.
  REQ_HOME_SIZE = REQ_DIR_CAPACITY + 1,
};

enum { FOCUS_FILE, FOCUS_DIR, FOCUS_WILD };

struct REQUESTER_STATE {
  char dir_text[REQ_DIR_CAPACITY + 1];
  char dir_prev[REQ_DIR_CAPACITY + 1];
  char file_text[REQ_FILE_CAPACITY + 1];
  char file_prev[REQ_FILE_CAPACITY + 1];
  char wild_text[REQ_WILD_CAPACITY + 1];
  char wild_prev[REQ_WILD_CAPACITY + 1];
  int16_t cur_drive;  // 0 = A:; the drive buttons' radio variable
  int drive_list[REQ_MAX_DRIVES];
  int drive_count;
  // The drive and directory current when the player started ("C:\HOME\ME"),
  // where the requester goes when the current one cannot be read; empty
  // when it was too long to keep.
  char home_dir[REQ_HOME_SIZE];
  NAME_NODE* name_list;
  const char* req_suffix;
  int req_ok;       // ended by OK, Enter in the file name or a double click
  int focus_field;  // the field Tab opens
  // The last pick in the list, for double clicks: its name and tick.
  char last_pick[256];
  uint32_t last_pick_time;
  int have_last_pick;
  char result[REQ_PATH_SIZE];
  TEXT_FIELD file_field, dir_field, wild_field;
  SCROLL_LIST list;
  // Test hook: when >= 0, that many more list entries can be stored, then
  // the heap is as good as empty.
  long refuse_entries_after;
};
extern REQUESTER_STATE req;
// Start-up values: the fields' previous texts "zippy", "c:" and "*.*".
void requester_reset();

// ---- Drives and directories ----
void scan_drives();
// Records the current drive and directory as home_dir; false (home_dir
// empty) when it does not fit.
bool record_home_dir();
int change_dir(const char* path);
int refresh_current_dir();
// Reads the current directory into name_list (subdirectories as "\NAME",
// then the files matching wild_text) and sorts it.
void read_directory();
void free_name_list();
// Orders names as the list shows them, in capitals: byte order of the
// capitalised names, and where two differ only in letter case, byte order
// of the names as the disk has them. Directories ("\NAME") come after the
// files whose names start with letters or digits, before "^" and "_".
int compare_shown_names(const char* a, const char* b);
// Sorts the chain by compare_shown_names.
NAME_NODE* sort_names(NAME_NODE* names);
// True for a name the DOS view can give back: no backslash, no control
// character.
bool dos_nameable(const char* name);

// ---- The path rules, on the texts they change ----
// "..": C:\A\B -> C:\A, C:\A -> C:\, C:\ stays.
void parent_dir(char* dir);
// "\": C:\ from C:\ANY, \ when there is no drive.
void root_dir(char* dir);
// A picked "\NAME" appended to dir (of capacity cap); false, dir
// unchanged, when it would not fit.
bool enter_dir(char* dir, int cap, const char* entry);
// A typed directory loses a trailing backslash unless it is "\" or "X:\".
void trim_dir(char* dir);
// The wildcard label: "*.*" when wild ends with the suffix, else "*" and
// the suffix.
void toggle_wildcard(char* wild, int cap, const char* suffix);
// The chosen file's path from dir and name, the suffix appended to name
// itself unless it is there already, the suffix begins with ".*" or the
// name (of REQ_FILE_CAPACITY at most) has no room for it. A name that
// starts with a drive ("C:") or a root ("\" or "/") is the whole path.
void build_result_path(char* out, int size, const char* dir, char* name, const char* suffix);

// ---- The requester ----
// Its gadgets, for tests that look at what it draws.
extern GADGET requester_window, requester_title, requester_list, requester_bar;
extern GADGET requester_file, requester_dir, requester_wild, requester_ok, requester_cancel;
extern GADGET requester_drives[14];  // "N:" first, "A:" last
// Test hook: called each time the requester waits for a click or a key.
extern void (*requester_wait_hook)();
// The full path of the chosen file, valid until the next call, or null.
const char* file_requester(const char* question, const char* suffix);
