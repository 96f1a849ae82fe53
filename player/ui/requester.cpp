// The file requester: drives, directories, the sorted name list and the
// path rules, and (below) the requester's dialog.
#include "player/ui/requester.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/jfile.h"
#include "player/core/input.h"
#include "player/core/screen.h"
#include "player/ui/cursor.h"
#include "player/ui/gadget.h"
#include "player/ui/styles.h"
#include "platform/dosfs.h"

// Lets the user choose a file in a dialog and gives back its path, or null when the dialog ends
// without a choice. The shared state is `req`: the gadgets' actions change its texts, and
// file_requester builds the path from them at the end. A new directory goes through change_dir,
// read_directory and redraw_list, in that order, since the searches run in the current directory
// and the list gadget must get the new chain. scan_drives has to run before a path with a drive
// letter can be entered, and record_home_dir supplies the directory to fall back on.
REQUESTER_STATE req;

namespace {

bool is_drive_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// `cap` leaves out the terminator, so the buffer needs cap + 1 bytes. Longer text is cut, and
// memmove allows the text to lie in the buffer itself.
void set_text(char* buffer, int cap, const char* text) {
  size_t n = std::min(std::strlen(text), size_t(cap));
  std::memmove(buffer, text, n);
  buffer[n] = 0;
}

// DOS function 0Eh counts drives from 0, so 2 is C:, the same numbering as cur_drive and
// drive_list.
void select_drive(int drive) {
  sysregs r{};
  r.ax = 0x0E00;
  r.dx = uint16_t(drive);
  sysint(0x21, &r, &r);
}

int dos_current_drive() {
  sysregs r{};
  r.ax = 0x1900;
  sysint(0x21, &r, &r);
  return r.ax & 0xFF;
}

bool in_drive_list(int drive) {
  for (int i = 0; i < req.drive_count; i++)
    if (req.drive_list[i] == drive) return true;
  return false;
}

// Drives beyond REQ_MAX_DRIVES are dropped without notice.
void add_drive(int drive) {
  if (req.drive_count < REQ_MAX_DRIVES) req.drive_list[req.drive_count++] = drive;
}

// One entry for the list; null (and the entry skipped) when memory is short.
NAME_NODE* new_node(const char* prefix, const char* name) {
  // A limit on entries: at 2, two more are made and then each call gives null. A negative value,
  // as requester_reset sets, means no limit.
  if (req.refuse_entries_after == 0) return nullptr;
  if (req.refuse_entries_after > 0) req.refuse_entries_after--;
  size_t a = std::strlen(prefix), b = std::strlen(name);
  NAME_NODE* n = static_cast<NAME_NODE*>(std::malloc(sizeof(NAME_NODE)));
  char* s = static_cast<char*>(std::malloc(a + b + 1));
  // Either allocation may have failed alone; free accepts null, so both can be handed back
  // unchecked.
  if (!n || !s) {
    std::free(n);
    std::free(s);
    return nullptr;
  }
  std::memcpy(s, prefix, a);
  std::memcpy(s + a, name, b + 1);
  n->name = s;
  n->next = nullptr;
  return n;
}

// Adds the entries of one search to the head of the list: directories
// (want_dir) or files.
void add_found(const char* pattern, int attrib, bool want_dir) {
  DOS_FIND f;
  for (bool ok = dosfs_find_first(pattern, attrib, &f); ok; ok = dosfs_find_next(&f)) {
    bool dir = (f.attrib & 0x10) != 0;
    // A DOS search for directories also returns plain files, so the attribute found decides, not
    // the one asked for.
    if (dir != want_dir) continue;
    if (!std::strcmp(f.name, ".") || !std::strcmp(f.name, "..")) continue;
    if (!dos_nameable(f.name)) continue;
    // The leading backslash marks a directory, and list_action goes by it. dos_nameable has
    // refused names containing a backslash, so a file cannot pass for a directory.
    NAME_NODE* n = new_node(want_dir ? "\\" : "", f.name);
    if (!n) continue;
    n->next = req.name_list;
    req.name_list = n;
  }
  dosfs_find_close(&f);
}

}  // namespace

