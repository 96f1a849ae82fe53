// Mode 13h display access over the machine: modes through the BIOS video
// service, DAC loading through its ports, retrace waits.
#include "lib/vga.h"

#include <cstring>

#include "lib/jfile.h"
#include "lib/misc.h"
#include "lib/peekpoke.h"
#include "platform/machine.h"

void dos_set_vmode(int mode) {
  sysregs r{};
  r.ax = uint16_t(mode);  // AH 00h (set mode) for every value below 256
  sysint(0x10, &r, &r);
}

int dos_get_vmode() {
  sysregs r{};
  r.ax = 0x0F00;
  sysint(0x10, &r, &r);
  return r.ax & 0xFF;
}

void initvga() {
  dos_set_vmode(0x13);
  std::memset(mach_video_memory(), 0, 64000);
}

void termvga() { dos_set_vmode(3); }

// One DAC register: the index, then red, green and blue.
static inline void load_register(int index, const uint8_t* rgb) {
  mach_port_out(0x3C8, uint8_t(index));
  mach_port_out(0x3C9, rgb[0]);
  mach_port_out(0x3C9, rgb[1]);
  mach_port_out(0x3C9, rgb[2]);
}

void jset_colors(int start, int count, const uint8_t* rgb) {
  if (mach_dac_width() == 8) {
    // A DAC switched to 8 bits takes the same colours at 8 bits a channel.
    for (int i = 0; i < count; ++i) {
      const uint8_t* c = rgb + i * 3;
      const uint8_t wide[3] = {widen_level(c[0]), widen_level(c[1]), widen_level(c[2])};
      load_register((start + i) & 255, wide);
    }
    return;
  }
  for (int i = 0; i < count; ++i) load_register((start + i) & 255, rgb + i * 3);
}

void jset_colors8(int start, int count, const uint8_t* rgb) {
  if (mach_dac_width() == 8) {
    for (int i = 0; i < count; ++i) load_register((start + i) & 255, rgb + i * 3);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const uint8_t* c = rgb + i * 3;
    const uint8_t six[3] = {uint8_t(c[0] >> 2), uint8_t(c[1] >> 2), uint8_t(c[2] >> 2)};
    load_register((start + i) & 255, six);
  }
}

void cset_colors(const uint8_t* chunk_payload) {
  const uint8_t* p = chunk_payload;
  unsigned packets = get16(p);
  p += 2;
  int index = 0;
  for (unsigned k = 0; k < packets; ++k) {
    index = (index + p[0]) & 255;
    int count = p[1] ? p[1] : 256;
    p += 2;
    for (int i = 0; i < count; ++i) {
      load_register(index, p);
      p += 3;
      index = (index + 1) & 255;
    }
  }
}

void wait_vblank() { mach_wait_retrace(); }
void wait_novblank() { mach_wait_no_retrace(); }

uint8_t* vga_screen() { return mach_video_memory(); }

void vga_update() { mach_update(); }
