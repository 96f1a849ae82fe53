// sysint: the services that pass only numbers, answered by the machine.
//
// INT 10h video mode, INT 11h equipment, INT 16h keyboard, INT 33h mouse and
// the DOS drive and calendar functions of INT 21h. Services that pass names
// or buffers (files, directories, find first/next) are direct calls in
// jfile and dosfs; asked for here they fail with "invalid function".
#include "lib/jfile.h"
#include "platform/dosfs.h"
#include "platform/machine.h"

namespace {

constexpr unsigned FLAGS_BASE = 0x0202;  // interrupts enabled, reserved bit 1
constexpr unsigned CARRY = 0x0001;
constexpr unsigned ZERO = 0x0040;

inline uint8_t hi(uint16_t w) { return uint8_t(w >> 8); }
inline uint8_t lo(uint16_t w) { return uint8_t(w); }
inline void set_lo(uint16_t* w, uint8_t v) { *w = uint16_t((*w & 0xFF00) | v); }
inline void set_hi(uint16_t* w, uint8_t v) { *w = uint16_t((*w & 0x00FF) | (v << 8)); }
inline uint16_t word(uint8_t h, uint8_t l) { return uint16_t((h << 8) | l); }

bool mouse_installed = false;  // the last reset found a driver

unsigned video(sysregs* r) {
  switch (hi(r->ax)) {
    case 0x00:
      mach_set_video_mode(lo(r->ax));
      break;
    case 0x0F: {
      int mode = mach_get_video_mode();
      r->ax = word(mode == 0x13 ? 40 : 80, uint8_t(mode));
      set_hi(&r->bx, 0);
      break;
    }
    default:
      break;
  }
  return FLAGS_BASE;
}

unsigned keyboard(sysregs* r) {
  switch (hi(r->ax)) {
    case 0x00:
    case 0x10:
      r->ax = mach_key_read();
      return FLAGS_BASE;
    case 0x01:
    case 0x11: {
      uint16_t key = 0;
      if (mach_key_waiting(&key)) {
        r->ax = key;
        return FLAGS_BASE;
      }
      return FLAGS_BASE | ZERO;
    }
    case 0x02:
    case 0x12:
      set_lo(&r->ax, uint8_t(mach_shift_flags()));
      return FLAGS_BASE;
    default:
      return FLAGS_BASE;
  }
}

// Without a driver the interrupt returns with the registers as they were.
unsigned mouse(sysregs* r) {
  switch (r->ax) {
    case 0x0000:
      mouse_installed = mach_mouse_reset();
      if (mouse_installed) {
        r->ax = 0xFFFF;
        r->bx = 2;
      }
      break;
    case 0x0003:
      if (mouse_installed) {
        r->bx = mach_mouse_buttons() & 3;
        // The driver's own position is not used by the programs; its
        // counters are what they read.
        r->cx = 0;
        r->dx = 0;
      }
      break;
    case 0x000B:
      if (mouse_installed) {
        int16_t dx = 0, dy = 0;
        mach_mouse_motion(&dx, &dy);
        r->cx = uint16_t(dx);
        r->dx = uint16_t(dy);
      }
      break;
    default:
      break;
  }
  return FLAGS_BASE;
}

// Drive numbers of INT 21h 1Ch and 36h: 0 the current drive, 1 A:, 3 C:.
bool drive_exists(uint8_t dl) {
  int drive = dl == 0 ? dosfs_get_drive() : dl - 1;
  return drive == 2;
}

unsigned dos(sysregs* r) {
  switch (hi(r->ax)) {
    case 0x0E:  // select drive: DL 0 = A:; AL = the number of drives
      dosfs_set_drive(lo(r->dx));
      set_lo(&r->ax, 3);
      return FLAGS_BASE;
    case 0x19:  // current drive: AL 0 = A:
      set_lo(&r->ax, uint8_t(dosfs_get_drive()));
      return FLAGS_BASE;
    case 0x1C:  // allocation data of a drive; AL FFh when there is none
      if (!drive_exists(lo(r->dx))) {
        set_lo(&r->ax, 0xFF);
        return FLAGS_BASE;
      }
      set_lo(&r->ax, 8);
      r->cx = 512;
      r->dx = 0xFFFF;
      return FLAGS_BASE;
    case 0x36:  // free space: AX FFFFh for a drive that is not there
      if (!drive_exists(lo(r->dx))) {
        r->ax = 0xFFFF;
        return FLAGS_BASE;
      }
      r->ax = 8;
      r->bx = 0xFFFF;
      r->cx = 512;
      r->dx = 0xFFFF;
      return FLAGS_BASE;
    case 0x2A: {  // date
      int year, month, day, weekday;
      mach_date(&year, &month, &day, &weekday);
      r->cx = uint16_t(year);
      r->dx = word(uint8_t(month), uint8_t(day));
      set_lo(&r->ax, uint8_t(weekday));
      return FLAGS_BASE;
    }
    case 0x2C: {  // time of day
      int hour, minute, second, hundredths;
      mach_time_of_day(&hour, &minute, &second, &hundredths);
      r->cx = word(uint8_t(hour), uint8_t(minute));
      r->dx = word(uint8_t(second), uint8_t(hundredths));
      return FLAGS_BASE;
    }
    default:
      r->ax = 1;  // invalid function
      return FLAGS_BASE | CARRY;
  }
}

}  // namespace

unsigned sysint(int intno, const sysregs* in, sysregs* out) {
  sysregs r = *in;
  unsigned flags = FLAGS_BASE;
  switch (intno) {
    case 0x10:
      flags = video(&r);
      break;
    case 0x11:
      r.ax = mach_equipment_word();
      break;
    case 0x16:
      flags = keyboard(&r);
      break;
    case 0x21:
      flags = dos(&r);
      break;
    case 0x33:
      flags = mouse(&r);
      break;
    default:
      break;
  }
  *out = r;
  return flags;
}
