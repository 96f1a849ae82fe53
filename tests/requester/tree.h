// A scratch folder tree for the requester's tests: made fresh for each
// case under the system's temporary folder, made current, and removed
// (with the old current folder back) when the case ends.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/run.h"

namespace fs = std::filesystem;

class ScratchTree {
 public:
  ScratchTree() {
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("reqtree-") + (t ? t->name() : "x") + "-" +
                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    for (char& c : name)
      if (c == '/') c = '_';
    root = fs::temp_directory_path() / name;
    fs::create_directories(root);
    old = fs::current_path();
    fs::current_path(root);
  }
  ~ScratchTree() {
    std::error_code ec;
    fs::current_path(old, ec);
    // Folders a case made unreadable are opened again so they can go.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
    }
    fs::permissions(root, fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
  }
  void file(const std::string& rel, const std::string& text = "x") { write_text(root / rel, text); }
  void dir(const std::string& rel) { fs::create_directories(root / rel); }
  // The tree's root in DOS form: "C:\TMP\..." (letters as on the disk).
  std::string dos(const std::string& rel = "") const {
    std::string p = (rel.empty() ? root : root / rel).string();
    for (char& c : p)
      if (c == '/') c = '\\';
    return "C:" + p;
  }

  fs::path root, old;
};
