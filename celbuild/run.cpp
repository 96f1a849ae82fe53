// The converter's shared state, its allocator and its one way out.
#include "celbuild/run.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/arena.h"
#include "lib/misc.h"
#include "lib/vga.h"
#include "platform/dosfs.h"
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

FILE* drawing_fopen(const char* name) { return dosfs_fopen_regular(name, "rb", LONG_MAX); }

void run_abort() {
  std::fputs("Abnormal program termination\n", stderr);
  run_exit(3);
}

namespace {

// alloc and alloc_grow: a new block, or the block enlarged, or the end of
// the run when the heap cannot give it (or the test hook says it is
// exhausted).
void* take_block(void* block, long size) {
  void* p = nullptr;
  bool refuse = lib_fail_alloc_after == 0 || size < 0;
  if (lib_fail_alloc_after > 0) lib_fail_alloc_after--;
  if (!refuse) {
    size_t n = size > 0 ? static_cast<size_t>(size) : 1;
    if (!block) {
      p = block_take(n);
#ifdef FB_ALLOC_ARENA
    } else if (block_arena_holds(block)) {
      // Enlarged into a new block: the old one stays poisoned.
      if ((p = block_take(n))) {
        size_t old = block_arena_size(block);
        std::memcpy(p, block, old < n ? old : n);
        block_arena_free(block);
      }
#endif
    } else {
      p = std::realloc(block, n);
    }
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

void alloc_free(void* block) { block_give_back(block); }
