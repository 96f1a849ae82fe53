// The file layer's calls over the page's file, the display calls as
// nothing (the page owns timing and drawing), and the library's alerts as
// one message the page shows.
#include "web/host.h"

#include <cstring>

#include "lib/jfile.h"
#include "lib/misc.h"
#include "lib/vga.h"

namespace {

enum { HANDLE = 5 };  // the one handle there is; 0 means failure

struct HOST_FILE {
  uint32_t size;
  long pos;  // may stand past the end, as on a disk
  bool present;
  bool open;
};
HOST_FILE file;

char message[96];

void say(const char* text) { host_set_message(text); }
void out_of_memory() { say("Out of memory!"); }
void cant_find(const char*) { say("Can't read the file"); }
void truncated(const char*) { say("File truncated!"); }
void not_fli(const char*) { say("Isn't a FLI file, sorry"); }
void bad_frame() { say("Bad magic! Not a FLI frame."); }
void mangled(const char*) { say("File mangled"); }


}  // namespace

void host_set_file(uint32_t size) {
  file = HOST_FILE{size, 0, true, false};
  lib_alerts = LIB_ALERTS{out_of_memory, cant_find, truncated, not_fli, bad_frame, mangled};
}
uint32_t host_file_size() { return file.present ? file.size : 0; }

const char* host_message() { return message; }
void host_clear_message() { message[0] = 0; }
void host_set_message(const char* text) {
  // The first message says what went wrong; later ones follow from it.
  if (message[0]) return;
  std::strncpy(message, text, sizeof message - 1);
  message[sizeof message - 1] = 0;
}

// ---- The file layer ----

void (*jfile_request_observer)(int op, long piece) = nullptr;

int jcreate(const char*) { return 0; }
int jcreate_beside(const char*) { return 0; }
int jreplace(int) { return 0; }

int jopen(const char*, int mode) {
  if (!file.present || file.open || mode != 0) return 0;
  file.open = true;
  file.pos = 0;
  return HANDLE;
}

void jclose(int handle) {
  if (handle == HANDLE) file.open = false;
}

void gentle_close(int handle) {
  if (handle != 0) jclose(handle);
}

long jreadwrite(int handle, void* buffer, long count, int op) {
  if (handle != HANDLE || !file.open || op != JREAD || count <= 0) return 0;
  const long left = file.pos < long(file.size) ? long(file.size) - file.pos : 0;
  const uint32_t n = uint32_t(count < left ? count : left);
  if (n) web_read(uint32_t(file.pos), static_cast<uint8_t*>(buffer), n);
  file.pos += n;
  return long(n);
}

long jseek(int handle, long offset, int whence) {
  if (handle != HANDLE || !file.open || whence < 0 || whence > 2) return -1;
  long base = whence == 0 ? 0 : whence == 1 ? long(file.pos) : long(file.size);
  long to = base + offset;
  if (to < 0) return -1;
  // As on a disk, a place past the end may be sought; reads there give nothing.
  file.pos = to;
  return to;
}

// ---- The display, which here is the page's ----

void wait_vblank() {}
void wait_novblank() {}
void jset_colors(int, int, const uint8_t*) {}
