// What the browser build puts in place of the host: the file layer over one
// file whose bytes the page holds, and the display calls the readers make.
#pragma once

#include <cstdint>

// The bytes of the open file come from the page, copied straight into the
// reader's own buffer: `web_read(pos, dest, n)` copies n bytes from file
// position pos (the caller keeps within the file).
extern "C" void web_read(uint32_t pos, uint8_t* dest, uint32_t n);

// Makes a file of `size` bytes the one that jopen opens (any name).
void host_set_file(uint32_t size);
uint32_t host_file_size();

// The last message of the readers ("File truncated!" and the like), empty
// when none; host_clear_message forgets it.
const char* host_message();
void host_clear_message();
void host_set_message(const char* text);