void requester_reset() {
  // The nodes must go before the memset, which would wipe the only pointer to the chain.
  free_name_list();
  std::memset(&req, 0, sizeof req);
  std::strcpy(req.file_prev, "zippy");
  std::strcpy(req.dir_prev, "c:");
  std::strcpy(req.wild_prev, "*.*");
  // Drive 2 is C:, in agreement with dir_prev. The drive list is empty after the reset until
  // scan_drives fills it.
  req.cur_drive = 2;
  req.refuse_entries_after = -1;
  req.file_field = TEXT_FIELD{2, 2, 15, REQ_FILE_CAPACITY, 0, req.file_text, req.file_prev, 0, 0};
  req.dir_field = TEXT_FIELD{2, 2, 16, REQ_DIR_CAPACITY, 0, req.dir_text, req.dir_prev, 0, 0};
  req.wild_field = TEXT_FIELD{2, 2, 11, REQ_WILD_CAPACITY, 0, req.wild_text, req.wild_prev, 0, 0};
}

// Runs the reset at start-up, so the text fields point at their buffers without a call from
// outside. It stands after `req` because objects in one source file are initialised in order.
static struct REQUESTER_INIT {
  REQUESTER_INIT() { requester_reset(); }
} requester_init;

void scan_drives() {
  req.drive_count = 0;
  sysregs r{};
  sysint(0x11, &r, &r);
  // In the BIOS equipment word bit 0 says that there are floppy drives, and bits 6 and 7 hold
  // their number less one: a value of 1 there adds drives 0 and 1, A: and B:.
  if (r.ax & 1) {
    for (int d = 0; d <= ((r.ax >> 6) & 3); d++) add_drive(d);
  }
  // Function 1Ch counts drives from 1, with 0 meaning the current one, so 3 to 26 are C: to Z: and
  // n - 1 goes into the list. An AL of FFh means that there is no such drive.
  for (int n = 3; n <= 26; n++) {
    sysregs q{};
    q.ax = 0x1C00;
    q.dx = uint16_t(n);
    sysint(0x21, &q, &q);
    if ((q.ax & 0xFF) != 0xFF) add_drive(n - 1);
  }
}

// Returns 1 when the path was entered or is empty, 0 when not. For "D:\ART" drive 3 is selected
// first, then "\ART" is entered on it; "D:" alone just changes the drive.
int change_dir(const char* path) {
  if (!path[0]) return 1;
  int drive = -1;
  if (is_drive_letter(path[0]) && path[1] == ':') {
    drive = upper_case(path[0]) - 'A';
    if (!in_drive_list(drive)) return 0;
    select_drive(drive);
    path += 2;
  }
  if (path[0] && !dosfs_set_dir(path)) {
    // cur_drive still holds the old drive, as it is updated only after success, so this takes back
    // the selection made above.
    select_drive(req.cur_drive);
    return 0;
  }
  if (drive >= 0) req.cur_drive = int16_t(drive);
  return 1;
}

bool record_home_dir() {
  std::string dir = dosfs_get_dir();
  int n = std::snprintf(req.home_dir, sizeof req.home_dir, "%c:\\%s", 'A' + dosfs_get_drive(), dir.c_str());
  // A directory too long to keep is not half kept: it is not kept.
  if (n < 0 || size_t(n) >= sizeof req.home_dir) {
    req.home_dir[0] = 0;
    return false;
  }
  return true;
}

// Fills dir_text from what DOS reports. If the directory cannot be read or is too long, the home
// directory is entered and tried once; after a second failure dir_text stays as it was and the
// result is 0.
int refresh_current_dir() {
  for (int attempt = 0; attempt < 2; attempt++) {
    req.cur_drive = int16_t(dos_current_drive());
    std::string dir;
    // The 3 stands for the drive letter, colon and backslash put before the directory.
    if (dosfs_read_dir(&dir) && dir.size() + 3 <= size_t(REQ_DIR_CAPACITY)) {
      std::snprintf(req.dir_text, sizeof req.dir_text, "%c:\\%s", 'A' + req.cur_drive, dir.c_str());
      return 1;
    }
    if (attempt == 0) change_dir(req.home_dir);
  }
  return 0;
}

bool dos_nameable(const char* name) {
  // The bytes are compared as unsigned, so characters from 0x80 up are accepted and not taken for
  // control characters.
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; c++)
    if (*c == '\\' || *c < 0x20 || *c == 0x7F) return false;
  return name[0] != 0;
}

