// Writer of rendering replay files, for the samples and the tests: a header
// in the short or the long form, then records appended one by one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct RND_DEVICE {
  int xdots = 320, ydots = 200, ncolour = 256;
  unsigned maxintens = 63, nshades = 64;
  unsigned pixhgt = 13100, pixwid = 10000;
  int btest = 0;
  uint8_t type = 0, level = 0;
};

// The signature and header: 46 bytes in the short form, 128 in the long
// form (variant "W", with the name in bytes 40 to 109).
std::vector<uint8_t> rnd_header(bool long_form, const RND_DEVICE& dev = RND_DEVICE(),
                                const std::string& name = "");

void rnd_put_code(std::vector<uint8_t>& out, int code);  // one code byte (code - 2000)
void rnd_put_cmap_entry(std::vector<uint8_t>& out, int index, int red, int green, int blue);
// RDCMAPB, entries 0 .. n - 1 from rgb (three bytes each), RDCMAPE.
void rnd_put_cmap(std::vector<uint8_t>& out, const std::vector<uint8_t>& rgb);
// One RDPOLY record; vertices in file coordinates (y counts upward).
void rnd_put_poly(std::vector<uint8_t>& out, int colour,
                  const std::vector<std::pair<int, int>>& vertices, unsigned flags = 0,
                  int ecolour = 0);
// One RDPOLY record whose vertex count field says nvert, whatever follows.
void rnd_put_poly_head(std::vector<uint8_t>& out, int colour, int nvert);

bool rnd_write_file(const std::string& path, const std::vector<uint8_t>& bytes);
