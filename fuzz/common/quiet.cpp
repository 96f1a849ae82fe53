/*
 * Points stdout and stderr at one shared discarding stream, then restores the saved pair.
 */
#include "fuzz/common/quiet.h"

#include <cstdio>

namespace {

FILE* saved_out;
FILE* saved_err;

// A short count would be a write error to stdio.
ssize_t drop(void*, const char*, size_t size) { return ssize_t(size); }

FILE* sink() {
  static FILE* f = [] {
    cookie_io_functions_t io{nullptr, drop, nullptr, nullptr};
    FILE* s = fopencookie(nullptr, "w", io);
    if (s) setvbuf(s, nullptr, _IOFBF, 4096);
    return s;
  }();
  return f;
}

}  // namespace

void fuzz_quiet_begin() {
  // A repeated begin would save the sink itself as the original.
  if (!sink() || saved_out) return;
  std::fflush(stdout);
  std::fflush(stderr);
  saved_out = stdout;
  saved_err = stderr;
  stdout = sink();
  stderr = sink();
}

void fuzz_quiet_end() {
  if (!saved_out) return;
  std::fflush(stdout);
  stdout = saved_out;
  stderr = saved_err;
  // Null lets the next begin swap again.
  saved_out = saved_err = nullptr;
}
