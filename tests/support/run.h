// Running a program as a child process in a folder of its own, and the
// small file helpers that tests of whole programs share.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct RUN {
  int status = -1;
  std::string out, err;
};

inline std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::vector<uint8_t> read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string read_text(const std::filesystem::path& p) {
  std::vector<uint8_t> b = read_bytes(p);
  return std::string(b.begin(), b.end());
}

// True when the whole of b reached the file.
inline bool write_bytes(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return out.good();
}

inline void write_text(const std::filesystem::path& p, const std::string& s) {
  write_bytes(p, std::vector<uint8_t>(s.begin(), s.end()));
}

// Runs exe with args in workdir, standard input from `input`; the streams
// and the status pass through files in io (a folder apart from workdir, so
// the program's own files are all it leaves there). `shell_prefix` goes
// before the command (environment settings, limits).
inline RUN run_program(const std::filesystem::path& workdir, const std::filesystem::path& io,
                       const std::string& exe, const std::vector<std::string>& args,
                       const std::string& input = "", const std::string& shell_prefix = "") {
  std::filesystem::create_directories(io);
  write_text(io / "in", input);
  std::string cmd = "cd " + shell_quote(workdir.string()) + " && { " + shell_prefix + " " + shell_quote(exe);
  for (const auto& a : args) cmd += " " + shell_quote(a);
  cmd += " <" + shell_quote((io / "in").string()) + " >" + shell_quote((io / "out").string()) + " 2>" +
         shell_quote((io / "err").string()) + "; echo $? >" + shell_quote((io / "status").string()) + "; }";
  int rc = std::system(("sh -c " + shell_quote(cmd)).c_str());
  (void)rc;
  RUN r;
  r.out = read_text(io / "out");
  r.err = read_text(io / "err");
  r.status = std::atoi(read_text(io / "status").c_str());
  return r;
}

// Runs a shell command with both streams into the file `log`; returns the
// command's status (-1 when a signal ended it) and the output, and removes
// the log.
inline int shell_output(const std::filesystem::path& log, const std::string& command, std::string* output) {
  int rc = std::system(("( " + command + " ) >" + shell_quote(log.string()) + " 2>&1").c_str());
  *output = read_text(log);
  std::filesystem::remove(log);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