// req.list.names may still point into the freed chain afterwards. Callers must set the list up
// again, or clear it, before it is drawn or picked from.
void free_name_list() {
  NAME_NODE* n = req.name_list;
  while (n) {
    NAME_NODE* next = n->next;
    std::free(n->name);
    std::free(n);
    n = next;
  }
  req.name_list = nullptr;
}

int compare_shown_names(const char* a, const char* b) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
  // When one name ends first, its zero byte differs from the other's character and the loop
  // returns, so neither pointer runs past its end.
  for (; *p || *q; p++, q++) {
    const int d = upper_case(*p) - upper_case(*q);
    if (d) return d;
  }
  // Names that differ only in case look the same in the list; the plain comparison still gives
  // them a fixed order.
  return std::strcmp(a, b);
}

NAME_NODE* sort_names(NAME_NODE* names) {
  int n = chain_length(names);
  if (n < 2) return names;
  NAME_NODE** a = static_cast<NAME_NODE**>(std::malloc(sizeof(NAME_NODE*) * size_t(n)));
  // Without memory for the array the chain comes back unsorted but complete.
  if (!a) return names;
  int i = 0;
  for (NAME_NODE* e = names; e; e = e->next) a[i++] = e;
  // Shell sort into descending order of the names as shown: for each gap,
  // passes until one makes no swap.
  for (int gap = n / 2; gap > 0; gap /= 2) {
    bool swapped = true;
    while (swapped) {
      swapped = false;
      for (i = 0; i + gap < n; i++) {
        // Strictly less: swapping equal names as well would keep `swapped` true for ever.
        if (compare_shown_names(a[i]->name, a[i + gap]->name) < 0) {
          std::swap(a[i], a[i + gap]);
          swapped = true;
        }
      }
    }
  }
  // Each in turn to the head: ascending order.
  NAME_NODE* head = nullptr;
  // With the array holding C, B, A, the head becomes C, then B, then A, which leaves A, B, C. The
  // old links are overwritten here, which is why the nodes were gathered in the array first.
  for (i = 0; i < n; i++) {
    a[i]->next = head;
    head = a[i];
  }
  std::free(a);
  return head;
}

void read_directory() {
  free_name_list();
  // Directories are searched with "*.*" whatever the wildcard is, so the user can still move about
  // while files are filtered.
  add_found("*.*", 0x10, true);
  add_found(req.wild_text, 0, false);
  // Directories end up after names that begin with a letter or digit, since the backslash in front
  // of them lies above 'Z' in ASCII.
  req.name_list = sort_names(req.name_list);
}

// "C:\ART\CATS" becomes "C:\ART", and that becomes "C:\". The drive and the root's backslash are
// skipped before the search, so they survive and a root stays as it is.
void parent_dir(char* dir) {
  char* rest = dir;
  if (is_drive_letter(rest[0]) && rest[1] == ':') rest += 2;
  if (rest[0] == '\\') rest++;
  char* last = std::strrchr(rest, '\\');
  if (last) *last = 0;
  else rest[0] = 0;
}

// Works in place and needs room for four bytes: "C:\ART" becomes "C:\", and a path without a drive
// becomes "\".
void root_dir(char* dir) {
  if (dir[0] && dir[1] == ':') {
    dir[2] = '\\';
    dir[3] = 0;
  } else {
    std::strcpy(dir, "\\");
  }
}

bool enter_dir(char* dir, int cap, const char* entry) {
  size_t n = std::strlen(dir);
  // List entries bring their own backslash. "C:\ART" and "\CATS" simply join, but after "C:\" the
  // entry's backslash is skipped to avoid a double one.
  if (n > 0 && dir[n - 1] == '\\' && entry[0] == '\\') entry++;
  size_t m = std::strlen(entry);
  // Refused before anything is written, so `dir` is unchanged on failure; `cap` leaves out the
  // terminator.
  if (n + m > size_t(cap)) return false;
  std::memcpy(dir + n, entry, m + 1);
  return true;
}

void trim_dir(char* dir) {
  size_t n = std::strlen(dir);
  if (n == 0 || dir[n - 1] != '\\') return;
  // In "\" and "C:\" the backslash is the root itself and has to stay.
  if (n == 1 || (n == 3 && dir[1] == ':')) return;
  dir[n - 1] = 0;
}

