// Running a program entry in a child process on the headless machine.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/headless/headless.h"
#include "platform/headless/headless_internal.h"

namespace {

// Runs a program entry in a forked child and brings its results back through temporary files. The
// child writes capture and title records to one file and its standard streams to others, while the
// parent waits for it to end and only then reads them. The record writers and hl_read_captures
// share one byte layout, told apart by the leading magic, so a change to either side must be made
// in both.
const char RECORD_MAGIC[4] = {'F', 'B', 'C', 'P'};
const char TITLE_MAGIC[4] = {'F', 'B', 'T', 'T'};
constexpr uint32_t TITLE_MAX = 4096;
// Magic at 0, why at 4, time at 8 (8 bytes), then ticks, mode, dropped, DAC width, picture width
// and height at 16 to 36 in steps of 4.
constexpr size_t RECORD_HEADER = 40;

// Low byte first, whatever the host's order: 0x0102 is stored as 02 01 00 00.
void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put_u64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get_u32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint64_t get_u64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// A temporary file, unlinked when the holder goes.
struct TEMP_FILE {
  char path[64];
  int fd = -1;
  bool open() {
    const char* dir = std::getenv("TMPDIR");
    // A directory of at most 39 characters plus the 12 of the name and the terminator takes 52
    // bytes, so the trailing X's that mkstemp replaces are never cut off.
    std::snprintf(path, sizeof path, "%s/fbhl-XXXXXX", dir && std::strlen(dir) < 40 ? dir : "/tmp");
    fd = mkstemp(path);
    return fd >= 0;
  }
  ~TEMP_FILE() {
    if (fd >= 0) {
      close(fd);
      unlink(path);
    }
  }
};

std::string read_all(int fd) {
  std::string s;
  // Descriptors inherited over fork share one file offset, which the child's output has moved to
  // the end.
  lseek(fd, 0, SEEK_SET);
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, size_t(n));
  }
  return s;
}

bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    // A write may take fewer bytes than asked, so the loop carries on from where it stopped.
    ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

namespace hl {

bool write_record(FILE* f, const HL_CAPTURE& c, int mode, uint32_t dropped) {
  uint8_t head[RECORD_HEADER] = {};
  std::memcpy(head, RECORD_MAGIC, 4);
  put_u32(head + 4, uint32_t(c.why));
  put_u64(head + 8, c.us);
  put_u32(head + 16, c.ticks);
  put_u32(head + 20, uint32_t(mode));
  put_u32(head + 24, dropped);
  put_u32(head + 28, uint32_t(c.dac_bits));
  // A size of 0 x 0 tells the reader that the fixed 64000 bytes follow.
  put_u32(head + 32, uint32_t(c.extended.empty() ? 0 : c.width));
  put_u32(head + 36, uint32_t(c.extended.empty() ? 0 : c.height));
  // An extended mode's picture in place of mode 13h's 64000 bytes.
  const uint8_t* pixels = c.extended.empty() ? c.pixels : c.extended.data();
  const size_t n = c.extended.empty() ? sizeof c.pixels : c.extended.size();
  return std::fwrite(head, 1, sizeof head, f) == sizeof head && std::fwrite(pixels, 1, n, f) == n &&
         std::fwrite(c.dac, 1, sizeof c.dac, f) == sizeof c.dac;
}

bool write_title(FILE* f, const char* title) {
  size_t n = std::strlen(title);
  if (n > TITLE_MAX) n = TITLE_MAX;
  uint8_t head[8];
  std::memcpy(head, TITLE_MAGIC, 4);
  put_u32(head + 4, uint32_t(n));
  return std::fwrite(head, 1, sizeof head, f) == sizeof head && std::fwrite(title, 1, n, f) == n;
}

}  // namespace hl

