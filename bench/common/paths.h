// Files named on a benchmark's command line.
#pragma once

#include <string>
#include <vector>

// Takes the arguments that are not options (the files to time) out of
// argv, leaving the options for Google Benchmark.
inline std::vector<std::string> bench_take_paths(int* argc, char** argv) {
  std::vector<std::string> paths;
  int kept = 1;
  for (int i = 1; i < *argc; i++) {
    if (argv[i][0] != '-')
      paths.push_back(argv[i]);
    else
      argv[kept++] = argv[i];
  }
  *argc = kept;
  return paths;
}