// With the suffix ".GIF", "*.GIF" turns into "*.*", and any pattern not ending in ".GIF" turns
// into "*.GIF".
void toggle_wildcard(char* wild, int cap, const char* suffix) {
  if (ends_with_nocase(wild, suffix)) {
    set_text(wild, cap, "*.*");
  } else {
    std::string w = std::string("*") + suffix;
    set_text(wild, cap, w.c_str());
  }
}

// Joins directory and name: "C:\ART", "CAT" and ".GIF" give "C:\ART\CAT.GIF". The suffix is added
// in `name` itself, so that buffer must have the file field's capacity, and its owner sees the
// change.
void build_result_path(char* out, int size, const char* dir, char* name, const char* suffix) {
  // A name typed with its drive or from the root is a whole path already.
  const bool whole = (is_drive_letter(name[0]) && name[1] == ':') || name[0] == '\\' || name[0] == '/';
  std::string path = whole ? "" : dir;
  if (!path.empty() && path.back() != ':' && path.back() != '\\') path += '\\';
  // An animation's name keeps its own suffix when it is the other kind's.
  const bool other_animation = ends_with_nocase(suffix, ".FLI") && ends_with_nocase(name, ".FLC");
  // A suffix that starts with ".*" accepts names as they are, so nothing is added.
  if (std::strncmp(suffix, ".*", 2) != 0 && !ends_with_nocase(name, suffix) && !other_animation) {
    size_t n = std::strlen(name);
    while (n > 0 && name[n - 1] == ' ') name[--n] = 0;
    // A final dot gives way to the suffix's own: "CAT." becomes "CAT.GIF", not "CAT..GIF".
    if (n > 0 && name[n - 1] == '.') name[--n] = 0;
    if (std::strlen(suffix) < size_t(REQ_FILE_CAPACITY) - n) std::strcpy(name + n, suffix);
  }
  path += name;
  set_text(out, size - 1, path.c_str());
}

// ---- The dialog ----

