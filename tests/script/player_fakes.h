// Stand-ins for the pieces of the player that the interpreter reaches, for
// programs that run it alone (tests, the fuzz target).
#pragma once

#include <cstdint>
#include <deque>

// The BIOS keyboard buffer as the interpreter sees it between items: key
// words, head first. Empty unless a test puts keys in.
extern std::deque<uint16_t> fake_keys;
