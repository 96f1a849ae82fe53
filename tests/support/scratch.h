// A folder of a test's own in the temporary directory, removed with
// everything in it when the test is done.
//
// Its name is one path component made from the running test's full name
// (a parameterised case such as "Suite/Case.Test/3" becomes
// "Suite_Case_Test_3") and a random number, so that no case makes a
// subfolder, parallel runs never share a folder, and removing it removes
// all the test made.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

inline std::string scratch_component(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    out += keep ? c : '_';
  }
  return out;
}

// The running test's suite and name, as one folder name.
inline std::string scratch_test_name() {
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  if (!t) return "no_test";
  return scratch_component(std::string(t->test_suite_name()) + "_" + t->name());
}

struct SCRATCH_DIR {
  std::filesystem::path path;

  explicit SCRATCH_DIR(const std::string& prefix = "fb") {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() /
           (scratch_component(prefix) + "_" + scratch_test_name() + "_" + std::to_string(rd()) +
            std::to_string(rd()));
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    std::filesystem::create_directories(path, ec);
  }
  ~SCRATCH_DIR() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  SCRATCH_DIR(const SCRATCH_DIR&) = delete;
  SCRATCH_DIR& operator=(const SCRATCH_DIR&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path / name; }
  std::string str() const { return path.string(); }
};

// A scratch folder that is also the working directory while it lives; the
// directory the test was in is put back before the folder goes.
struct SCRATCH_CWD {
  SCRATCH_DIR dir;
  std::filesystem::path back;

  explicit SCRATCH_CWD(const std::string& prefix = "fb") : dir(prefix), back(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.path);
  }
  ~SCRATCH_CWD() {
    std::error_code ec;
    std::filesystem::current_path(back, ec);
  }
  SCRATCH_CWD(const SCRATCH_CWD&) = delete;
  SCRATCH_CWD& operator=(const SCRATCH_CWD&) = delete;
};
