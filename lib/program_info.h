// "--help" and "--version": answered on standard output before anything
// else of the command line is looked at, and only as the first argument and
// these exact words, so that every other argument keeps its meaning.
#pragma once

#include <cstdio>
#include <cstring>

// The text printed on standard output; the exit status: 0, or
// failure_status when standard output could not take it.
inline int print_answer(const char* text, int failure_status) {
  std::fputs(text, stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : failure_status;
}

// -1 when argv[1] is neither word; otherwise the text has been printed and
// the result is print_answer's.
inline int answer_help_or_version(int argc, char** argv, const char* help, const char* version,
                                  int failure_status) {
  if (argc < 2) return -1;
  const char* text = nullptr;
  if (std::strcmp(argv[1], "--help") == 0) text = help;
  if (std::strcmp(argv[1], "--version") == 0) text = version;
  if (!text) return -1;
  return print_answer(text, failure_status);
}
