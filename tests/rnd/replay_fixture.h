// A working folder, the animation palette and the frame buffer as the frame
// loop sets them up, and the two passes over replay files as it runs them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "celbuild/celbuild.h"
#include "celbuild/ecpack.h"
#include "celbuild/rasta.h"
#include "celbuild/rnd.h"
#include "tests/support/scratch.h"
#include "tools/writers/rndwriter.h"

using Bytes = std::vector<uint8_t>;
using Verts = std::vector<std::pair<int, int>>;

class ReplayTest : public testing::Test {
 protected:
  SCRATCH_CWD scratch{"rnd"};  // the working directory for the whole test

  void SetUp() override {
    run_ended = -1;
    run_exit_hook = [](int) {};
    usevga = 0;
    llimit = 32767;
    tmap = 256;
    table.ct = static_cast<uint8_t*>(alloc(768));
    std::memcpy(table.ct, zvcmap, 768);
    table.nshades = 0;
    scrbuf = static_cast<uint8_t*>(alloc(64000));
    std::memset(scrbuf, 0xAA, 64000);
  }

  void TearDown() override {
    rnd_end();
    alloc_free(table.ct);
    table.ct = nullptr;
    alloc_free(scrbuf);
    scrbuf = nullptr;
    run_exit_hook = nullptr;
    run_ended = -1;
    llimit = 32767;
  }

  void put(const std::string& name, const Bytes& b) {
    ASSERT_TRUE(rnd_write_file((scratch.dir.path / name).string(), b));
  }

  // Pass 0 over the files, then the reduction when it is due.
  void merge(const std::vector<std::string>& names) {
    for (auto& n : names) {
      rnd_begin(n.c_str(), 0);
      rnd_end();
    }
    if (table.nshades > 256) compress_colors();
  }

  // Pass 1 for one file: the result of rnd_draw.
  int draw(const std::string& name) {
    rnd_begin(name.c_str(), 1);
    int ok = rnd_draw();
    rnd_end();
    return ok;
  }

  uint8_t px(int x, int y) const { return scrbuf[y * 320 + x]; }
};

// A file for the converter's device: header, the colour map, polygons.
inline Bytes replay(bool long_form, const Bytes& rgb) {
  Bytes b = rnd_header(long_form, RND_DEVICE(), "sample");
  rnd_put_cmap(b, rgb);
  return b;
}

inline Verts rect(int x0, int y0, int x1, int y1) {  // file coordinates
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}
