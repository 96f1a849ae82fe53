// The converter run whole inside a fuzz target: its files served from
// memory, its exits turned into a returned status, and the FLI it writes
// read back with the player's decoder and held against the pictures the
// writer was handed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FUZZ_DRAWING {
  const char* name;            // the name a list gives it
  std::vector<uint8_t> bytes;  // built once
};

// Fixed drawings, made on first use, each small and in a place of its own:
// "A.SLD", a slide of a few lines; "B.RND", a replay file with three
// colours and two polygons; "C.SLB", a
// library of the slides "BOX" and "LINE"; "D.SLD" and "D.RND" (the replay
// file is the one taken for a name without extension); "BAD.SLD", a slide
// cut short; "WIDE.RND", a replay file made for another device.
const std::vector<FUZZ_DRAWING>& fuzz_drawings();
// Serves every fixed drawing from memory.
void serve_fuzz_drawings();

// Runs "celbuild args..." on the memory files served so far, with every
// create landing in memory too. When the run succeeds, the FLI file named
// `output` must be finished, every frame of it must decode to the picture
// the writer was handed and the ring frame to the first: anything else
// aborts. The memory files are all forgotten afterwards. Returns the exit
// status.
// With `check`, that checks the output in place of the FLI checks.
int run_converter(const std::vector<std::string>& args, const char* output,
                  void (*check)(const char* output) = nullptr);
