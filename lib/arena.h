// The fuzz build's block arena (built with FB_ALLOC_ARENA only): while it
// is on, the converter's allocator and the library's take their blocks
// from one arena that the harness empties between inputs, in place of the
// sanitizer's malloc, whose bookkeeping was a large part of a run that
// takes a block per scan line and a few whole pictures.
//
// Every byte of the arena that is not a live block is poisoned for
// AddressSanitizer: each block has a redzone on both sides, and a freed
// block is poisoned again and never handed out twice before the arena is
// emptied, so overruns, underruns, uses after free and double frees are
// still reported, and so is a use of any block after the input ends.
#pragma once

#include <cstddef>
#include <cstdlib>

#ifdef FB_ALLOC_ARENA
// Turns the arena on or off for the blocks taken next.
void block_arena_use(bool on);
// A block of n bytes, or null when the arena is off or has no room (the
// caller takes the block from malloc then).
void* block_arena_take(size_t n);
// Whether p is a block of the arena (live or freed).
bool block_arena_holds(const void* p);
// The size a live block of the arena was given.
size_t block_arena_size(const void* p);
// Frees a block of the arena; a block freed twice ends the process.
void block_arena_free(void* p);
// Empties the arena, every byte of it poisoned again. A block never freed
// is a leak: the process ends with a message, as LeakSanitizer would.
void block_arena_reset();
#endif

// A block from the arena while it is on and has room, else from malloc;
// without FB_ALLOC_ARENA, malloc alone.
inline void* block_take(size_t n) {
#ifdef FB_ALLOC_ARENA
  if (void* p = block_arena_take(n)) return p;
#endif
  return std::malloc(n);
}

// Frees a block block_take gave, whichever way it came (null is nothing).
inline void block_give_back(void* p) {
#ifdef FB_ALLOC_ARENA
  if (p && block_arena_holds(p)) {
    block_arena_free(p);
    return;
  }
#endif
  std::free(p);
}
