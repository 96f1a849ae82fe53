// A scratch folder tree for the requester's tests: a folder of the case's
// own, made current while the case runs; the old current folder is put
// back and the tree removed when it ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

class ScratchTree {
 public:
  ScratchTree() : scratch("reqtree"), root(scratch.path), old(fs::current_path()) { fs::current_path(root); }
  ~ScratchTree() {
    std::error_code ec;
    fs::current_path(old, ec);
    // Folders a case made unreadable are opened again so they can go.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
    }
  }
  void file(const std::string& rel, const std::string& text = "x") { write_text(root / rel, text); }
  void dir(const std::string& rel) { fs::create_directories(root / rel); }
  // The tree in DOS form: "C:\TMP\..." (letters as on the disk).
  std::string dos(const std::string& rel = "") const {
    std::string p = (rel.empty() ? root : root / rel).string();
    for (char& c : p)
      if (c == '/') c = '\\';
    return "C:" + p;
  }

  SCRATCH_DIR scratch;
  fs::path root, old;
};
