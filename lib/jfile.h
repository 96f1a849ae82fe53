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
enum { JREADWRITE_PIECE = 49152 };

int jcreate(const char* name);
int jopen(const char* name, int mode);
void jclose(int handle);
void gentle_close(int handle);
long jreadwrite(int handle, void* buffer, long count, int op);
long jseek(int handle, long offset, int whence);

// Test hook: when set, called with the size of every piece jreadwrite asks
// the system to move (at most JREADWRITE_PIECE bytes each).
extern void (*jfile_request_observer)(int op, long piece);
