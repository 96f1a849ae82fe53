// Screen forms and memory.
#pragma once

#include <cstdint>

// Letter case as DOS and the interface see it: only "a" to "z" and "A" to
// "Z" change; every other byte stays as it is.
inline int upper_case(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
inline int lower_case(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
// True when s ends with suffix, letter case aside.
bool ends_with_nocase(const char* s, const char* suffix);

// A 6-bit colour level (its low six bits) at 8 bits a channel, as the
// display shows it: (v << 2) | (v >> 4), so 0 stays 0 and 63 becomes 255.
inline uint8_t widen_level(unsigned v) {
  v &= 63;
  return uint8_t((v << 2) | (v >> 4));
}

struct VIDEO_FORM {
  int16_t x, y;
  uint16_t w, h;
  uint16_t bpr;
  uint8_t* p;     // bpr * h pixel bytes, row 0 first
  uint8_t* cmap;  // 768 bytes of 6-bit red, green, blue
  uint16_t ix;
};

// Converter allocation: never returns null. When the heap cannot give the
// block it prints "Sorry, bub, not available.\n" and ends with status 1:
// through laskmem_exit when the program has set its own way out there (it
// does not return), else at once.
void* laskmem(long n);
extern void (*laskmem_exit)(int status);
void freemem(void* p);
VIDEO_FORM* alloc_big_screen(unsigned w, unsigned h);
VIDEO_FORM* alloc_screen();
void free_screen(VIDEO_FORM* form);
void copy_form(const VIDEO_FORM* source, VIDEO_FORM* dest);

// Player allocation: null after the "Out of memory!" alert.
void* askmem(unsigned n);
void gentle_freemem(void* p);
// Follows a chain of records whose first field is the pointer to the next.
void* chain_nth(void* first, int n);

// The player's alerts, reached from the library through these hooks so that
// the library knows nothing of the player's interface. The player sets them
// at start-up; until then they print the message on the error stream.
struct LIB_ALERTS {
  void (*out_of_memory)();
  void (*cant_find)(const char* name);
  void (*truncated)(const char* name);
  void (*not_fli)(const char* name);
  void (*bad_frame)();
  void (*mangled)(const char* name);
};
extern LIB_ALERTS lib_alerts;

// Test hook: when set, the allocators behave as if the heap were exhausted
// once this many further blocks have been handed out (-1: never).
extern long lib_fail_alloc_after;
