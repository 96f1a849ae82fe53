// The file requester: drives, directories, the sorted name list and the
// path rules, and (below) the requester's dialog.
#include "player/ui/requester.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/jfile.h"
#include "platform/dosfs.h"
#include "player/core/player.h"

REQUESTER_STATE req;

namespace {

int upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool is_drive_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void set_text(char* buffer, int cap, const char* text) {
  size_t n = std::min(std::strlen(text), size_t(cap));
  std::memmove(buffer, text, n);
  buffer[n] = 0;
}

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

void add_drive(int drive) {
  if (req.drive_count < REQ_MAX_DRIVES) req.drive_list[req.drive_count++] = drive;
}

// One entry for the list; null (and the entry skipped) when memory is short.
NAME_NODE* new_node(const char* prefix, const char* name) {
  if (req.refuse_entries_after == 0) return nullptr;
  if (req.refuse_entries_after > 0) req.refuse_entries_after--;
  size_t a = std::strlen(prefix), b = std::strlen(name);
  NAME_NODE* n = static_cast<NAME_NODE*>(std::malloc(sizeof(NAME_NODE)));
  char* s = static_cast<char*>(std::malloc(a + b + 1));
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
    if (dir != want_dir) continue;
    if (!std::strcmp(f.name, ".") || !std::strcmp(f.name, "..")) continue;
    if (!dos_nameable(f.name)) continue;
    NAME_NODE* n = new_node(want_dir ? "\\" : "", f.name);
    if (!n) continue;
    n->next = req.name_list;
    req.name_list = n;
  }
  dosfs_find_close(&f);
}

}  // namespace

void requester_reset() {
  free_name_list();
  std::memset(&req, 0, sizeof req);
  std::strcpy(req.file_prev, "zippy");
  std::strcpy(req.dir_prev, "c:");
  std::strcpy(req.wild_prev, "*.*");
  req.cur_drive = 2;
  req.refuse_entries_after = -1;
  req.file_field = TEXT_FIELD{2, 2, 15, REQ_FILE_CAPACITY, 0, req.file_text, req.file_prev, 0, 0};
  req.dir_field = TEXT_FIELD{2, 2, 16, REQ_DIR_CAPACITY, 0, req.dir_text, req.dir_prev, 0, 0};
  req.wild_field = TEXT_FIELD{2, 2, 11, REQ_WILD_CAPACITY, 0, req.wild_text, req.wild_prev, 0, 0};
}

static struct REQUESTER_INIT {
  REQUESTER_INIT() { requester_reset(); }
} requester_init;

void scan_drives() {
  req.drive_count = 0;
  sysregs r{};
  sysint(0x11, &r, &r);
  if (r.ax & 1) {
    for (int d = 0; d <= ((r.ax >> 6) & 3); d++) add_drive(d);
  }
  for (int n = 3; n <= 26; n++) {
    sysregs q{};
    q.ax = 0x1C00;
    q.dx = uint16_t(n);
    sysint(0x21, &q, &q);
    if ((q.ax & 0xFF) != 0xFF) add_drive(n - 1);
  }
}

int change_dir(const char* path) {
  if (!path[0]) return 1;
  int drive = -1;
  if (is_drive_letter(path[0]) && path[1] == ':') {
    drive = upper(path[0]) - 'A';
    if (!in_drive_list(drive)) return 0;
    select_drive(drive);
    path += 2;
  }
  if (path[0] && !dosfs_set_dir(path)) {
    select_drive(req.cur_drive);
    return 0;
  }
  if (drive >= 0) req.cur_drive = int16_t(drive);
  return 1;
}

int refresh_current_dir() {
  for (int attempt = 0; attempt < 2; attempt++) {
    req.cur_drive = int16_t(dos_current_drive());
    std::string dir;
    if (dosfs_read_dir(&dir) && dir.size() + 3 <= size_t(REQ_DIR_CAPACITY)) {
      std::snprintf(req.dir_text, sizeof req.dir_text, "%c:\\%s", 'A' + req.cur_drive, dir.c_str());
      return 1;
    }
    if (attempt == 0) change_dir(startup_dir);
  }
  return 0;
}

bool dos_nameable(const char* name) {
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; c++)
    if (*c == '\\' || *c < 0x20 || *c == 0x7F) return false;
  return name[0] != 0;
}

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

NAME_NODE* sort_names(NAME_NODE* names) {
  int n = chain_length(names);
  if (n < 2) return names;
  NAME_NODE** a = static_cast<NAME_NODE**>(std::malloc(sizeof(NAME_NODE*) * size_t(n)));
  if (!a) return names;
  int i = 0;
  for (NAME_NODE* e = names; e; e = e->next) a[i++] = e;
  // Shell sort into descending byte order: for each gap, passes until one
  // makes no swap.
  for (int gap = n / 2; gap > 0; gap /= 2) {
    bool swapped = true;
    while (swapped) {
      swapped = false;
      for (i = 0; i + gap < n; i++) {
        if (std::strcmp(a[i]->name, a[i + gap]->name) < 0) {
          std::swap(a[i], a[i + gap]);
          swapped = true;
        }
      }
    }
  }
  // Each in turn to the head: ascending order.
  NAME_NODE* head = nullptr;
  for (i = 0; i < n; i++) {
    a[i]->next = head;
    head = a[i];
  }
  std::free(a);
  return head;
}

void read_directory() {
  free_name_list();
  add_found("*.*", 0x10, true);
  add_found(req.wild_text, 0, false);
  req.name_list = sort_names(req.name_list);
}

void parent_dir(char* dir) {
  char* rest = dir;
  if (is_drive_letter(rest[0]) && rest[1] == ':') rest += 2;
  if (rest[0] == '\\') rest++;
  char* last = std::strrchr(rest, '\\');
  if (last) *last = 0;
  else rest[0] = 0;
}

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
  if (n > 0 && dir[n - 1] == '\\' && entry[0] == '\\') entry++;
  size_t m = std::strlen(entry);
  if (n + m > size_t(cap)) return false;
  std::memcpy(dir + n, entry, m + 1);
  return true;
}

void trim_dir(char* dir) {
  size_t n = std::strlen(dir);
  if (n == 0 || dir[n - 1] != '\\') return;
  if (n == 1 || (n == 3 && dir[1] == ':')) return;
  dir[n - 1] = 0;
}

bool ends_with_nocase(const char* s, const char* suffix) {
  size_t n = std::strlen(s), m = std::strlen(suffix);
  if (m > n) return false;
  for (size_t i = 0; i < m; i++)
    if (upper((unsigned char)s[n - m + i]) != upper((unsigned char)suffix[i])) return false;
  return true;
}

void toggle_wildcard(char* wild, int cap, const char* suffix) {
  if (ends_with_nocase(wild, suffix)) {
    set_text(wild, cap, "*.*");
  } else {
    std::string w = std::string("*") + suffix;
    set_text(wild, cap, w.c_str());
  }
}

void build_result_path(char* out, int size, const char* dir, char* name, const char* suffix) {
  std::string path = dir;
  if (!path.empty() && path.back() != ':' && path.back() != '\\') path += '\\';
  if (std::strncmp(suffix, ".*", 2) != 0 && !ends_with_nocase(name, suffix)) {
    size_t n = std::strlen(name);
    while (n > 0 && name[n - 1] == ' ') name[--n] = 0;
    if (n > 0 && name[n - 1] == '.') name[--n] = 0;
    if (std::strlen(suffix) < REQ_FILE_CAPACITY - n) std::strcpy(name + n, suffix);
  }
  path += name;
  set_text(out, size - 1, path.c_str());
}
