// Stand-ins for the pieces of the player that the interpreter reaches, for
// the tests that run it alone.
#pragma once

#include <cstdint>
#include <deque>

// The BIOS keyboard buffer as the interpreter sees it between items: key
// words, head first. Empty unless a test puts keys in.
extern std::deque<uint16_t> fake_keys;
