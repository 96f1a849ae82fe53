// Mode 13h display access: modes, DAC loading, retrace waits.
#pragma once

#include <cstdint>

void initvga();   // mode 0x13, then display memory cleared to 0
void termvga();   // text mode 3
int dos_get_vmode();
void dos_set_vmode(int mode);
// Loads DAC registers with 6-bit levels (on a DAC switched to 8 bits, the
// same colours at 8 bits a channel).
void jset_colors(int start, int count, const uint8_t* rgb);
// The same with levels of 8 bits a channel: exact on a DAC switched to 8
// bits, the upper six bits on a 6-bit one.
void jset_colors8(int start, int count, const uint8_t* rgb);
void cset_colors(const uint8_t* chunk_payload);
void wait_vblank();
void wait_novblank();
// Lets the display show display memory as it stands (cheap; call it freely
// while drawing straight into the screen).
void vga_update();
// The 64000 bytes of display memory.
uint8_t* vga_screen();
