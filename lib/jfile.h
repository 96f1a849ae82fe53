// The file layer over handles, and sysint, the one door to the machine's
// services that pass only numbers.
#pragma once

#include <cstdint>

struct sysregs {
  uint16_t ax, bx, cx, dx, si, di, ds, es;
};
// Issues service intno (0x10 video, 0x11 equipment, 0x16 keyboard, 0x21 DOS
// drive/time functions, 0x33 mouse) on the machine. Returns the flags word:
// bit 0 carry (failure, error code in ax), bit 6 zero flag.
unsigned sysint(int intno, const sysregs* in, sysregs* out);

enum { JREAD = 0x3F, JWRITE = 0x40 };

// The largest list or script either program reads (both read theirs to
// the end more than once): 16 MiB.
constexpr long TEXT_INPUT_MAX = 16L << 20;
enum { JREADWRITE_PIECE = 49152 };

int jcreate(const char* name);
int jopen(const char* name, int mode);
void jclose(int handle);
void gentle_close(int handle);
long jreadwrite(int handle, void* buffer, long count, int op);
long jseek(int handle, long offset, int whence);

// A file written whole before it takes the place of the old one: jcreate_beside
// gives a handle to write it through (0 on failure, as jcreate), jreplace
// puts it in the place of the file the name leads to once it is complete,
// and returns 1 when that was done (flushed to the disk, renamed in one
// step). The handle is closed either way. jclose without jreplace throws
// the new file away and leaves the old one as it was.
int jcreate_beside(const char* name);
int jreplace(int handle);

// Test hook: when set, called with the size of every piece jreadwrite asks
// the system to move (at most JREADWRITE_PIECE bytes each).
extern void (*jfile_request_observer)(int op, long piece);