namespace {

// Labels the interface upper-cases in place live in writable arrays.
char cancel_text[] = "Cancel";
char ok_text[] = "OK";
char parent_text[] = "..";
char root_text[] = "\\";
char wildcard_text[] = "Wildcard:";
char dir_label_text[] = "Dir:";
char file_label_text[] = "File:";
// Writable because set_up_drive_buttons replaces the letter with that of the drive a button stands
// for.
char drive_text[14][3] = {"N:", "M:", "L:", "K:", "J:", "I:", "H:", "G:",
                          "F:", "E:", "D:", "C:", "B:", "A:"};
char title_text[128];

void cancel_action(GADGET*) { end_dialog(); }

// req_ok is how an action tells file_requester that the choice counts. Cancel ends the dialog
// without setting it, so it keeps the 0 it had at the start.
void ok_action(GADGET*) {
  req.req_ok = 1;
  end_dialog();
}

// Needed after each read_directory while the dialog is up: the old nodes are gone, and the count,
// knob and top must be fitted to the new chain.
void redraw_list() {
  scroll_list_init(&req.list, req.name_list, &requester_bar, &requester_list, list_lines(&requester_list),
                   scroll_list_redraw);
  scroll_list_redraw(&requester_bar, &requester_list);
}

void forget_last_pick() { req.have_last_pick = 0; }

// The current directory as dir_text names it, read again and shown; 0 when
// it cannot be entered (nothing changes then).
int reload() {
  // First of all, so that a refusal leaves the list and its nodes untouched.
  if (!change_dir(req.dir_text)) return 0;
  read_directory();
  forget_last_pick();
  field_reset(&req.dir_field);
  draw_gadget(&requester_dir);
  redraw_list();
  return 1;
}

// dir_text as it was, shown, when a new one cannot be entered.
void keep_dir(const char* old) {
  set_text(req.dir_text, REQ_DIR_CAPACITY, old);
  field_reset(&req.dir_field);
  draw_gadget(&requester_dir);
}

void drive_action(GADGET* g) {
  draw_pressed(g);
  radio_select(g);
  select_drive(g->value);
  // DOS keeps a current directory for each drive. This reads the new drive's directory into
  // dir_text, or the home directory if that fails, and reload then enters and lists it.
  refresh_current_dir();
  reload();
  draw_gadget(g);
}

void root_action(GADGET* g) {
  draw_pressed(g);
  // root_dir overwrites dir_text, so the old text is copied first for keep_dir.
  std::string old = req.dir_text;
  root_dir(req.dir_text);
  if (!reload()) keep_dir(old.c_str());
  draw_gadget(g);
}

void parent_action(GADGET* g) {
  draw_pressed(g);
  std::string old = req.dir_text;
  parent_dir(req.dir_text);
  draw_gadget(g);
  if (!reload()) keep_dir(old.c_str());
}

void list_action(GADGET* g) {
  NAME_NODE* e = pick_entry(g);
  if (!e) return;
  if (e->name[0] == '\\') {
    std::string old = req.dir_text;
    // The directory being left becomes the field's previous text, which a click on the "Dir:"
    // label can bring back.
    std::memcpy(req.dir_prev, req.dir_text, sizeof req.dir_prev);
    if (!enter_dir(req.dir_text, REQ_DIR_CAPACITY, e->name)) return;
    field_reset(&req.dir_field);
    if (!reload()) keep_dir(old.c_str());
    return;
  }
  std::string name = e->name;  // the list may be read again below
  field_set(&req.file_field, name.c_str());
  draw_gadget(&requester_file);
  const uint32_t now = clock_ticks();
  // Picking the same name again within 30 ticks accepts it like OK. The unsigned difference stays
  // right when the clock wraps, and have_last_pick stops a pick from before a new reading of the
  // directory from counting.
  if (req.have_last_pick && name == req.last_pick && now - req.last_pick_time < 30) {
    req.req_ok = 1;
    end_dialog();
    return;
  }
  set_text(req.last_pick, int(sizeof req.last_pick) - 1, name.c_str());
  req.last_pick_time = now;
  req.have_last_pick = 1;
}

void wheel_over_list();

// Edits a field; PgUp and PgDn typed meanwhile, and the wheel turned over
// the list, scroll the list, and the editing goes on where it was, its
// undo text still the one from before.
void edit_with_paging(GADGET* g) {
  // On return ended_by holds the reason the editing really ended, which the callers test for Tab
  // and Enter.
  for (;;) {
    edit_field(g);
    if (field_state.ended_by == FIELD_PAGE)
      dispatch_key(&requester_window);
    else if (field_state.ended_by == FIELD_WHEEL)
      wheel_over_list();
    else
      return;
    field_state.keep_prev = 1;
  }
}

// Tab out of a field opens the next one at the next Tab.
void after_edit(int field) {
  // The number indexes the array in window_action, so the FOCUS_ constants must keep its order.
  // From the last field it goes round to the first.
  if (field_state.ended_by == FIELD_TAB) req.focus_field = (field + 1) % 3;
}

void file_field_action(GADGET* g) {
  edit_with_paging(g);
  after_edit(FOCUS_FILE);
  if (field_state.ended_by == FIELD_ENTER) {
    req.req_ok = 1;
    end_dialog();
  }
}

void dir_field_action(GADGET* g) {
  edit_with_paging(g);
  after_edit(FOCUS_DIR);
  trim_dir(req.dir_text);
  if (!reload()) {
    field_swap(&req.dir_field);
    draw_gadget(g);
  }
}

void wild_field_action(GADGET* g) {
  edit_with_paging(g);
  after_edit(FOCUS_WILD);
  // The directory itself has not changed, so the files are read again without change_dir.
  read_directory();
  forget_last_pick();
  redraw_list();
}

void wildcard_label_action(GADGET*) {
  toggle_wildcard(req.wild_text, REQ_WILD_CAPACITY, req.req_suffix ? req.req_suffix : "");
  field_reset(&req.wild_field);
  draw_gadget(&requester_wild);
  read_directory();
  forget_last_pick();
  redraw_list();
}

void file_label_action(GADGET* g) { field_undo(g, &requester_file); }

void dir_label_action(GADGET* g) {
  field_undo(g, &requester_dir);
  // The directory the undo brought back must be entered too; if it cannot be, the undo is itself
  // undone.
  if (!reload()) field_undo(g, &requester_dir);
}

// Starts editing the field that after_edit chose. The window carries key 9, Tab, so this is how
// Tab moves on while no field is being edited.
void window_action(GADGET*) {
  GADGET* fields[3] = {&requester_file, &requester_dir, &requester_wild};
  GADGET* f = fields[req.focus_field % 3];
  f->action(f);
}

}  // namespace

