// Names for the cases of parameterised tests, made from each case's own
// description, so that test lists read as sentences rather than bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

inline std::string case_identifier(const char* text, size_t index) {
  std::string id = std::to_string(index);
  bool gap = true;
  for (const char* c = text ? text : ""; *c; c++) {
    unsigned char ch = static_cast<unsigned char>(*c);
    bool alnum = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    if (alnum) {
      if (gap) id += '_';
      id += char(ch);
      gap = false;
    } else {
      gap = true;
    }
  }
  return id;
}

// For cases whose record has a `what` text.
struct CaseNameFromWhat {
  template <class T>
  std::string operator()(const testing::TestParamInfo<T>& info) const {
    return case_identifier(info.param.what, info.index);
  }
};

// For cases whose record has a `name` text.
struct CaseNameFromName {
  template <class T>
  std::string operator()(const testing::TestParamInfo<T>& info) const {
    return case_identifier(info.param.name, info.index);
  }
};
