// The DOS view of the host's files: drive C: is the root, names match
// without regard to case, text streams read CR LF as LF and stop at Ctrl-Z.
#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// Serves DOS-style file calls from two places: named byte buffers held in memory and the host's
// file system. Opening, resolving and removing by name look in memory first and go to the disk
// only when nothing is found there and memory.only is off. Integer handles tell the two apart by
// value, since memory handles start at MEM_HANDLE_BASE, while a host descriptor is accepted only
// as long as it is in this set. Text reading and memory streams are stdio streams with their own
// callbacks; other host streams come straight from fopen. The state is in plain globals without a
// lock, so callers must take turns.
std::set<int> open_handles;

// ---- Memory files ----
struct MEM_FILE {
  std::string key;  // the name as memory names compare
  bool dir = false;
  // Not copied, so the buffer given to dosfs_memory_file has to stay alive for as long as this
  // entry, or an open handle or stream on it, still reads from there.
  const uint8_t* borrowed = nullptr;  // the caller's bytes, until first written
  size_t borrowed_size = 0;
  // Chooses which contents count: own when true, borrowed and borrowed_size when false.
  bool owned = false;
  std::vector<uint8_t> own;

  const uint8_t* bytes() const { return owned ? own.data() : borrowed; }
  size_t size() const { return owned ? own.size() : borrowed_size; }
  // Copy on first write: the borrowed bytes move into own before anyone changes them, so the
  // caller's buffer is never modified. Growing the vector later can move its data, so a pointer
  // taken from bytes() must not be kept across a write.
  std::vector<uint8_t>& writable() {
    if (!owned) {
      own.assign(borrowed, borrowed + borrowed_size);
      owned = true;
    }
    return own;
  }
};
using MEM_REF = std::shared_ptr<MEM_FILE>;

struct MEM_HANDLE {
  MEM_REF file;  // null: the slot is free
  size_t pos = 0;
  bool can_read = false, can_write = false;
  // A new file written beside the memory file of this name (see
  // dosfs_create_beside): it takes that file's place at dosfs_replace.
  bool beside = false;
  std::string target;
};

// Memory handles lie far above any descriptor the host hands out.
constexpr int MEM_HANDLE_BASE = 1 << 24;

struct MEMORY {
  std::vector<MEM_REF> files;
  // Slots are emptied and reused but not erased, because a handle's number is its index here.
  std::vector<MEM_HANDLE> handles;
  // When true, a name not found in memory fails instead of reaching the disk, and creating a new
  // name makes a memory file.
  bool only = false;
};
MEMORY memory;

// Letter case as DOS sees it: only "a" to "z" fold.
unsigned char fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// "c:\data\a.txt" and "/DATA/A.TXT" both become "/DATA/A.TXT". Another drive letter stays in the
// key, and neither "." and ".." nor the current directory is worked out, so "DATA/X" and "/DATA/X"
// are different entries. Null gives the empty key.
std::string memory_key(const char* name) {
  std::string k;
  if (!name) return k;
  if (name[0] && name[1] == ':' && (name[0] == 'C' || name[0] == 'c')) name += 2;
  k.reserve(std::strlen(name));
  for (const char* c = name; *c; c++) {
    char ch = *c;
    if (ch == '\\') ch = '/';
    k.push_back(char(fold((unsigned char)ch)));
  }
  return k;
}

// Directory entries are returned too, so callers that want a file have to test dir themselves.
MEM_REF memory_find(const char* name) {
  if (memory.files.empty() || !name) return nullptr;
  std::string k = memory_key(name);
  for (const MEM_REF& f : memory.files)
    if (f->key == k) return f;
  return nullptr;
}

// The memory file a create of this name makes (emptied), or null when the
// create goes to the disk.
MEM_REF memory_create(const char* name) {
  // An existing entry is reused even when memory.only is off; a new one needs memory.only. Because
  // the entry is emptied in place, handles already open on it see the empty file as well.
  MEM_REF f = memory_find(name);
  if (f && f->dir) return nullptr;
  if (!f) {
    if (!memory.only || !name || !*name) return nullptr;
    f = std::make_shared<MEM_FILE>();
    f->key = memory_key(name);
    memory.files.push_back(f);
  }
  f->borrowed = nullptr;
  f->borrowed_size = 0;
  // With owned set, dosfs_fopen can put kept bytes straight into own and have them count as the
  // contents.
  f->owned = true;
  f->own.clear();
  return f;
}

// Takes the lowest free slot, so the number of a closed handle can come back for another file;
// slot 1 gives 16777217. Adding a slot may move the vector, so a MEM_HANDLE pointer must not be
// held across an open.
int memory_handle(const MEM_REF& f, bool read, bool write) {
  size_t slot = 0;
  while (slot < memory.handles.size() && memory.handles[slot].file) slot++;
  if (slot == memory.handles.size()) memory.handles.emplace_back();
  MEM_HANDLE& h = memory.handles[slot];
  h.file = f;
  h.pos = 0;
  h.can_read = read;
  h.can_write = write;
  return MEM_HANDLE_BASE + int(slot);
}

// Null for a host descriptor, a slot never used and a slot already closed.
MEM_HANDLE* memory_handle_of(int handle) {
  if (handle < MEM_HANDLE_BASE) return nullptr;
  size_t slot = size_t(handle - MEM_HANDLE_BASE);
  if (slot >= memory.handles.size() || !memory.handles[slot].file) return nullptr;
  return &memory.handles[slot];
}

// Tests the range alone, not whether the handle is open: a closed memory handle still takes the
// memory branch and fails there, without being tried as a host descriptor.
bool is_memory_handle(int handle) { return handle >= MEM_HANDLE_BASE; }

long memory_read(MEM_HANDLE* h, void* buffer, unsigned long count) {
  if (!h->can_read) return -1;
  size_t size = h->file->size();
  // Besides reporting the end of the file, this keeps the unsigned size - pos below from wrapping
  // when a seek went past the end.
  if (h->pos >= size) return 0;
  // With 10 bytes, position 7 and count 5, n is 3.
  size_t n = size - h->pos < count ? size - h->pos : size_t(count);
  std::memcpy(buffer, h->file->bytes() + h->pos, n);
  h->pos += n;
  return long(n);
}

