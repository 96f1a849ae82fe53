// Scripted input for the interactive player's scenes: keys, pointer moves
// and clicks, each a given gap after the one before it.
#pragma once

#include <cstdint>

#include "platform/headless/headless.h"

struct Script {
  enum : uint16_t { QUIT_KEY = 0x1071, YES_KEY = 0x1579 };  // q, y
  HL_SCRIPT s;
  uint64_t ms = 200;
  Script& key(uint16_t k, uint64_t gap = 300) {
    hl_key(&s, hl_ms(ms += gap), k);
    return *this;
  }
  Script& move(int x, int y, uint64_t gap = 100) {
    hl_pointer(&s, hl_ms(ms += gap), x, y);
    return *this;
  }
  Script& click(int b = 1, uint64_t gap = 100) {
    hl_buttons(&s, hl_ms(ms += gap), uint16_t(b));
    hl_buttons(&s, hl_ms(ms += 50), 0);
    return *this;
  }
  Script& shift(uint16_t flags, uint64_t gap = 50) {
    hl_shift(&s, hl_ms(ms += gap), flags);
    return *this;
  }
  // "Exit player program?" and yes.
  Script& quit() { return key(QUIT_KEY).key(YES_KEY); }
};
