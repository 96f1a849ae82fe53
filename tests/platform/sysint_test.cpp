// sysint answering the BIOS, mouse driver and DOS services from the machine.
#include <gtest/gtest.h>

#include "lib/jfile.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"

namespace {

// Calls sysint with interrupt numbers and register values as a DOS program would, and checks the
// registers and flags that come back. The tests script a headless machine and install it with
// hl_reset, so input and time are known beforehand. The same sysregs serves as input and output,
// so an answer overwrites the request and ax is loaded again before the next function. ZF and CF
// are the zero and carry bits of the x86 flags.
constexpr unsigned ZF = 0x40, CF = 0x01;

unsigned call(int intno, sysregs* r) { return sysint(intno, r, r); }

TEST(Sysint, KeyboardWaitingReadAndShift) {
  HL_SCRIPT s;
  hl_key(&s, hl_us(0), 0x3B00);
  hl_shift(&s, hl_us(0), 0x04);
  hl_reset(s);
  sysregs r{};
  r.ax = 0x0100;
  unsigned f = call(0x16, &r);
  EXPECT_FALSE(f & ZF);
  EXPECT_EQ(r.ax, 0x3B00);
  r.ax = 0x0100;  // still there: 01h leaves it in the buffer
  EXPECT_FALSE(call(0x16, &r) & ZF);
  r.ax = 0x0000;
  call(0x16, &r);
  EXPECT_EQ(r.ax, 0x3B00);
  r.ax = 0x0100;
  // Function 00h took the key out of the buffer, and the zero flag now reports it empty.
  EXPECT_TRUE(call(0x16, &r) & ZF);
  r.ax = 0x0200;
  call(0x16, &r);
  EXPECT_EQ(r.ax & 0xFF, 0x04);
}

TEST(Sysint, MouseResetMotionAndButtons) {
  HL_SCRIPT s;
  hl_pointer(&s, hl_us(0), 10, 20);
  hl_buttons(&s, hl_us(0), 2);
  hl_reset(s);
  sysregs r{};
  call(0x33, &r);
  EXPECT_EQ(r.ax, 0xFFFF);
  r.ax = 3;
  call(0x33, &r);
  EXPECT_EQ(r.bx, 2);
  r.ax = 0x0B;
  call(0x33, &r);
  // The scripted position 10, 20 comes back as 40, 80, four counts of motion to each unit. Reading
  // also clears the counts.
  EXPECT_EQ(int16_t(r.cx), 40);
  EXPECT_EQ(int16_t(r.dx), 80);
  r.ax = 0x0B;
  call(0x33, &r);  // no motion since
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);
}

TEST(Sysint, WithoutAMouseTheRegistersComeBackUnchanged) {
  HL_SCRIPT s;
  s.no_mouse = true;
  hl_reset(s);
  for (uint16_t fn : {0x0000, 0x0003, 0x000B}) {
    // The registers hold distinct values, so one that is cleared or swapped shows up. For function
    // 0, ax staying 0 instead of becoming 0xFFFF is how a program learns that there is no mouse.
    sysregs r{fn, 0x1111, 0x2222, 0x3333, 0, 0, 0, 0};
    sysregs before = r;
    call(0x33, &r);
    EXPECT_EQ(r.ax, before.ax) << fn;
    EXPECT_EQ(r.bx, before.bx) << fn;
    EXPECT_EQ(r.cx, before.cx) << fn;
    EXPECT_EQ(r.dx, before.dx) << fn;
  }
}

TEST(Sysint, VideoModeAndEquipment) {
  hl_reset(HL_SCRIPT());
  sysregs r{};
  r.ax = 0x0F00;
  call(0x10, &r);
  EXPECT_EQ(r.ax & 0xFF, 3);
  r.ax = 0x0013;
  call(0x10, &r);
  r.ax = 0x0F00;
  call(0x10, &r);
  EXPECT_EQ(r.ax & 0xFF, 0x13);
  r.ax = 0;
  call(0x11, &r);
  EXPECT_EQ(r.ax & 1, 0);  // no floppies
}

TEST(Sysint, DosDrivesTimeAndUnknownFunctions) {
  hl_reset(HL_SCRIPT());
  sysregs r{};
  r.ax = 0x1900;
  call(0x21, &r);
  EXPECT_EQ(r.ax & 0xFF, 2);  // C:
  // Here dl is 0 for the current drive and then counts from 1, so 3 is C:. Function 19h above
  // counts from 0 and calls the same drive 2.
  struct {
    uint8_t dl;
    bool exists;
  } drives[] = {{0, true}, {1, false}, {3, true}, {4, false}, {26, false}};
  for (auto d : drives) {
    r = sysregs{};
    r.ax = 0x1C00;
    r.dx = d.dl;
    call(0x21, &r);
    EXPECT_EQ((r.ax & 0xFF) != 0xFF, d.exists) << int(d.dl);
  }
  // This moves the machine's clock on by 90.25 s, from 12:00:00 to 12:01:30.25.
  hl_advance_us(90 * 1000000ull + 250000);
  r.ax = 0x2C00;
  call(0x21, &r);
  EXPECT_EQ(r.cx, (12 << 8) | 1);  // 12:01
  EXPECT_EQ(r.dx, (30 << 8) | 25);  // 30.25 s
  r.ax = 0x4700;  // a service that passes a buffer is not reached here
  unsigned f = call(0x21, &r);
  EXPECT_TRUE(f & CF);
  EXPECT_EQ(r.ax, 1);
}

}  // namespace
