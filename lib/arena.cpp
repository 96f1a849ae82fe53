#include "lib/arena.h"

#ifdef FB_ALLOC_ARENA
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Blocks are cut one after another: [size][left redzone] block [redzone],
// the size kept in the left redzone, where only the arena reads it.
constexpr size_t kArena = size_t(8) << 20;
constexpr size_t kRedzone = 32;                // a multiple of the sanitizer's granule
constexpr size_t kHead = 16;                   // the size, ahead of the block
constexpr size_t kFreed = ~size_t(0);          // the size a freed block is left with
alignas(64) uint8_t arena[kArena];
size_t top = kRedzone;
size_t live = 0;  // blocks not freed yet
bool on = false;
bool poisoned = false;

// The size is read and written past the sanitizer (it lies in a redzone)
// rather than unpoisoned and poisoned again around each access.
__attribute__((no_sanitize("address"))) size_t head(const uint8_t* p) {
  return *reinterpret_cast<const size_t*>(p - kHead);
}

__attribute__((no_sanitize("address"))) void set_head(uint8_t* p, size_t n) {
  *reinterpret_cast<size_t*>(p - kHead) = n;
}

}  // namespace

void block_arena_use(bool enable) { on = enable; }

void* block_arena_take(size_t n) {
  if (!on) return nullptr;
  if (!poisoned) {
    ASAN_POISON_MEMORY_REGION(arena, kArena);
    poisoned = true;
  }
  size_t at = (top + kHead + 15) & ~size_t(15);
  if (n > kArena || at + n + kRedzone > kArena) return nullptr;
  uint8_t* p = arena + at;
  set_head(p, n);
  ASAN_UNPOISON_MEMORY_REGION(p, n);
  top = at + n + kRedzone;
  live++;
  return p;
}

bool block_arena_holds(const void* p) {
  auto a = reinterpret_cast<uintptr_t>(arena), q = reinterpret_cast<uintptr_t>(p);
  return q >= a && q < a + kArena;
}

size_t block_arena_size(const void* p) { return head(static_cast<const uint8_t*>(p)); }

void block_arena_free(void* block) {
  uint8_t* p = static_cast<uint8_t*>(block);
  size_t n = head(p);
  if (n == kFreed) {
    std::fputs("block arena: a block freed twice\n", stderr);
    std::abort();
  }
  ASAN_POISON_MEMORY_REGION(p, n);
  set_head(p, kFreed);
  live--;
}

void block_arena_reset() {
  if (live != 0) {
    std::fprintf(stderr, "block arena: %zu block(s) never freed\n", live);
    std::abort();
  }
  ASAN_POISON_MEMORY_REGION(arena, top);
  top = kRedzone;
}
#endif