long memory_write(MEM_HANDLE* h, const void* buffer, unsigned long count) {
  if (!h->can_write) return -1;
  std::vector<uint8_t>& v = h->file->writable();
  // Writing 2 bytes at position 10 of a 4-byte file makes it 12 bytes long, with six zeros
  // between. A count of zero beyond the end still grows the file to the position; no write
  // shortens it.
  if (v.size() < h->pos + count) v.resize(h->pos + count);
  if (count) std::memcpy(v.data() + h->pos, buffer, count);
  h->pos += count;
  return long(count);
}

// Here whence is 0 for the start, 1 for the current position and anything else for the end, so
// callers check or translate it first. A failed seek leaves *pos unchanged.
long memory_seek(size_t* pos, size_t size, long offset, int whence) {
  long base = whence == 0 ? 0 : whence == 1 ? long(*pos) : long(size);
  // The overflow test comes before the sum is formed, as signed overflow is undefined. Base is not
  // negative, so only a positive offset could overflow.
  if ((offset > 0 && base > LONG_MAX - offset) || base + offset < 0) return -1;
  *pos = size_t(base + offset);
  return base + offset;
}

// Binary and writing streams over a memory file.
struct MEM_STREAM {
  MEM_REF file;
  size_t pos;
};

// Returning 0 is how a cookie stream tells stdio that the file has ended.
ssize_t mem_stream_read(void* c, char* buf, size_t size) {
  MEM_STREAM* m = static_cast<MEM_STREAM*>(c);
  size_t have = m->file->size();
  if (m->pos >= have) return 0;
  size_t n = have - m->pos < size ? have - m->pos : size;
  std::memcpy(buf, m->file->bytes() + m->pos, n);
  m->pos += n;
  return ssize_t(n);
}

ssize_t mem_stream_write(void* c, const char* buf, size_t size) {
  MEM_STREAM* m = static_cast<MEM_STREAM*>(c);
  std::vector<uint8_t>& v = m->file->writable();
  if (v.size() < m->pos + size) v.resize(m->pos + size);
  if (size) std::memcpy(v.data() + m->pos, buf, size);
  m->pos += size;
  return ssize_t(size);
}

// stdio expects the new absolute position back in *offset, not just a success code.
int mem_stream_seek(void* c, off64_t* offset, int whence) {
  MEM_STREAM* m = static_cast<MEM_STREAM*>(c);
  int w = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : 2;
  long r = memory_seek(&m->pos, m->file->size(), long(*offset), w);
  if (r < 0) return -1;
  *offset = r;
  return 0;
}

// Runs on fclose; deleting the cookie also drops its share of the file.
int mem_stream_close(void* c) {
  delete static_cast<MEM_STREAM*>(c);
  return 0;
}

// On success the stream owns the cookie and frees it through mem_stream_close; on failure it is
// deleted here. Mode "w" sets only the direction and does not empty the file, which is why an
// append can start with its kept bytes in place.
FILE* memory_stream(const MEM_REF& f, size_t pos, bool write) {
  MEM_STREAM* m = new MEM_STREAM{f, pos};
  cookie_io_functions_t io = {mem_stream_read, write ? mem_stream_write : nullptr, mem_stream_seek,
                              mem_stream_close};
  FILE* s = ::fopencookie(m, write ? "w" : "r", io);
  if (!s) delete m;
  return s;
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (fold((unsigned char)a[i]) != fold((unsigned char)b[i])) return false;
  }
  return true;
}

// lstat does not follow links, so a symbolic link counts as present even when its target is
// missing; is_directory follows them.
bool path_exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

bool is_directory(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A directory that cannot be opened gives an empty list, the same as one with no names.
std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (struct dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  // readdir returns names in no fixed order. Sorting makes find_component choose the same entry
  // each time when two differ only in case, and makes searches repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Splits a DOS or host name into its start ("/" or "") and components.
// A drive letter other than C: cannot be resolved.
bool split_name(const char* dosname, std::string* start, std::vector<std::string>* parts) {
  if (!dosname) return false;
  std::string s(dosname);
  if (s.size() >= 2 && s[1] == ':' &&
      ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) {
    if (s[0] != 'C' && s[0] != 'c') return false;
    // "C:NAME" has no slash after the drive, so it stays relative to the current directory.
    s.erase(0, 2);
  }
  for (char& c : s)
    if (c == '\\') c = '/';
  start->clear();
  if (!s.empty() && s[0] == '/') start->push_back('/');
  parts->clear();
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    // Skips the empty pieces left by doubled or trailing slashes: "C:\A\\B\" gives the start "/"
    // and the parts A and B.
    if (j > i) parts->push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return true;
}

// An empty base stands for the current directory, and the root is handled apart so that no
// "//name" appears.
std::string join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base == "/") return "/" + name;
  return base + "/" + name;
}

// ---- Folders read for names matched ignoring case ----
//
// A name that is not on disk as written is looked for among its folder's
// entries; a list of frames asks that of one folder for every frame, which
// read the whole folder each time. The entries read are kept, sorted by
// their capitals, while the kernel says the folder is unchanged: a watch
// (inotify) is put on the folder before it is read, and every lookup first
// takes the events queued since, so an entry added, removed or renamed by
// anyone (this process included) drops the listing before the next lookup
// can answer from it. The folder is also looked at by its path each time
// (one stat): a path that now leads to another folder, or a folder whose
// change times differ, is read afresh. Only folders of local file systems
// are kept (changes made on another host reach no watch), and none at all
// where watches cannot be had.

struct LISTING {
  dev_t dev;
  ino_t ino;
  timespec mtime, ctime;
  int watch;
  std::vector<std::pair<std::string, std::string>> entries;  // (capitals, as on disk), sorted
};

struct LISTINGS {
  int fd = -1;  // the inotify instance, or -1
  pid_t owner = 0;  // the process that made it (a forked child makes its own)
  bool unavailable = false;
  std::vector<LISTING> kept;  // the latest last
};
LISTINGS listings;
constexpr size_t kListingsKept = 8;

