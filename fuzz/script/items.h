// The files a fuzzed script finds, all in memory: a short animation, a
// picture, a file that is neither, a damaged animation, a directory named
// like an animation, and two scripts (one links back to the fuzzed one).
#pragma once

// The fuzzed script itself is registered per input under this name.
extern const char FUZZ_SCRIPT_NAME[];

// Registers the items (once per process; they stay for every input).
void register_script_items();
