// The converter's shared state, its allocator and its one way out.
#include "celbuild/run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef FB_ALLOC_ARENA
#include <sanitizer/asan_interface.h>
#endif

#include "lib/misc.h"
#include "lib/vga.h"
#include "platform/machine.h"

uint8_t* scrbuf;
uint8_t* cmap;
int usevga;

void (*run_exit_hook)(int status) = nullptr;
int run_ended = -1;
void (*run_release)() = nullptr;

void run_text_mode() {
  if (usevga) termvga();
}

void run_leave(int status) {
  // What was printed on standard output stays ahead of anything the exit
  // itself reports.
  std::fflush(stdout);
  std::fflush(stderr);
  if (run_release) run_release();
  mach_exit(status);
}

void run_exit(int status) {
  if (run_exit_hook) {
    std::fflush(stdout);
    std::fflush(stderr);
    run_ended = status;
    run_exit_hook(status);
    return;
  }
  run_leave(status);
}

void run_abort() {
  std::fputs("Abnormal program termination\n", stderr);
  run_exit(3);
}

namespace {

#ifdef FB_ALLOC_ARENA
// The fuzz build's allocator: blocks are cut one after another from one
// arena, which the harness empties between inputs (a replay file alone
// takes a block per scan line, and the sanitizer's malloc was a fifth of a
// run). Every byte of the arena that is not a live block is poisoned: each
// block is followed by a redzone of at least kRedzone bytes, and a freed
// block is poisoned again and never handed out twice in one input, so an
// overrun, an underrun and a use after free are still reported, as is a
// use of any block after the input ends. A block still live when the arena
// is emptied is a leak and ends the process, as LeakSanitizer would.
// Blocks the arena has no room for come from malloc.
constexpr size_t kArena = size_t(4) << 20;
constexpr size_t kRedzone = 32;  // a multiple of the sanitizer's granule
constexpr size_t kHead = 16;     // the block's size, kept ahead of it
alignas(64) uint8_t arena[kArena];
size_t arena_top = kRedzone;  // the first block's left redzone
size_t arena_live = 0;        // blocks of the arena not freed yet
bool arena_poisoned = false;
bool arena_on = false;

bool in_arena(const void* p) {
  auto a = reinterpret_cast<uintptr_t>(arena), q = reinterpret_cast<uintptr_t>(p);
  return q >= a && q < a + kArena;
}

size_t arena_size_of(const uint8_t* p) {
  size_t n;
  ASAN_UNPOISON_MEMORY_REGION(p - kHead, sizeof n);
  std::memcpy(&n, p - kHead, sizeof n);
  ASAN_POISON_MEMORY_REGION(p - kHead, sizeof n);
  return n;
}

// A block of n bytes from the arena, or null when it has no room.
void* arena_take(size_t n) {
  if (!arena_poisoned) {
    ASAN_POISON_MEMORY_REGION(arena, kArena);
    arena_poisoned = true;
  }
  size_t at = (arena_top + kHead + 15) & ~size_t(15);
  if (n > kArena || at + n + kRedzone > kArena) return nullptr;
  uint8_t* p = arena + at;
  ASAN_UNPOISON_MEMORY_REGION(p - kHead, sizeof n);
  std::memcpy(p - kHead, &n, sizeof n);
  ASAN_POISON_MEMORY_REGION(p - kHead, sizeof n);
  ASAN_UNPOISON_MEMORY_REGION(p, n);
  arena_top = at + n + kRedzone;
  arena_live++;
  return p;
}

constexpr size_t kFreed = ~size_t(0);  // the size a freed block is left with

void arena_free(void* block) {
  uint8_t* p = static_cast<uint8_t*>(block);
  size_t n = arena_size_of(p);
  if (n == kFreed) {
    std::fputs("alloc: a block freed twice\n", stderr);
    std::abort();
  }
  ASAN_POISON_MEMORY_REGION(p, n);
  ASAN_UNPOISON_MEMORY_REGION(p - kHead, sizeof n);
  std::memcpy(p - kHead, &kFreed, sizeof n);
  ASAN_POISON_MEMORY_REGION(p - kHead, sizeof n);
  arena_live--;
}

#endif

// alloc and alloc_grow: a new block, or the block enlarged, or the end of
// the run when the heap cannot give it (or the test hook says it is
// exhausted).
void* take_block(void* block, long size) {
  void* p = nullptr;
  bool refuse = lib_fail_alloc_after == 0 || size < 0;
  if (lib_fail_alloc_after > 0) lib_fail_alloc_after--;
  if (!refuse) {
    size_t n = size > 0 ? static_cast<size_t>(size) : 1;
#ifdef FB_ALLOC_ARENA
    if (block && in_arena(block)) {
      // Enlarged into a new block: the old one stays poisoned.
      if (!(p = arena_take(n))) p = std::malloc(n);
      if (p) {
        size_t old = arena_size_of(static_cast<uint8_t*>(block));
        std::memcpy(p, block, old < n ? old : n);
        arena_free(block);
      }
    } else if (!block && arena_on) {
      if (!(p = arena_take(n))) p = std::malloc(n);
    } else
#endif
      p = block ? std::realloc(block, n) : std::malloc(n);
  }
  if (!p) {
    run_text_mode();
    std::fflush(stdout);
    std::fputs("Not enough memory.", stderr);
    run_leave(255);
  }
  return p;
}

}  // namespace

void* alloc(long size) { return take_block(nullptr, size); }

void* alloc_grow(void* block, long size) { return take_block(block, size); }

void alloc_free(void* block) {
#ifdef FB_ALLOC_ARENA
  if (block && in_arena(block)) {
    arena_free(block);
    return;
  }
#endif
  std::free(block);
}

#ifdef FB_ALLOC_ARENA
void alloc_arena_use(bool on) { arena_on = on; }

void alloc_arena_reset() {
  if (arena_live != 0) {
    std::fprintf(stderr, "alloc: %zu block(s) of the run never freed\n", arena_live);
    std::abort();
  }
  ASAN_POISON_MEMORY_REGION(arena, arena_top);
  arena_top = kRedzone;
}
#endif