std::string capitals(const char* s, size_t n) {
  std::string out(s, n);
  for (char& c : out) c = char(fold((unsigned char)c));
  return out;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void drop_listing(size_t i) {
  ::inotify_rm_watch(listings.fd, listings.kept[i].watch);
  listings.kept.erase(listings.kept.begin() + long(i));
}

// The inotify instance of this process, or -1.
int listing_watcher() {
  if (listings.fd >= 0 && listings.owner != ::getpid()) {
    // Inherited over a fork: its queue is shared with the parent, whose
    // events must not be taken here. The parent's fd stays open for it.
    listings = LISTINGS{};
  }
  if (listings.fd < 0 && !listings.unavailable) {
    listings.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    listings.unavailable = listings.fd < 0;
    listings.owner = ::getpid();
  }
  return listings.fd;
}

// Takes every event queued: each drops the listing of its folder; a lost
// event (the queue overflowed) drops them all.
void take_folder_events() {
  alignas(struct inotify_event) char buf[4096];
  for (;;) {
    const ssize_t n = ::read(listings.fd, buf, sizeof buf);
    if (n <= 0) return;  // nothing more queued (EAGAIN)
    for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= n;) {
      struct inotify_event ev;
      std::memcpy(&ev, buf + at, sizeof ev);
      at += ssize_t(sizeof ev) + ssize_t(ev.len);
      if (ev.mask & IN_Q_OVERFLOW) {
        while (!listings.kept.empty()) drop_listing(listings.kept.size() - 1);
        continue;
      }
      for (size_t i = 0; i < listings.kept.size(); i++)
        if (listings.kept[i].watch == ev.wd) {
          drop_listing(i);
          break;
        }
    }
  }
}

bool local_file_system(int fd) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x01021994:  // tmpfs
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0xF2F52010:  // F2FS
      return true;
    default:
      return false;
  }
}

// Reads the folder at path (which stat gave as st) under a new watch; null
// when it cannot be kept.
LISTING* read_listing(const std::string& path, const struct stat& st) {
  for (size_t i = 0; i < listings.kept.size(); i++)
    if (listings.kept[i].dev == st.st_dev && listings.kept[i].ino == st.st_ino) drop_listing(i--);
  const int dfd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return nullptr;
  struct stat at;
  if (::fstat(dfd, &at) != 0 || at.st_dev != st.st_dev || at.st_ino != st.st_ino || !local_file_system(dfd)) {
    ::close(dfd);
    return nullptr;
  }
  // The watch goes on the very folder opened (not on whatever the path
  // leads to by then), before its entries are read: a change while they
  // are read is reported too.
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", dfd);
  const int watch = ::inotify_add_watch(listings.fd, self,
                                        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                            IN_MOVE_SELF | IN_ONLYDIR);
  DIR* d = watch >= 0 ? ::fdopendir(dfd) : nullptr;
  if (!d) {
    if (watch >= 0) ::inotify_rm_watch(listings.fd, watch);
    ::close(dfd);
    return nullptr;
  }
  for (size_t i = 0; i < listings.kept.size(); i++)
    if (listings.kept[i].watch == watch) drop_listing(i--);
  if (listings.kept.size() >= kListingsKept) drop_listing(0);
  LISTING l{at.st_dev, at.st_ino, st.st_mtim, st.st_ctim, watch, {}};
  while (struct dirent* e = ::readdir(d)) {
    const size_t n = std::strlen(e->d_name);
    l.entries.emplace_back(capitals(e->d_name, n), std::string(e->d_name, n));
  }
  ::closedir(d);
  std::sort(l.entries.begin(), l.entries.end());
  listings.kept.push_back(std::move(l));
  return &listings.kept.back();
}

// The kept listing of the folder at path, read now when there is none that
// is still good; null when the folder cannot be kept (it is then read as
// it stands).
LISTING* folder_listing(const std::string& path) {
  if (listing_watcher() < 0) return nullptr;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  take_folder_events();
  for (LISTING& l : listings.kept)
    if (l.dev == st.st_dev && l.ino == st.st_ino && same_time(l.mtime, st.st_mtim) && same_time(l.ctime, st.st_ctim))
      return &l;
  return read_listing(path, st);
}

// The entry of dir that stands for name: the exact name first, else the
// first in byte order that matches ignoring case.
bool find_component(const std::string& dir, const std::string& name, std::string* found) {
  if (name == "." || name == "..") {
    *found = name;
    return true;
  }
  if (path_exists(join(dir, name))) {
    *found = name;
    return true;
  }
  if (const LISTING* l = folder_listing(dir.empty() ? "." : dir)) {
    // Sorted by capitals, then by the bytes on disk: the first of the
    // matches is the least in byte order.
    const std::string key = capitals(name.data(), name.size());
    auto it = std::lower_bound(l->entries.begin(), l->entries.end(), key,
                               [](const auto& e, const std::string& k) { return e.first < k; });
    if (it == l->entries.end() || it->first != key) return false;
    *found = it->second;
    return true;
  }
  // One pass over the entries, keeping the least match: a lookup in a
  // folder of many files (a list of frames) neither copies nor sorts them.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool any = false;
  while (struct dirent* e = ::readdir(d)) {
    const size_t n = std::strlen(e->d_name);
    if (n != name.size() || !same_ignoring_case(std::string(e->d_name, n), name)) continue;
    if (!any || std::strcmp(e->d_name, found->c_str()) < 0) *found = e->d_name;
    any = true;
  }
  ::closedir(d);
  return any;
}

// Goes one component at a time, because a directory can be listed only once its real spelling is
// known: "/data/a.txt" finds "/Data" first and then looks for "a.txt" inside it. A smaller count
// leaves off the last parts, which a create or a search must not require to exist. No parts and no
// start give ".".
bool resolve_parts(const std::string& start, const std::vector<std::string>& parts, size_t count,
                   std::string* out) {
  std::string cur = start;
  for (size_t i = 0; i < count; i++) {
    std::string e;
    if (!find_component(cur, parts[i], &e)) return false;
    cur = join(cur, e);
  }
  *out = cur.empty() ? "." : cur;
  return true;
}

