// The file requester run on the headless machine over a scratch tree:
// scripted keys and clicks, and what the requester shows and holds each
// time it waits for the next click or key.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "player/core/input.h"
#include "player/core/panel.h"
#include "player/core/player.h"
#include "player/ui/cursor.h"
#include "player/ui/field.h"
#include "player/ui/gadget.h"
#include "player/ui/list.h"
#include "player/ui/menu.h"
#include "player/ui/requester.h"
#include "tests/requester/tree.h"
#include "tests/ui/player_machine.h"

// Places on the requester's window.
struct AT {
  int x, y;
};
constexpr AT CANCEL{290, 188}, OK_BUTTON{245, 188}, ROOT_BUTTON{113, 136}, PARENT_BUTTON{133, 136},
    FIRST_DRIVE{153, 136}, WILDCARD_LABEL{200, 166}, DIR_LABEL{195, 150}, FILE_LABEL{195, 134},
    FILE_FIELD{260, 134}, DIR_FIELD{260, 150}, WILD_FIELD{275, 166}, UP_ARROW{10, 121},
    DOWN_ARROW{10, 191}, OUTSIDE{160, 50};
// The middle of the list's line n (0 = the first shown).
inline AT list_line(int n) { return AT{50, 120 + 8 * n}; }

enum : uint16_t {
  K_TAB = 0x0F09,
  K_ENTER = 0x1C0D,
  K_ESC = 0x011B,
  K_SPACE = 0x3920,
  K_BACKSPACE = 0x0E08,
  K_UP = 0x4800,
  K_DOWN = 0x5000,
  K_PGUP = 0x4900,
  K_PGDN = 0x5100,
  K_CTRL_D = 0x2004,
  K_CTRL_F = 0x2106,
  K_CTRL_W = 0x1117,
};

// The script of one scene, written as it happens.
struct Scene {
  HL_SCRIPT s;
  uint64_t t = 200;  // ms
  Scene& pause(uint64_t ms) {
    t += ms;
    return *this;
  }
  Scene& key(uint16_t k) {
    hl_key(&s, hl_ms(t), k);
    t += 60;
    return *this;
  }
  Scene& type(const std::string& text) {
    for (unsigned char c : text) key(uint16_t(0x1E00 | c));
    return *this;
  }
  Scene& move(AT p) {
    hl_pointer(&s, hl_ms(t), p.x, p.y);
    t += 30;
    return *this;
  }
  Scene& press() {
    hl_buttons(&s, hl_ms(t), 1);
    t += 30;
    return *this;
  }
  Scene& release() {
    hl_buttons(&s, hl_ms(t), 0);
    t += 60;
    return *this;
  }
  Scene& click(AT p) { return move(p).press().release(); }
  // The wheel turned by notches: towards the user (> 0, down) or away.
  Scene& wheel(int notches) {
    hl_wheel(&s, hl_ms(t), notches);
    t += 30;
    return *this;
  }
  Scene& hold(AT p, uint64_t ms) {
    move(p).press();
    t += ms;
    return release();
  }
};

// What the requester showed and held at one of its waits.
struct SNAP {
  std::vector<uint8_t> screen;
  std::string dir, file, wild;
  int top;
  int file_first;
  std::vector<std::string> names;
};

inline std::vector<SNAP>& snaps() {
  static std::vector<SNAP> s;
  return s;
}
inline std::function<void(int)>& at_wait() {
  static std::function<void(int)> f;
  return f;
}

inline void snap_requester() {
  SNAP sn;
  sn.screen.assign(mach_video_memory(), mach_video_memory() + 64000);
  sn.dir = req.dir_text;
  sn.file = req.file_text;
  sn.wild = req.wild_text;
  sn.top = req.list.top;
  sn.file_first = req.file_field.first;
  for (NAME_NODE* n = req.name_list; n; n = n->next) sn.names.push_back(n->name);
  snaps().push_back(sn);
  if (at_wait()) at_wait()(int(snaps().size()) - 1);
}

// The tree of the scene now running, removed even when the scene has to
// end the test process.
inline fs::path& scene_tree() {
  static fs::path p;
  return p;
}

[[noreturn]] inline void scene_out_of_events() {
  std::fprintf(stderr, "the scene ended with the program still waiting\n");
  std::error_code ec;
  fs::current_path("/", ec);
  if (!scene_tree().empty()) fs::remove_all(scene_tree(), ec);
  std::_Exit(3);
}

// A fresh player machine over a fresh tree, made current.
class RequesterScene : public testing::Test {
 protected:
  void SetUp() override {
    snaps().clear();
    at_wait() = nullptr;
    scene_tree() = tree.root;
  }
  void TearDown() override {
    scene_tree().clear();
    requester_wait_hook = nullptr;
    at_wait() = nullptr;
  }
  // Starts the machine on the scene's script; the screen holds a pattern
  // no interface colour matches.
  void start(Scene& sc) {
    sc.s.time_limit_us = (sc.t + 30000) * 1000;
    start_player_machine(sc.s);
    // The file name the requester keeps from an earlier use.
    std::snprintf(req.file_text, sizeof req.file_text, "%s", preset_file.c_str());
    after_start();
  }
  // The next scene on the same player: the machine starts again, the
  // player's and the requester's state go on as they were.
  void go_on(Scene& sc) {
    sc.s.time_limit_us = (sc.t + 30000) * 1000;
    hl_reset(sc.s);
    input_reset_state();
    cursor_reset_state();
    dos_set_vmode(0x13);
    mouse_present = mouse_reset();
    hook_timer();
    set_fast_timer();
    jset_colors(0, 256, display_form.cmap);
    find_ui_colours();
    after_start();
  }
  void after_start() {
    mach_on_quit(scene_out_of_events);
    std::snprintf(req.home_dir, sizeof req.home_dir, "%s", tree.dos().c_str());
    scan_drives();
    before = fill_screen_pattern();
    requester_wait_hook = snap_requester;
  }
  const char* run(Scene& sc, const char* question = "Load an animation file?", const char* suffix = ".FLI",
                  bool fresh = true) {
    if (fresh) start(sc);
    else go_on(sc);
    const char* r = file_requester(question, suffix);
    result = r ? r : "";
    returned = r != nullptr;
    return r;
  }
  std::string in_tree(const std::string& rel) const { return tree.dos(rel); }
  // F000.FLI, F001.FLI ... in the tree, n of them.
  void numbered_files(int n) {
    for (int i = 0; i < n; i++) {
      char name[16];
      std::snprintf(name, sizeof name, "F%03d.FLI", i);
      tree.file(name);
    }
  }

  ScratchTree tree;
  std::string preset_file;
  std::vector<uint8_t> before;
  std::string result;
  bool returned = false;
};

inline uint8_t colour(int role) { return ui_colours[role]; }
inline uint8_t at(const std::vector<uint8_t>& s, int x, int y) { return s[size_t(y) * 320 + size_t(x)]; }
