/*
 * Hands out memory blocks and screen forms, compares and walks small data, and holds the default
 * alerts. Both allocators consult the same test countdown before block_take but differ on failure:
 * laskmem ends the program, while askmem raises an alert and returns null. A form is three
 * separate laskmem blocks, which free_screen gives back together.
 */
#include "lib/misc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/arena.h"

long lib_fail_alloc_after = -1;
void (*laskmem_exit)(int status) = nullptr;

bool ends_with_nocase(const char* s, const char* suffix) {
  size_t n = std::strlen(s), m = std::strlen(suffix);
  // Keeps the unsigned n - m below from wrapping.
  if (m > n) return false;
  for (size_t i = 0; i < m; i++)
    if (upper_case(uint8_t(s[n - m + i])) != upper_case(uint8_t(suffix[i]))) return false;
  return true;
}

// True when the test hook says the heap is exhausted now.
static bool heap_refuses() {
  if (lib_fail_alloc_after < 0) return false;
  // The count stays at 0 once reached: a setting of 2 lets two blocks through, then every request
  // is refused.
  if (lib_fail_alloc_after == 0) return true;
  lib_fail_alloc_after--;
  return false;
}

void* laskmem(long n) {
  void* p = nullptr;
  // A size of 0 still gets a block of one byte; negative sizes and those above 65535 fail.
  if (n >= 0 && n <= 65535 && !heap_refuses()) p = block_take(n > 0 ? size_t(n) : 1);
  if (!p) {
    std::fputs("Sorry, bub, not available.\n", stdout);
    std::fflush(stdout);
    std::fflush(stderr);
    if (laskmem_exit) laskmem_exit(1);
    std::_Exit(1);
  }
  return p;
}

void freemem(void* p) { block_give_back(p); }

VIDEO_FORM* alloc_big_screen(unsigned w, unsigned h) {
  VIDEO_FORM* f = static_cast<VIDEO_FORM*>(laskmem(sizeof(VIDEO_FORM)));
  f->x = 0;
  f->y = 0;
  f->w = uint16_t(w);
  f->h = uint16_t(h);
  f->bpr = uint16_t(w);
  f->ix = 0;
  // The product must fit laskmem's limit: 320 by 200 needs 64000 bytes, but 320 by 205 needs 65600
  // and ends the program.
  f->p = static_cast<uint8_t*>(laskmem(long(w) * long(h)));
  f->cmap = static_cast<uint8_t*>(laskmem(768));
  return f;
}

VIDEO_FORM* alloc_screen() { return alloc_big_screen(320, 200); }

void free_screen(VIDEO_FORM* form) {
  if (!form) return;
  freemem(form->p);
  freemem(form->cmap);
  freemem(form);
}

void copy_form(const VIDEO_FORM* source, VIDEO_FORM* dest) {
  // The sizes are fixed whatever w and h say, so both forms need 64000 pixel bytes.
  std::memcpy(dest->p, source->p, 64000);
  std::memcpy(dest->cmap, source->cmap, 768);
}

static void print_out_of_memory() { std::fputs("Out of memory!\n", stderr); }
static void print_cant_find(const char* name) {
  std::fprintf(stderr, "Sorry Reelvu can't find:\n%s\n", name ? name : "");
}
static void print_truncated(const char* name) {
  std::fprintf(stderr, "%s\nFile truncated!\n", name ? name : "");
}
static void print_not_fli(const char* name) {
  std::fprintf(stderr, "%s\nIsn't a FLI file, sorry\n", name ? name : "");
}
static void print_bad_frame() { std::fputs("Bad magic! Not a FLI frame.\n", stderr); }
static void print_mangled(const char* name) {
  std::fprintf(stderr, "File mangled:\n%s\n", name ? name : "");
}

LIB_ALERTS lib_alerts = {print_out_of_memory, print_cant_find, print_truncated,
                         print_not_fli,       print_bad_frame, print_mangled};

void* askmem(unsigned n) {
  void* p = nullptr;
  if (!heap_refuses()) p = block_take(n > 0 ? n : 1);
  if (!p) lib_alerts.out_of_memory();
  return p;
}

void gentle_freemem(void* p) { block_give_back(p); }

void* chain_nth(void* first, int n) {
  void* r = first;
  // A chain that ends early gives null; n of 0 or less gives first itself.
  while (n > 0 && r) {
    r = *static_cast<void**>(r);
    n--;
  }
  return r;
}