// Takes the result of open directly: a failed open (-1) becomes 0, the value callers see as no
// file.
int register_fd(int fd) {
  if (fd < 0) return 0;
  if (fd < 3) {
    // Handle 0 means "no file"; keep the standard streams' numbers free too.
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    if (moved < 0) return 0;
    fd = moved;
  }
  open_handles.insert(fd);
  return fd;
}

// Reads through a temporary MEM_STREAM, so text reading follows the same end-of-file rule as
// binary reading.
ssize_t mem_stream_read_at(const MEM_REF& f, size_t* pos, char* buf, size_t size) {
  MEM_STREAM m{f, *pos};
  ssize_t n = mem_stream_read(&m, buf, size);
  *pos = m.pos;
  return n;
}

// ---- Text-mode reading through a cookie stream ----
struct TextCookie {
  int fd;           // -1 when reading a memory file
  MEM_REF mem;
  size_t mem_pos;
  bool ended;       // a Ctrl-Z or the end of the file was met
  long pos;         // bytes handed out so far
  size_t have, at;  // raw bytes buffered and the next one to look at
  char raw[4096];
};

// The next raw byte, or -1 at the end of the file.
int raw_byte(TextCookie* t) {
  // Both start at 0, so the first call fills the buffer. A read error is treated like the end of
  // the file.
  if (t->at == t->have) {
    ssize_t n;
    if (t->mem) {
      n = mem_stream_read_at(t->mem, &t->mem_pos, t->raw, sizeof t->raw);
    } else {
      do n = ::read(t->fd, t->raw, sizeof t->raw);
      while (n < 0 && errno == EINTR);
    }
    if (n <= 0) return -1;
    t->have = size_t(n);
    t->at = 0;
  }
  return (unsigned char)t->raw[t->at++];
}

// The bytes "A", CR, LF, "B", Ctrl-Z, "C" come out as "A", LF, "B". Once ended is set, further
// reads give 0 until a rewind.
ssize_t text_read(void* c, char* buf, size_t size) {
  TextCookie* t = static_cast<TextCookie*>(c);
  size_t out = 0;
  while (out < size && !t->ended) {
    int ch = raw_byte(t);
    if (ch < 0 || ch == 0x1A) {
      t->ended = true;
      break;
    }
    if (ch == '\r') {
      // CR LF arrives as LF; a CR on its own stays.
      int next = raw_byte(t);
      if (next == '\n') {
        ch = '\n';
      } else if (next >= 0) {
        // Puts the byte back so the loop looks at it in its turn: CR CR LF gives CR LF. Stepping
        // back is valid even if raw_byte has just refilled the buffer, since at is then 1.
        t->at--;
      }
    }
    buf[out++] = char(ch);
  }
  // Counts bytes after translation, so the position reported for the stream can be smaller than
  // the offset in the file.
  t->pos += long(out);
  return ssize_t(out);
}

// Supports just asking for the position and rewinding to the start. Other seeks fail, because a
// translated position does not say where the raw byte lies.
int text_seek(void* c, off64_t* offset, int whence) {
  TextCookie* t = static_cast<TextCookie*>(c);
  if (whence == SEEK_CUR && *offset == 0) {
    *offset = t->pos;
    return 0;
  }
  if (whence == SEEK_SET && *offset == 0) {
    if (t->mem)
      t->mem_pos = 0;
    else if (::lseek(t->fd, 0, SEEK_SET) < 0)
      return -1;
    t->ended = false;
    t->pos = 0;
    // Drops the buffered bytes, which would otherwise be delivered again ahead of the start of the
    // file.
    t->have = t->at = 0;
    return 0;
  }
  return -1;
}

int text_close(void* c) {
  TextCookie* t = static_cast<TextCookie*>(c);
  int r = t->mem ? 0 : ::close(t->fd);
  delete t;
  return r;
}

// A text-mode stream over a host file (fd) or, with fd -1, a memory file;
// null (and fd closed) when the stream cannot be made.
FILE* text_stream(int fd, MEM_REF mem) {
  TextCookie* t = new TextCookie;
  t->fd = fd;
  t->mem = std::move(mem);
  t->mem_pos = 0;
  t->ended = false;
  t->pos = 0;
  t->have = t->at = 0;
  cookie_io_functions_t io = {text_read, nullptr, text_seek, text_close};
  FILE* s = ::fopencookie(t, "r", io);
  if (!s) {
    if (fd >= 0) ::close(fd);
    delete t;
  }
  return s;
}

bool wildcard_match(const char* pat, const char* name) {
  // "*" and "?" ignoring case; "*.*" also matches names without a dot.
  if (std::strcmp(pat, "*.*") == 0) return true;
  // star is the last "*" met and resume is the place in the name where the text after it was last
  // tried; going back to the last star is enough.
  const char *p = pat, *n = name, *star = nullptr, *resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' || (*p && fold((unsigned char)*p) == fold((unsigned char)*n))) {
      p++;
      n++;
    } else if (star) {
      // Lets the star take one more character and tries again. For "A*C" against "ABCC" it first
      // takes "B", then "BC", and the final C matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') p++;
  // "NAME.*" matches "NAME" too, as on DOS.
  if (p[0] == '.' && p[1] == '*' && p[2] == 0) return true;
  return *p == 0;
}

