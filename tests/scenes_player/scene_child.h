// The child side of the interactive player's scenes: the real program
// entry, with an animation loaded the way the FILE menu loads one, and a
// look at the screen each time the main loop is about to wait for input.
//
// Each look prints one line on standard output:
//   wait <n> frame <frame_number> depth <interface_depth> speed <speed> ticks <clock>
// and a line starting with "BAD" when the loop waits with the interface
// nested wrongly, with anything but the current frame outside the menu bar
// and the control panel, or, with the interface taken off for a moment,
// with anything but the current frame and its colours anywhere.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/fliread.h"
#include "lib/misc.h"
#include "platform/machine.h"
#include "player/core/input.h"
#include "player/core/playback.h"
#include "player/core/player.h"
#include "player/ui/menu.h"
#include "player/ui/requester.h"

struct SCENE_CHILD {
  std::string name;                    // the animation loaded at the first wait; empty: none
  std::vector<std::vector<uint8_t>> frames;  // the open animation's pictures, frame 1 first
  std::string decoded;                 // the name those pictures were read from
  int waits = 0;
  int bad = 0;
};

inline SCENE_CHILD& scene_child() {
  static SCENE_CHILD s;
  return s;
}

// The pictures of an animation, read with a handle of their own (up to
// the first frame that cannot be read; nothing is reported).
inline std::vector<std::vector<uint8_t>> decode_pictures(const char* name) {
  const LIB_ALERTS reporting = lib_alerts;
  lib_alerts.cant_find = lib_alerts.truncated = lib_alerts.not_fli = lib_alerts.mangled = [](const char*) {};
  lib_alerts.bad_frame = lib_alerts.out_of_memory = [] {};
  struct PUT_BACK {
    LIB_ALERTS a;
    ~PUT_BACK() { lib_alerts = a; }
  } put_back{reporting};
  std::vector<std::vector<uint8_t>> out;
  FLI_HEAD h;
  int handle = open_fli(name, &h);
  if (!handle) return out;
  std::vector<uint8_t> pixels(64000, 0), cmap(768, 0);
  VIDEO_FORM f{0, 0, 320, 200, 320, pixels.data(), cmap.data(), 0};
  for (unsigned i = 0; i < h.frames; i++) {
    if (!next_fli_frame(name, handle, &f, 0)) break;
    out.push_back(pixels);
  }
  jclose(handle);
  return out;
}

inline void scene_bad(const char* what, int a = 0, int b = 0) {
  SCENE_CHILD& s = scene_child();
  if (s.bad++ < 20) std::printf("BAD %s %d %d at wait %d\n", what, a, b, s.waits);
}

inline void scene_look() {
  SCENE_CHILD& s = scene_child();
  if (s.waits == 0 && !s.name.empty()) {
    interface_off();
    load_animation(s.name.c_str());
    interface_on();
  }
  // An animation loaded from the FILE menu is checked against its own
  // pictures.
  if (anim_open && s.decoded != current_name) {
    s.frames = decode_pictures(current_name);
    s.decoded = current_name;
  }
  s.waits++;
  std::printf("wait %d frame %d depth %d speed %d ticks %u\n", s.waits, frame_number,
              interface_depth, fli_header.speed, clock_ticks());
  if (interface_depth != 1) scene_bad("depth", interface_depth);
  if (anim_open && frame_number >= 1 && size_t(frame_number) <= s.frames.size()) {
    const std::vector<uint8_t>& want = s.frames[size_t(frame_number - 1)];
    // Rows 8 to 182 lie between the bar and the control panel; the cursor
    // is never on the screen between two waits.
    const int from = 8 * 320, to = 183 * 320;
    if (std::memcmp(display_form.p + from, want.data() + from, size_t(to - from)) != 0) {
      int i = from;
      while (display_form.p[i] == want[size_t(i)]) i++;
      scene_bad("pixel", i % 320, i / 320);
    }
    // And what the interface covers is the frame too: taken off, it must
    // leave the frame whole, and the DAC as the frame's colours.
    interface_off();
    if (std::memcmp(display_form.p, want.data(), 64000) != 0) {
      int i = 0;
      while (display_form.p[i] == want[size_t(i)]) i++;
      scene_bad("under the interface", i % 320, i / 320);
    }
    if (std::memcmp(mach_dac(), display_form.cmap, 768) != 0) scene_bad("dac");
    interface_on();
  }
}

// argv: program [animation]
inline int scene_entry(int argc, char** argv) {
  SCENE_CHILD& s = scene_child();
  if (argc > 1) {
    s.name = argv[1];
    s.frames = decode_pictures(argv[1]);
    s.decoded = argv[1];
  }
  player_loop_wait_hook = scene_look;
  // Each wait of the file requester is counted on a line of its own.
  requester_wait_hook = [] { std::printf("requester %s\n", req.dir_text); };
  char* args[] = {argv[0], nullptr};
  return reelvu_main(1, args);
}

// The lines of a child's output that start with `word`.
inline std::vector<std::string> lines_with(const std::string& out, const char* word) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    if (line.rfind(word, 0) == 0) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// The frame numbers the loop waited on, in order.
inline std::vector<int> frames_waited_on(const std::string& out) {
  std::vector<int> frames;
  for (const std::string& l : lines_with(out, "wait ")) {
    int n, f;
    if (std::sscanf(l.c_str(), "wait %d frame %d", &n, &f) == 2) frames.push_back(f);
  }
  return frames;
}
