// The monkey: 10,000 random events on the interactive screen with an
// animation open: keys from the whole PC key table, pointer moves across
// the screen and beyond its edges, presses, holds and releases of both
// buttons, pauses. Each time the main loop waits again, the interface is
// on exactly once and the screen between the bar and the panel is the
// current frame (the child checks; see scene_child.h). The FILE items open
// the file requester over a folder of animations, damaged ones and others.
// When QUIT is answered yes the program is started again on the events that
// are left.
//
// The seed is printed; FB_MONKEY_SEED=<n> replays a run.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/scenes_player/scene_files.h"

namespace {

// Key words of the PC keyboard: every letter plain, shifted, with Ctrl and
// with Alt, the digits, the punctuation, the function keys in all four
// shift states, the editing and cursor keys, the keypad's + and -.
std::vector<uint16_t> pc_keys() {
  std::vector<uint16_t> k;
  const char* letters = "qwertyuiopasdfghjklzxcvbnm";
  const uint8_t scans[26] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                             0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                             0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
  for (int i = 0; i < 26; i++) {
    const uint16_t s = uint16_t(scans[i] << 8);
    const char c = letters[i];
    k.push_back(uint16_t(s | uint8_t(c)));
    k.push_back(uint16_t(s | uint8_t(c - 32)));
    k.push_back(uint16_t(s | uint8_t(c - 'a' + 1)));
    k.push_back(s);
  }
  const char* digits = "1234567890";
  for (int i = 0; i < 10; i++) k.push_back(uint16_t((0x02 + i) << 8 | uint8_t(digits[i])));
  for (uint16_t w : {0x011B, 0x1C0D, 0x0E08, 0x0F09, 0x3920, 0x0C2D, 0x0D3D, 0x0D2B, 0x1A5B, 0x1B5D,
                     0x273B, 0x2827, 0x2960, 0x2B5C, 0x332C, 0x342E, 0x352F, 0x353F, 0x4E2B,
                     0x4A2D, 0x4700, 0x4800, 0x4900, 0x4B00, 0x4D00, 0x4F00, 0x5000, 0x5100,
                     0x5200, 0x5300, 0x4500, 0x4600, 0x372A, 0xE00D})
    k.push_back(w);
  for (int f = 0; f < 10; f++) {
    k.push_back(uint16_t((0x3B + f) << 8));
    k.push_back(uint16_t((0x54 + f) << 8));
    k.push_back(uint16_t((0x5E + f) << 8));
    k.push_back(uint16_t((0x68 + f) << 8));
  }
  return k;
}

HL_EVENT event(uint64_t at, HL_KIND kind) {
  HL_EVENT e{};
  e.at = at;
  e.in_ticks = false;
  e.kind = kind;
  return e;
}

std::vector<HL_EVENT> monkey_events(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const std::vector<uint16_t> keys = pc_keys();
  std::vector<HL_EVENT> events;
  uint64_t t = 300000;
  uint16_t buttons = 0;
  while (int(events.size()) < count) {
    t += uint64_t(pick(2, 40)) * 1000;
    const int what = pick(0, 99);
    if (what < 38) {
      HL_EVENT e = event(t, HL_POINTER);
      e.x = pick(-40, 359);
      e.y = pick(-40, 239);
      // Often near the bar or the panel, where most of the interface is.
      if (what < 12) e.y = pick(-5, 36);
      else if (what < 24) e.y = pick(180, 205);
      events.push_back(e);
    } else if (what < 62) {
      HL_EVENT e = event(t, HL_KEY);
      e.key = keys[size_t(pick(0, int(keys.size()) - 1))];
      events.push_back(e);
    } else if (what < 63 && pick(0, 1)) {
      // "q" answered with "y": the program ends and starts again.
      HL_EVENT q = event(t, HL_KEY);
      q.key = 0x1071;
      events.push_back(q);
      HL_EVENT y = event(t += uint64_t(pick(50, 300)) * 1000, HL_KEY);
      y.key = 0x1579;
      events.push_back(y);
    } else if (what < 65) {
      // F then F, G or S: the file requester for an animation, a picture
      // or a script, with the pointer in its half of the screen.
      HL_EVENT f = event(t, HL_KEY);
      f.key = 0x2166;
      events.push_back(f);
      HL_EVENT item = event(t += uint64_t(pick(50, 300)) * 1000, HL_KEY);
      item.key = std::array<uint16_t, 3>{0x2166, 0x2267, 0x1F73}[size_t(pick(0, 2))];
      events.push_back(item);
      HL_EVENT e = event(t += uint64_t(pick(20, 200)) * 1000, HL_POINTER);
      e.x = pick(0, 319);
      e.y = pick(103, 199);
      events.push_back(e);
    } else if (what < 95) {
      // Presses, holds and releases of either button.
      const int b = pick(0, 9);
      buttons = uint16_t(b < 4 ? buttons ^ 1 : b < 7 ? buttons ^ 2 : b < 8 ? 3 : 0);
      HL_EVENT e = event(t, HL_BUTTONS);
      e.buttons = buttons;
      events.push_back(e);
    } else {
      t += uint64_t(pick(100, 700)) * 1000;  // a pause
    }
  }
  events.resize(size_t(count));
  return events;
}

uint32_t monkey_seed() {
  if (const char* s = std::getenv("FB_MONKEY_SEED")) return uint32_t(std::strtoul(s, nullptr, 10));
  return std::random_device{}();
}

TEST(Monkey, TenThousandRandomEventsKeepTheScreenAndTheInterfaceWhole) {
  const uint32_t seed = monkey_seed();
  std::cout << "monkey seed " << seed << " (FB_MONKEY_SEED=" << seed << " replays it)" << std::endl;
  RecordProperty("seed", std::to_string(seed));
  SceneFolder folder;
  const std::string animation = folder.animation(6, 3);
  // The FILE menu's items open the requester over this tree.
  folder.requester_tree();
  const std::vector<HL_EVENT> events = monkey_events(seed, 10000);

  size_t next = 0;   // first event not yet delivered
  uint64_t base = 0; // the time of the events at which this run started
  int runs = 0, waits = 0, requester_waits = 0;
  std::set<std::string> requester_dirs;
  while (next < events.size()) {
    HL_SCRIPT s;
    for (size_t i = next; i < events.size(); i++) {
      HL_EVENT e = events[i];
      e.at -= base;
      s.events.push_back(e);
    }
    s.time_limit_us = events.back().at - base + 3000000;
    s.max_captures = 0;
    s.wall_limit_s = 240;
    HL_RESULT r;
    ASSERT_TRUE(hl_run(scene_entry, {"reelvu", animation}, s, folder.dir.c_str(), &r));
    runs++;
    ASSERT_FALSE(r.timed_out) << "seed " << seed;
    ASSERT_EQ(r.status, 0) << "seed " << seed << "\n" << r.err;
    const std::vector<std::string> bad = lines_with(r.out, "BAD");
    ASSERT_TRUE(bad.empty()) << "seed " << seed << ", run " << runs << ": " << bad.front();
    ASSERT_TRUE(r.have_final);
    waits += int(lines_with(r.out, "wait ").size());
    for (const std::string& l : lines_with(r.out, "requester ")) {
      requester_waits++;
      requester_dirs.insert(l.substr(10));
    }
    // The run ended on a "yes" to QUIT (or at the end of the events): go
    // on with the events after that moment.
    const uint64_t end = base + r.final_frame.us;
    while (next < events.size() && events[next].at <= end) next++;
    base = end;
  }
  std::cout << "monkey: " << runs << " runs, the loop waited " << waits << " times, the requester "
            << requester_waits << " times in " << requester_dirs.size() << " directories" << std::endl;
  EXPECT_GT(runs, 1) << "QUIT answered yes restarts the program";
  EXPECT_GT(waits, 1000);
}

}  // namespace