// Compares device and inode, so any path that leads to the root is recognised, such as "/..".
bool is_root(const std::string& dir) {
  struct stat a, b;
  return ::stat(dir.c_str(), &a) == 0 && ::stat("/", &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// The names are a snapshot from the start of the search: files made later do not appear, and ones
// removed since then are skipped when find_fill reaches them.
struct FindState {
  std::vector<std::string> names;
  std::string dir;
  std::string pattern;
  int attrib;
  size_t next;
};

bool find_fill(DOS_FIND* f) {
  FindState* s = static_cast<FindState*>(f->impl);
  while (s->next < s->names.size()) {
    // next moves on before the tests, so the following call continues after the entry reported by
    // this one.
    const std::string& n = s->names[s->next++];
    if (!wildcard_match(s->pattern.c_str(), n.c_str())) continue;
    std::string full = join(s->dir, n);
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) continue;
    bool dir = S_ISDIR(st.st_mode);
    // Bit 0x10 asks for directories as well; regular files are reported whatever attrib holds.
    if (dir && !(s->attrib & 0x10)) continue;
    if (!dir && !S_ISREG(st.st_mode)) continue;
    // ".." is reported as a directory except in the root, which has no parent; "." is left out
    // everywhere.
    if (n == "." || (n == ".." && is_root(s->dir))) continue;
    std::snprintf(f->name, sizeof f->name, "%s", n.c_str());
    f->attrib = dir ? 0x10 : 0x20;
    f->size = dir ? 0 : uint32_t(st.st_size);
    return true;
  }
  return false;
}


// ---- Files written beside the file they replace ----

// The new files of replacements under way, and the files that go when a
// signal ends the process: fixed slots, so that a signal handler can walk
// them without taking memory. A slot's path is complete before it is
// marked used, and unmarked before it is written again.
constexpr int SIGNAL_SLOTS = 8;
struct SIGNAL_SLOT {
  char path[PATH_MAX];
  volatile sig_atomic_t used;
};
SIGNAL_SLOT signal_slots[SIGNAL_SLOTS];

// The message written when a signal ends the process: two buffers, the
// one in use switched only once the other is complete.
constexpr size_t MESSAGE_MAX = 512;
char signal_messages[2][MESSAGE_MAX];
volatile sig_atomic_t signal_message_at = 0;

int take_signal_slot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < SIGNAL_SLOTS; i++) {
    if (signal_slots[i].used) continue;
    std::memcpy(signal_slots[i].path, path.c_str(), path.size() + 1);
    signal_slots[i].used = 1;
    return i;
  }
  return -1;
}

void free_signal_slot(int slot) {
  if (slot >= 0 && slot < SIGNAL_SLOTS) signal_slots[slot].used = 0;
}

struct BESIDE {
  int handle;
  std::string temp;    // the new file, hidden beside the target ("": unnamed)
  std::string target;  // the file it replaces (need not exist yet)
  mode_t mode;         // permission bits the new file takes
  bool had_target;
  uid_t uid;
  gid_t gid;
  int slot;  // its signal slot
};
std::vector<BESIDE> besides;
bool unnamed_allowed = true;

// Forgets the replacement on the handle (the handle itself is closed by
// the caller); remove: the new file goes too.
void drop_beside(int handle, bool remove) {
  for (size_t i = 0; i < besides.size(); i++) {
    if (besides[i].handle != handle) continue;
    if (remove && !besides[i].temp.empty()) ::unlink(besides[i].temp.c_str());
    free_signal_slot(besides[i].slot);
    besides.erase(besides.begin() + long(i));
    return;
  }
}

// A process that ends without replacing leaves no new file behind.
struct BESIDE_SWEEP {
  ~BESIDE_SWEEP() {
    for (const BESIDE& b : besides)
      if (!b.temp.empty()) ::unlink(b.temp.c_str());
  }
} beside_sweep;

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path leads to through its symbolic links (the last of them
// may point to a file not yet made); the path itself when it is no link.
std::string link_target(std::string path) {
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char to[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), to, sizeof to - 1);
    if (n <= 0) return path;
    to[n] = '\0';
    path = to[0] == '/' ? std::string(to) : join(folder_of(path), to);
  }
  return path;
}

mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The hidden name of a new file beside target: a dot, the target's name,
// a dot and six random letters and digits, so never the target's
// extension and a stale one is not taken for an animation.
std::string hidden_name(const std::string& target, const std::string& tail) {
  std::string base = base_of(target);
  if (base.size() > 200) base.resize(200);
  return join(folder_of(target), "." + base + "." + tail);
}

// Gives the unnamed file open on fd a hidden name beside target (and a
// signal slot, in *slot); false when it cannot be named.
bool name_unnamed(int fd, const std::string& target, std::string* name, int* slot) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  const std::string from = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string tail;
    for (int i = 0; i < 6; i++) tail += letters[random() % (sizeof letters - 1)];
    *name = hidden_name(target, tail);
    *slot = take_signal_slot(*name);
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    free_signal_slot(*slot);
    *slot = -1;
    if (errno != EEXIST) return false;
  }
  return false;
}

extern "C" void end_on_signal(int sig) {
  int saved = errno;
  for (SIGNAL_SLOT& s : signal_slots)
    if (s.used) ::unlink(s.path);
  const char* m = signal_messages[signal_message_at];
  size_t n = std::strlen(m);
  while (n > 0) {
    ssize_t w = ::write(2, m, n);
    if (w <= 0) break;
    m += w;
    n -= size_t(w);
  }
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  errno = saved;
  ::_exit(128 + sig);
}

}  // namespace

// For a memory entry the result is its key, which is not a path on the host.
bool dosfs_resolve(const char* dosname, std::string* hostpath) {
  if (MEM_REF f = memory_find(dosname)) {
    *hostpath = f->key;
    return true;
  }
  if (memory.only) return false;
  std::string start;
  std::vector<std::string> parts;
  if (!split_name(dosname, &start, &parts)) return false;
  // An empty name or a bare "C:" fails, while "C:\" resolves to "/".
  if (parts.empty() && start.empty()) return false;
  return resolve_parts(start, parts, parts.size(), hostpath);
}

// The directories before the last part must exist and take their real spelling; the last part is
// kept as the caller wrote it, since it may not exist yet.
bool dosfs_resolve_create(const char* dosname, std::string* hostpath) {
  std::string start;
  std::vector<std::string> parts;
  if (!split_name(dosname, &start, &parts) || parts.empty()) return false;
  std::string dir;
  if (!resolve_parts(start, parts, parts.size() - 1, &dir)) return false;
  if (parts.size() == 1 && start.empty()) {
    *hostpath = parts.back();
  } else {
    std::string base = parts.size() == 1 ? start : dir;
    *hostpath = join(base, parts.back());
  }
  return true;
}