bool hl_read_captures(const char* path, std::vector<HL_CAPTURE>* captures, HL_RESULT* final_state) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  bool ok = true;
  for (;;) {
    uint8_t head[RECORD_HEADER];
    // Only 8 bytes at first, because a title record's header is no longer than that; reading none
    // at all is the regular end of the file.
    size_t n = std::fread(head, 1, 8, f);
    if (n == 0) break;
    if (n == 8 && std::memcmp(head, TITLE_MAGIC, 4) == 0) {
      uint32_t len = get_u32(head + 4);
      std::string title(len <= TITLE_MAX ? len : 0, '\0');
      if (len > TITLE_MAX || std::fread(title.data(), 1, len, f) != len) {
        ok = false;
        break;
      }
      if (final_state) final_state->title = title;
      continue;
    }
    // A capture's header goes on for 32 more bytes. A short read leaves n below 40 and fails the
    // check below.
    if (n == 8) n += std::fread(head + 8, 1, sizeof head - 8, f);
    if (n != sizeof head || std::memcmp(head, RECORD_MAGIC, 4) != 0) {
      ok = false;
      break;
    }
    auto c = std::make_unique<HL_CAPTURE>();
    const uint32_t w = get_u32(head + 32), h = get_u32(head + 36);
    c->dac_bits = get_u32(head + 28) == 8 ? 8 : 6;
    c->mode = int(get_u32(head + 20));
    bool read_ok;
    if (w == 0 || h == 0) {
      read_ok = std::fread(c->pixels, 1, sizeof c->pixels, f) == sizeof c->pixels;
    } else if (w > 4096 || h > 4096) {
      read_ok = false;
    } else {
      c->width = int(w);
      c->height = int(h);
      std::memset(c->pixels, 0, sizeof c->pixels);
      c->extended.resize(size_t(w) * h);
      read_ok = std::fread(c->extended.data(), 1, c->extended.size(), f) == c->extended.size();
    }
    if (!read_ok || std::fread(c->dac, 1, sizeof c->dac, f) != sizeof c->dac) {
      ok = false;
      break;
    }
    uint32_t why = get_u32(head + 4);
    // A number beyond the enum is read as a plain wait.
    c->why = why <= HL_AT_EXIT ? HL_WHY(why) : HL_AT_WAIT;
    c->us = get_u64(head + 8);
    c->ticks = get_u32(head + 16);
    // The exit record fills only the final state and is not added to the captures; its dropped
    // count is the one reported.
    if (c->why == HL_AT_EXIT) {
      if (final_state) {
        final_state->have_final = true;
        final_state->final_frame = *c;
        final_state->final_mode = int(get_u32(head + 20));
        final_state->captures_dropped = get_u32(head + 24);
      }
    } else if (captures) {
      captures->push_back(std::move(*c));
    }
  }
  std::fclose(f);
  return ok;
}

bool hl_run(int (*entry)(int, char**), const std::vector<std::string>& argv,
            const HL_SCRIPT& script, const char* workdir, HL_RESULT* result) {
  *result = HL_RESULT();
  // Files, unlike pipes, never fill up and block the child while the parent is only waiting.
  TEMP_FILE out, err, caps, in;
  if (!out.open() || !err.open() || !caps.open() || !in.open()) return false;
  if (!write_all(in.fd, script.stdin_text.data(), script.stdin_text.size())) return false;
  // Text still buffered here would be copied by fork and turn up in the child's output too.
  std::fflush(stdout);
  std::fflush(stderr);

  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The child: its own standard streams, the script, then the entry.
    lseek(in.fd, 0, SEEK_SET);
    dup2(in.fd, 0);
    dup2(out.fd, 1);
    dup2(err.fd, 2);
    // The error stream is already redirected, so this message lands in result->err and the caller
    // sees status 126, with hl_run still returning true.
    if (workdir && chdir(workdir) != 0) {
      std::fprintf(stderr, "headless machine: cannot enter %s\n", workdir);
      _exit(126);
    }
    FILE* cf = fdopen(dup(caps.fd), "wb");
    hl::set_child(true);
    hl_reset(script);
    hl::set_capture_stream(cf);
    std::vector<std::string> args = argv;
    if (args.empty()) args.push_back("program");
    std::vector<char*> ptrs;
    // Pointers are taken once args is complete, since adding a string could move the others. The
    // closing null is not counted in argc.
    for (auto& a : args) ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    int status = entry(int(args.size()), ptrs.data());
    hl::finish_child();
    // _exit runs no destructors, so the temporary files stay for the parent to read and unlink.
    // The mask keeps the low byte: -1 becomes 255.
    _exit(status & 0xFF);
  }

  // The parent: wait, within the wall-clock limit.
  int wstatus = 0;
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    // WNOHANG returns 0 while the child runs, which leaves room for the time check and a 2 ms
    // sleep per round.
    pid_t r = waitpid(pid, &wstatus, WNOHANG);
    if (r == pid) break;
    if (r < 0) return false;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec >= script.wall_limit_s) {
      kill(pid, SIGKILL);
      // Reaps the killed child and fetches its status, normally -SIGKILL once converted below.
      waitpid(pid, &wstatus, 0);
      result->timed_out = true;
      break;
    }
    struct timespec pause = {0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(wstatus))
    result->status = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus))
    result->status = -WTERMSIG(wstatus);
  result->out = read_all(out.fd);
  result->err = read_all(err.fd);
  // Opened by path, so reading starts at the beginning. The return value is ignored because a
  // killed child can leave a cut-off last record; the whole ones before it are kept.
  hl_read_captures(caps.path, &result->captures, result);
  return true;
}
