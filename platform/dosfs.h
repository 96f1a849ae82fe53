// The DOS view of the host's files.
//
// Drive C: is the host's root; "C:\HOME\ME\A.FLI", "\home\me\a.fli" and
// "/home/me/a.fli" name one file. Names are matched without regard to case,
// component by component: the exact name first, else the first entry in
// byte order that matches ignoring case. A created file gets its last
// component as given; the directories before it are found as above. The
// entries of a folder searched that way are kept while the kernel reports
// no change to it: a change made by anyone is seen by the next lookup.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The host path for a DOS name of an existing file or directory; false when
// some component cannot be found.
bool dosfs_resolve(const char* dosname, std::string* hostpath);
// The host path under which a file of this DOS name is created: directories
// resolved as above, the last component as given. False when a directory is
// missing.
bool dosfs_resolve_create(const char* dosname, std::string* hostpath);

// Handle-based file access (what INT 21h 3Ch..42h gave). Handles are never
// 0, which means "no file". Results: handle or 0; bytes moved or -1; the new
// position or -1.
int dosfs_create(const char* dosname);
int dosfs_open(const char* dosname, int mode);  // 0 read, 1 write, 2 both
void dosfs_close(int handle);
long dosfs_read(int handle, void* buffer, unsigned long count);
long dosfs_write(int handle, const void* buffer, unsigned long count);
long dosfs_seek(int handle, long offset, int whence);  // 0 start, 1 current, 2 end

// Replacing a file whole. dosfs_create_beside opens, for writing, a new
// file in the folder of the file the name leads to (the one matched
// ignoring case; for a symbolic link, the file it points to). Where the
// system allows, it has no name until it is put in place (a killed process
// leaves nothing); else it is hidden under a name that clashes with no
// other and does not end in the name's extension. Nothing is changed on
// the disk but that new file. 0 when the output
// could not be written: an existing file that may not be written, a folder
// that is missing or takes no new file, a directory. An existing output
// that is no regular file (a device) is opened as it is, and written in
// place.
int dosfs_create_beside(const char* dosname);
// For a handle of dosfs_create_beside: flushes the new file to the disk,
// gives it the old file's permission bits (a new output: 0666 less the
// umask), closes it and renames it over the old file in one step. False,
// with the new file removed and the old one as it was, when any of that
// fails. The handle is closed either way. dosfs_close on such a handle
// removes the new file instead: the old one stays.
bool dosfs_replace(int handle);
// Test hook: off, new files are always hidden ones with a name, as on a
// file system that cannot make unnamed files.
void dosfs_allow_unnamed(bool on);
// Test hook: the folders whose entries are kept for matching names
// ignoring case (see dosfs_resolve), while nothing in them changes.
int dosfs_kept_folders();

// Ending on a signal. From dosfs_end_on_signals on, SIGINT, SIGTERM, SIGHUP
// and SIGPIPE remove the new files of replacements under way and the files
// named to dosfs_remove_on_signal, write the message last given to
// dosfs_signal_message on the error stream, and end the process as the
// signal would have (its default action, raised again). SIGXFSZ is
// ignored: a file-size limit makes a write come up short, as a full disk
// does, instead of ending the process. Handlers a program has put on these
// signals before are replaced; one that was ignored stays ignored (nohup).
// Without dosfs_end_on_signals the message and the files are only recorded.
void dosfs_end_on_signals();
void dosfs_signal_message(const char* message);
// A file (by its DOS name) that goes when a signal ends the process; off:
// no more. At most a few at a time.
void dosfs_remove_on_signal(const char* dosname, bool on);

// Reading a file that is to be read to its end more than once: a stream
// as dosfs_fopen gives for mode (a reading mode), but only over a regular
// file of at most max_bytes. A FIFO, a device or a terminal is refused
// before anything is read from it (it is not even waited for), as is a
// longer file: null, as for a file that cannot be opened.
FILE* dosfs_fopen_regular(const char* dosname, const char* mode, long max_bytes);
// True when the name leads to something that is there but is no regular
// file: a directory, a FIFO, a device, a socket. Nothing is opened.
bool dosfs_irregular(const char* dosname);

// Stream access. Mode "r" or "rt" reads text: CR LF arrives as LF and a
// Ctrl-Z ends the file. "rb" reads raw bytes. "w"/"wt"/"wb" create or empty
// the file. The stream is an ordinary FILE*: fgets, fgetc, fread, rewind,
// fseek and fclose work on it (text streams seek only to 0).
FILE* dosfs_fopen(const char* dosname, const char* mode);

bool dosfs_exists(const char* dosname);
bool dosfs_remove(const char* dosname);
// True when both names lead to one existing file, whatever letter case,
// path, drive form or link each takes to get there (one device and inode).
bool dosfs_same_file(const char* a, const char* b);

// The last component of a name, after the last "/" or "\" (and after a
// drive letter): the part that DOS rules about "." look at.
const char* dosfs_last_component(const char* name);
// The first "." of the last component, or null when it holds none.
const char* dosfs_first_dot(const char* name);

// Current drive and directory. The drive is always C: (2, counting A: as 0).
int dosfs_get_drive();
bool dosfs_set_drive(int drive);
// The current directory of C: in DOS form without drive and leading "\":
// "HOME\ME" for /home/me (letters as on the disk, separators "\").
std::string dosfs_get_dir();
// The same, false when the host cannot tell (the directory was removed, or
// its name is too long to read): "" alone is the root.
bool dosfs_read_dir(std::string* dir);
bool dosfs_set_dir(const char* dosdir);

// Find first / find next over a pattern with "*" and "?" (matched ignoring
// case). Attribute 0x10 marks directories. A search that has reported its
// last entry (or found none) holds nothing; dosfs_find_close ends one early
// and may be called again.
struct DOS_FIND {
  char name[256];
  uint8_t attrib;
  uint32_t size;
  // private to dosfs
  void* impl;
};
bool dosfs_find_first(const char* pattern, int attrib, DOS_FIND* f);
bool dosfs_find_next(DOS_FIND* f);
void dosfs_find_close(DOS_FIND* f);

// Memory files: names served from buffers, for programs that must not touch
// the disk (fuzz targets, tests). A memory name matches a name the program
// gives when the two are equal ignoring case, with "/" and "\" alike and a
// leading "C:" dropped; no directory is looked at. Handle opens, streams
// (binary and text), existence checks, resolving and removal find memory
// files before the disk.
//
// Registers (or replaces) a memory file whose bytes are the caller's: they
// are not copied and must stay valid until the file is replaced, removed or
// cleared, or until it is first written (which copies them).
void dosfs_memory_file(const char* name, const void* data, size_t size);
// Registers a memory directory: it exists, but opens as a file fail.
void dosfs_memory_dir(const char* name);
// With memory_only on, names that are not memory files are not found (the
// disk is never looked at) and every file created lands in memory. Off by
// default: only creates of names that are already memory files land there.
void dosfs_memory_only(bool on);
// The bytes of a memory file as they stand (written ones included); false
// when the name is no memory file. The pointer is valid until the file next
// changes.
bool dosfs_memory_contents(const char* name, const uint8_t** data, size_t* size);
// Forgets every memory file and closes the handles open on them; memory_only
// goes off. Streams still open keep reading what they had.
void dosfs_memory_clear();
// Handles open on memory files (a program that forgets to close one is
// seen here).
int dosfs_memory_open_handles();