// Returns a write-only handle, or 0 on failure.
int dosfs_create(const char* dosname) {
  if (MEM_REF f = memory_create(dosname)) return memory_handle(f, false, true);
  if (memory.only) return 0;
  std::string p;
  if (!dosfs_resolve_create(dosname, &p)) return 0;
  // An existing file of another letter case is the same DOS file.
  std::string existing;
  if (dosfs_resolve(dosname, &existing) && !is_directory(existing)) p = existing;
  return register_fd(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

int dosfs_open(const char* dosname, int mode) {
  if (MEM_REF f = memory_find(dosname)) {
    if (f->dir || mode < 0 || mode > 2) return 0;
    // Mode 0 reads, 1 writes and 2 does both.
    return memory_handle(f, mode != 1, mode != 0);
  }
  if (memory.only) return 0;
  std::string p;
  if (!dosfs_resolve(dosname, &p) || is_directory(p)) return 0;
  int flags = mode == 1 ? O_WRONLY : mode == 2 ? O_RDWR : O_RDONLY;
  return register_fd(::open(p.c_str(), flags | O_CLOEXEC));
}

void dosfs_close(int handle) {
  if (is_memory_handle(handle)) {
    if (MEM_HANDLE* h = memory_handle_of(handle)) {
      h->file = nullptr;
      h->beside = false;
    }
    return;
  }
  auto it = open_handles.find(handle);
  if (it == open_handles.end()) return;
  open_handles.erase(it);
  ::close(handle);
  drop_beside(handle, true);
}

namespace {

// Moves count bytes with read or write, going on after a partial transfer or
// an interrupted call: the byte count, short at the end of the file or of
// the disk, or -1 when nothing moved before an error.
template <class Op>
long transfer(int handle, unsigned long count, Op op) {
  if (!open_handles.count(handle)) return -1;
  unsigned long done = 0;
  while (done < count) {
    // op gets the count moved so far and uses it to advance the buffer and shorten the request.
    ssize_t n = op(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // After 100 of 300 bytes an error returns 100, so the caller learns what was moved; the
      // error shows if the next call meets it again.
      return done ? long(done) : -1;
    }
    if (n == 0) break;
    done += (unsigned long)n;
  }
  return long(done);
}

}  // namespace

long dosfs_read(int handle, void* buffer, unsigned long count) {
  if (is_memory_handle(handle)) {
    MEM_HANDLE* h = memory_handle_of(handle);
    return h ? memory_read(h, buffer, count) : -1;
  }
  char* b = static_cast<char*>(buffer);
  return transfer(handle, count, [&](unsigned long done) { return ::read(handle, b + done, count - done); });
}

long dosfs_write(int handle, const void* buffer, unsigned long count) {
  if (is_memory_handle(handle)) {
    MEM_HANDLE* h = memory_handle_of(handle);
    return h ? memory_write(h, buffer, count) : -1;
  }
  const char* b = static_cast<const char*>(buffer);
  return transfer(handle, count, [&](unsigned long done) { return ::write(handle, b + done, count - done); });
}

// Returns the new position from the start of the file, so offset 0 with whence 1 asks for the
// current one.
long dosfs_seek(int handle, long offset, int whence) {
  if (is_memory_handle(handle)) {
    MEM_HANDLE* h = memory_handle_of(handle);
    if (!h || whence < 0 || whence > 2) return -1;
    return memory_seek(&h->pos, h->file->size(), offset, whence);
  }
  if (!open_handles.count(handle) || whence < 0 || whence > 2) return -1;
  int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(handle, off_t(offset), w);
  return r < 0 ? -1 : long(r);
}

// Only the first letter of mode and a "b" are looked at. Without "b", reading goes through the
// text translation; writing does not translate line ends on either side.
FILE* dosfs_fopen(const char* dosname, const char* mode) {
  if (!mode) return nullptr;
  std::string p;
  if (MEM_REF f = mode[0] == 'r' ? memory_find(dosname) : nullptr) {
    if (f->dir) return nullptr;
    if (std::strchr(mode, 'b')) return memory_stream(f, 0, false);
    return text_stream(-1, f);
  }
  if ((mode[0] == 'w' || mode[0] == 'a')) {
    MEM_REF f = memory_find(dosname);
    // The old bytes are copied out before memory_create, which empties the entry; for "w" nothing
    // is kept.
    size_t keep = f && !f->dir && mode[0] == 'a' ? f->size() : 0;
    std::vector<uint8_t> kept;
    if (keep) kept.assign(f->bytes(), f->bytes() + keep);
    if (MEM_REF made = memory_create(dosname)) {
      made->own = std::move(kept);
      // Starts after the kept bytes for an append and at 0 for "w".
      return memory_stream(made, made->own.size(), true);
    }
  }
  if (memory.only) return nullptr;
  if (mode[0] == 'r') {
    if (!dosfs_resolve(dosname, &p) || is_directory(p)) return nullptr;
    if (std::strchr(mode, 'b')) return std::fopen(p.c_str(), "rb");
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return text_stream(fd, nullptr);
  }
  if (mode[0] == 'w' || mode[0] == 'a') {
    if (!dosfs_resolve_create(dosname, &p)) return nullptr;
    std::string existing;
    if (dosfs_resolve(dosname, &existing) && !is_directory(existing)) p = existing;
    return std::fopen(p.c_str(), mode[0] == 'w' ? "wb" : "ab");
  }
  return nullptr;
}

// True for directories as well as files.
bool dosfs_exists(const char* dosname) {
  std::string p;
  return dosfs_resolve(dosname, &p);
}

bool dosfs_remove(const char* dosname) {
  if (MEM_REF f = memory_find(dosname)) {
    if (f->dir) return false;
    // Takes the name off the list; handles and streams already open keep the contents alive.
    memory.files.erase(std::find(memory.files.begin(), memory.files.end(), f));
    return true;
  }
  if (memory.only) return false;
  std::string p;
  if (!dosfs_resolve(dosname, &p) || is_directory(p)) return false;
  return ::unlink(p.c_str()) == 0;
}

bool dosfs_same_file(const char* a, const char* b) {
  // A memory file is only ever itself; it has no inode to compare.
  MEM_REF ma = memory_find(a), mb = memory_find(b);
  if (ma || mb) return ma == mb && !ma->dir;
  std::string pa, pb;
  if (!dosfs_resolve(a, &pa) || !dosfs_resolve(b, &pb)) return false;
  struct stat sa, sb;
  if (::stat(pa.c_str(), &sa) != 0 || ::stat(pb.c_str(), &sb) != 0) return false;
  // Device and inode identify the file itself, so different spellings and links to one file
  // compare equal.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Returns a pointer into name, which must not be null. "C:\A\B.TXT" gives "B.TXT", and a trailing
// slash gives an empty string.
const char* dosfs_last_component(const char* name) {
  const char* last = name;
  if (name[0] && name[1] == ':') last = name + 2;
  for (const char* c = last; *c; c++)
    if (*c == '/' || *c == '\\') last = c + 1;
  return last;
}

// Looks in the last component alone, so a dot in a directory name does not count.
const char* dosfs_first_dot(const char* name) { return std::strchr(dosfs_last_component(name), '.'); }

// Drives are counted from A: as 0, so C: is 2.
int dosfs_get_drive() { return 2; }

bool dosfs_set_drive(int drive) { return drive == 2; }

// Gives the directory without drive or leading slash: "/games/one" becomes "games\one", and the
// root is an empty string with a true result.
bool dosfs_read_dir(std::string* dir) {
  char buf[4096];
  dir->clear();
  if (!::getcwd(buf, sizeof buf) || buf[0] != '/') return false;
  std::string s(buf);
  while (!s.empty() && s[0] == '/') s.erase(0, 1);
  for (char& c : s)
    if (c == '/') c = '\\';
  *dir = s;
  return true;
}

// Empty for the root and also on failure; dosfs_read_dir tells the two apart.
std::string dosfs_get_dir() {
  std::string s;
  dosfs_read_dir(&s);
  return s;
}

// Changes the working directory of the whole process, and with it the meaning of relative names
// for all code in it.
bool dosfs_set_dir(const char* dosdir) {
  std::string p;
  if (!dosdir) return false;
  if (!dosfs_resolve(dosdir, &p)) return false;
  return ::chdir(p.c_str()) == 0;
}

bool dosfs_find_first(const char* pattern, int attrib, DOS_FIND* f) {
  // Set before anything can fail, so that dosfs_find_next and dosfs_find_close are harmless after
  // a failed search.
  f->impl = nullptr;
  if (memory.only) return false;
  std::string start;
  std::vector<std::string> parts;
  if (!split_name(pattern, &start, &parts) || parts.empty()) return false;
  std::string dir;
  if (!resolve_parts(start, parts, parts.size() - 1, &dir)) return false;
  if (parts.size() == 1) dir = start.empty() ? "." : start;
  // The last part is the pattern and is not resolved; "*.TXT" alone searches ".".
  FindState* s = new FindState{list_dir(dir), dir, parts.back(), attrib, 0};
  f->impl = s;
  if (find_fill(f)) return true;
  dosfs_find_close(f);
  return false;
}

bool dosfs_find_next(DOS_FIND* f) {
  if (!f->impl) return false;
  if (find_fill(f)) return true;
  // Done: a caller that stops at the last entry, as DOS callers did, needs
  // no close.
  dosfs_find_close(f);
  return false;
}

void dosfs_find_close(DOS_FIND* f) {
  delete static_cast<FindState*>(f->impl);
  f->impl = nullptr;
}

// ---- Memory files ----

void dosfs_memory_file(const char* name, const void* data, size_t size) {
  // An existing entry is replaced in place, so handles and streams open on it see the new bytes.
  MEM_REF f = memory_find(name);
  if (!f) {
    f = std::make_shared<MEM_FILE>();
    f->key = memory_key(name);
    memory.files.push_back(f);
  }
  f->dir = false;
  f->borrowed = static_cast<const uint8_t*>(data);
  f->borrowed_size = data ? size : 0;
  f->owned = false;
  f->own.clear();
}

void dosfs_memory_dir(const char* name) {
  MEM_REF f = memory_find(name);
  if (!f) {
    f = std::make_shared<MEM_FILE>();
    f->key = memory_key(name);
    memory.files.push_back(f);
  }
  f->dir = true;
  f->borrowed = nullptr;
  f->borrowed_size = 0;
  f->owned = false;
  f->own.clear();
}

// Affects later calls by name; host handles already open go on working.
void dosfs_memory_only(bool on) { memory.only = on; }

// The pointer refers to the entry's own storage and can go stale when the file is written,
// replaced, removed or cleared.
bool dosfs_memory_contents(const char* name, const uint8_t** data, size_t* size) {
  MEM_REF f = memory_find(name);
  if (!f || f->dir) return false;
  *data = f->bytes();
  *size = f->size();
  return true;
}

void dosfs_memory_clear() {
  memory.files.clear();
  // The slots stay, so old handle numbers fail until a later open reuses them. Open streams hold
  // their own share of the file and are not affected.
  for (MEM_HANDLE& h : memory.handles) h.file = nullptr;
  memory.only = false;
}

// Counts handles from dosfs_open and dosfs_create, not streams from dosfs_fopen.
int dosfs_memory_open_handles() {
  int n = 0;
  for (const MEM_HANDLE& h : memory.handles) n += h.file != nullptr;
  return n;
}

// ---- Replacing a file whole ----

int dosfs_create_beside(const char* dosname) {
  if (MEM_REF existing = memory_find(dosname); existing || memory.only) {
    if ((existing && existing->dir) || !dosname || !*dosname) return 0;
    MEM_REF temp = std::make_shared<MEM_FILE>();
    temp->owned = true;
    int h = memory_handle(temp, false, true);
    MEM_HANDLE* mh = memory_handle_of(h);
    mh->beside = true;
    mh->target = dosname;
    return h;
  }
  std::string p;
  if (!dosfs_resolve_create(dosname, &p)) return 0;
  std::string existing;
  if (dosfs_resolve(dosname, &existing)) p = existing;
  const std::string target = link_target(p);
  struct stat st;
  const bool had = ::stat(target.c_str(), &st) == 0;
  if (had && S_ISDIR(st.st_mode)) return 0;
  if (had && !S_ISREG(st.st_mode)) {
    // A device (or a FIFO) is no file to put another in place of.
    return register_fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  }
  if (had) {
    // A file that may not be written is not replaced either.
    int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) return 0;
    ::close(probe);
  }
  // Where the system can, the new file has no name at all until it is
  // whole, so that not even a killed process leaves it behind; else it is
  // hidden under a name of its own (see hidden_name).
  std::string temp;
  int fd = -1;
  if (unnamed_allowed && ::access("/proc/self/fd", X_OK) == 0)
    fd = ::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string pattern = hidden_name(target, "XXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return 0;
    temp = name.data();
  }
  int handle = register_fd(fd);
  if (handle == 0) {
    if (!temp.empty()) ::unlink(temp.c_str());
    return 0;
  }
  BESIDE b;
  b.handle = handle;
  b.temp = temp;
  b.target = target;
  b.had_target = had;
  b.mode = had ? (st.st_mode & 07777) : new_file_mode();
  b.uid = had ? st.st_uid : uid_t(-1);
  b.gid = had ? st.st_gid : gid_t(-1);
  b.slot = temp.empty() ? -1 : take_signal_slot(temp);
  besides.push_back(b);
  return handle;
}

bool dosfs_replace(int handle) {
  if (is_memory_handle(handle)) {
    MEM_HANDLE* h = memory_handle_of(handle);
    if (!h || !h->beside) {
      dosfs_close(handle);
      return false;
    }
    MEM_REF temp = h->file;
    std::string target = h->target;
    dosfs_close(handle);
    MEM_REF f = memory_find(target.c_str());
    if (!f) {
      f = std::make_shared<MEM_FILE>();
      f->key = memory_key(target.c_str());
      memory.files.push_back(f);
    }
    f->borrowed = nullptr;
    f->borrowed_size = 0;
    f->owned = true;
    f->own = std::move(temp->own);
    return true;
  }
  if (!open_handles.count(handle)) return false;
  auto it = std::find_if(besides.begin(), besides.end(), [&](const BESIDE& b) { return b.handle == handle; });
  if (it == besides.end()) {
    // Written in place: only its close can still fail.
    open_handles.erase(handle);
    return ::close(handle) == 0;
  }
  const BESIDE b = *it;
  open_handles.erase(handle);
  bool ok = true;
  // The owner may be kept only by a privileged process; the group often.
  if (b.had_target && ::fchown(handle, b.uid, b.gid) != 0) {
    int kept_group = ::fchown(handle, uid_t(-1), b.gid);
    (void)kept_group;  // without it the file is the writer's, as a new one would be
  }
  if (::fchmod(handle, b.mode) != 0) ok = false;
  // A full disk or a quota may show itself only here or at the close.
  if (ok && ::fsync(handle) != 0) ok = false;
  // An unnamed file is named only now, for the rename.
  std::string temp = b.temp;
  int slot = b.slot;
  if (ok && temp.empty() && !name_unnamed(handle, b.target, &temp, &slot)) ok = false;
  if (::close(handle) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), b.target.c_str()) != 0) ok = false;
  if (!ok && !temp.empty()) ::unlink(temp.c_str());
  if (slot != b.slot) free_signal_slot(slot);
  if (ok) {
    // The rename itself on the disk; a folder that cannot be flushed
    // (some file systems) keeps the file all the same.
    int dir = ::open(folder_of(b.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      (void)::fsync(dir);
      ::close(dir);
    }
  }
  drop_beside(handle, false);  // a new file that failed is gone already
  return ok;
}

void dosfs_allow_unnamed(bool on) { unnamed_allowed = on; }

int dosfs_kept_folders() {
  if (listings.fd >= 0 && listings.owner == ::getpid()) take_folder_events();
  return int(listings.kept.size());
}

// ---- Ending on a signal ----

void dosfs_signal_message(const char* message) {
  int next = 1 - signal_message_at;
  std::snprintf(signal_messages[next], MESSAGE_MAX, "%s", message ? message : "");
  signal_message_at = next;
}

void dosfs_end_on_signals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = end_on_signal;
  sigemptyset(&sa.sa_mask);
  const int ends[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  for (int sig : ends) sigaddset(&sa.sa_mask, sig);
  for (int sig : ends) {
    // A signal ignored from the start stays ignored (nohup, a background
    // job of a shell without job control).
    struct sigaction now;
    if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

void dosfs_remove_on_signal(const char* dosname, bool on) {
  std::string p;
  // A memory file, or one that will land in memory, is no file to unlink.
  if (memory.only || memory_find(dosname) || !dosfs_resolve_create(dosname, &p)) return;
  std::string existing;
  if (dosfs_resolve(dosname, &existing)) p = existing;
  for (int i = 0; i < SIGNAL_SLOTS; i++) {
    if (signal_slots[i].used && p == signal_slots[i].path) {
      if (!on) free_signal_slot(i);
      return;
    }
  }
  if (on) take_signal_slot(p);
}

// ---- Files read to their end more than once ----

bool dosfs_irregular(const char* dosname) {
  if (MEM_REF f = memory_find(dosname)) return f->dir;
  if (memory.only) return false;
  std::string p;
  struct stat st;
  return dosfs_resolve(dosname, &p) && ::stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

FILE* dosfs_fopen_regular(const char* dosname, const char* mode, long max_bytes) {
  if (!mode || mode[0] != 'r') return nullptr;
  if (MEM_REF f = memory_find(dosname)) {
    if (f->dir || f->size() > size_t(max_bytes)) return nullptr;
    return dosfs_fopen(dosname, mode);
  }
  if (memory.only) return nullptr;
  std::string p;
  if (!dosfs_resolve(dosname, &p)) return nullptr;
  // Opened without waiting (a FIFO would wait for a writer), then looked
  // at through the descriptor itself, so that what is read is what was
  // looked at.
  int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > off_t(max_bytes)) {
    ::close(fd);
    return nullptr;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (std::strchr(mode, 'b')) {
    FILE* s = ::fdopen(fd, "rb");
    if (!s) ::close(fd);
    return s;
  }
  return text_stream(fd, nullptr);
}