// The gadgets in the order clicks and keys try them, first to last: each
// one's `next` is the one before it, so the dialog (which tries later
// siblings first) meets Cancel first and the title bar last.
GADGET requester_cancel = {nullptr, nullptr, 269, 181, 42, 14, cancel_text, draw_big_button,
                           cancel_action, nullptr, 0, ' ', nullptr, 0};
GADGET requester_ok = {&requester_cancel, nullptr, 230, 181, 30, 14, ok_text, draw_big_button,
                       ok_action, nullptr, 0, 13, nullptr, 0};
// Button i starts as drive 13 - i: DRIVE(13) is drive 0 with key 'a', DRIVE(0) drive 13 with key
// 'n'. set_up_drive_buttons replaces value, key and letter before the dialog runs.
#define DRIVE(i, prev, x, y)                                                                       \
  {prev, nullptr, x, y, 16, 12, drive_text[i], draw_small_button, drive_action, &req.cur_drive,    \
   int16_t(13 - i), uint16_t('a' + 13 - i), nullptr, 0}
// The array runs backwards over the screen: element 13 has the first place, right of the root and
// parent buttons, and element 0 the last, at the bottom right.
GADGET requester_drives[14] = {
    DRIVE(0, &requester_ok, 165, 178),           DRIVE(1, &requester_drives[0], 145, 178),
    DRIVE(2, &requester_drives[1], 125, 178),    DRIVE(3, &requester_drives[2], 105, 178),
    DRIVE(4, &requester_drives[3], 165, 162),    DRIVE(5, &requester_drives[4], 145, 162),
    DRIVE(6, &requester_drives[5], 125, 162),    DRIVE(7, &requester_drives[6], 105, 162),
    DRIVE(8, &requester_drives[7], 165, 146),    DRIVE(9, &requester_drives[8], 145, 146),
    DRIVE(10, &requester_drives[9], 125, 146),   DRIVE(11, &requester_drives[10], 105, 146),
    DRIVE(12, &requester_drives[11], 165, 130),  DRIVE(13, &requester_drives[12], 145, 130),
};
#undef DRIVE
static GADGET requester_parent = {&requester_drives[13], nullptr, 125, 130, 16, 12, parent_text,
                                  draw_small_button, parent_action, nullptr, 0, '.', nullptr, 0};
static GADGET requester_root = {&requester_parent, nullptr, 105, 130, 16, 12, root_text, draw_small_button,
                                root_action, nullptr, 0, '\\', nullptr, 0};
GADGET requester_wild = {&requester_root, nullptr, 243, 160, 70, 12, &req.wild_field, draw_field,
                         wild_field_action, nullptr, 0, 23, nullptr, 0};
static GADGET requester_wild_label = {&requester_wild, nullptr, 185, 160, 58, 12, wildcard_text, draw_label,
                                      wildcard_label_action, nullptr, 0, 0, nullptr, 0};
GADGET requester_dir = {&requester_wild_label, nullptr, 213, 144, 100, 12, &req.dir_field, draw_field,
                        dir_field_action, nullptr, 0, 4, nullptr, 0};
static GADGET requester_dir_label = {&requester_dir, nullptr, 185, 144, 28, 12, dir_label_text, draw_label,
                                     dir_label_action, nullptr, 0, 0, nullptr, 0};
GADGET requester_file = {&requester_dir_label, nullptr, 219, 128, 94, 12, &req.file_field, draw_field,
                         file_field_action, nullptr, 0, 6, nullptr, 0};
static GADGET requester_file_label = {&requester_file, nullptr, 185, 128, 34, 12, file_label_text, draw_label,
                                      file_label_action, nullptr, 0, 0, nullptr, 0};
GADGET requester_list = {&requester_file_label, nullptr, 20, 115, 74, 82, &req.list, draw_list, list_action,
                         nullptr, 0, 0, nullptr, 0};
static GADGET requester_down = {&requester_list, nullptr, 3, 185, 14, 12, const_cast<ICON*>(&list_down_arrow),
                                draw_image_button, list_line_down_action, nullptr, 0, 0x5000, nullptr, 0};
static GADGET requester_page_down = {&requester_down, nullptr, 0, 0, 0, 0, &req.list, nullptr,
                                     list_page_down_action, nullptr, 0, 0x5100, nullptr, 0};
GADGET requester_bar = {&requester_page_down, nullptr, 3, 129, 14, 54, &req.list, draw_scroll_bar,
                        scroll_bar_action, nullptr, 0, 0x4900, nullptr, 0};
static GADGET requester_up = {&requester_bar, nullptr, 3, 115, 14, 12, const_cast<ICON*>(&list_up_arrow),
                              draw_image_button, list_line_up_action, nullptr, 0, 0x4800, nullptr, 0};
GADGET requester_title = {&requester_up, nullptr, 0, 103, 319, 9, title_text, draw_title_bar, nullptr,
                          nullptr, 0, 0, nullptr, 0};
GADGET requester_window = {nullptr, &requester_title, 0, 103, 319, 96, nullptr, draw_window, window_action,
                           nullptr, 0, 9, nullptr, 0};

// When set, it is called before each wait in requester_wait, so again after a turn of the wheel.
void (*requester_wait_hook)() = nullptr;

namespace {

// The wheel scrolls the list while the pointer is over the list, its
// scroll bar or the bar's arrows; elsewhere its turns are let go.
void wheel_over_list() {
  if (in_gadget(&requester_list) || in_gadget(&requester_bar) || in_gadget(&requester_up) ||
      in_gadget(&requester_down))
    list_wheel_action(&req.list, mouse_wheel);
}

// Waits for the click or key the dialog acts on; turns of the wheel are
// taken on the way.
void requester_wait() {
  for (;;) {
    if (requester_wait_hook) requester_wait_hook();
    wait_click_key_or_wheel();
    // Whatever else ended the wait goes on to wheel_over_list, where zero notches change nothing.
    if (key_hit || new_press(1) || new_press(2)) return;
    wheel_over_list();
  }
}

// The drive buttons show the drives there are, packed from the first place;
// the others are neither drawn nor worked.
void set_up_drive_buttons() {
  for (int i = 0; i < 14; i++) {
    GADGET* g = &requester_drives[13 - i];  // "A:" is the last of the array
    if (i < req.drive_count) {
      const int drive = req.drive_list[i];
      g->value = int16_t(drive);
      g->key = uint16_t('a' + drive);
      drive_text[13 - i][0] = char('A' + drive);
      // An earlier call with fewer drives may have cleared these two, so they are set again. With
      // drives A: and C:, i = 1 gives element 12 the value 2, the key 'c' and the label "C:".
      g->action = drive_action;
      g->draw = draw_small_button;
    } else {
      g->key = 0;
      g->action = nullptr;
      g->rclick = nullptr;
      g->draw = nullptr;
    }
  }
}

}  // namespace

// The result points into `req` and lasts until the next call that is accepted. `suffix` is kept as
// a pointer, not copied, so it must stay valid while the dialog runs.
const char* file_requester(const char* question, const char* suffix) {
  set_up_drive_buttons();
  refresh_current_dir();
  set_text(title_text, int(sizeof title_text) - 1, question ? question : "");
  req.req_suffix = suffix ? suffix : "";
  std::string wild = std::string("*") + req.req_suffix;
  // The wildcard has to be in place before read_directory, which searches for files with it.
  set_text(req.wild_text, REQ_WILD_CAPACITY, wild.c_str());
  field_reset(&req.file_field);
  field_reset(&req.dir_field);
  field_reset(&req.wild_field);
  read_directory();
  forget_last_pick();
  scroll_list_init(&req.list, req.name_list, &requester_bar, &requester_list, list_lines(&requester_list),
                   scroll_list_redraw);
  req.req_ok = 0;
  run_dialog(&requester_window, requester_wait, &requester_file);
  const char* result = nullptr;
  if (req.req_ok) {
    build_result_path(req.result, int(sizeof req.result), req.dir_text, req.file_text, req.req_suffix);
    // build_result_path may have added the suffix to file_text, so the field is reset to match.
    field_reset(&req.file_field);
    result = req.result;
  }
  free_name_list();
  // The nodes have just been freed, so the list must not keep pointing at them. list_state is
  // cleared only if it refers to this list; another list's state is left alone.
  req.list.names = nullptr;
  req.list.count = 0;
  if (list_state.scrolling == &req.list) list_reset();
  return result;
}
