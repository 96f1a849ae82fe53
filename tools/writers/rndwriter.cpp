/*
 * Builds replay data in a growing byte vector: rnd_header returns the start, and the rnd_put
 * functions append records in call order. Numbers wider than a byte go through put16, low byte
 * first. rnd_write_file then stores the finished vector.
 */
#include "tools/writers/rndwriter.h"

#include <cstdio>
#include <cstring>

namespace {

// Keeps the low 16 bits, so -1 becomes FF FF.
void put16(std::vector<uint8_t>& out, int v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t((v >> 8) & 0xFF));
}

}  // namespace

std::vector<uint8_t> rnd_header(bool long_form, const RND_DEVICE& dev, const std::string& name) {
  static const char sig[] = "Tonalizer Rendering Slide\r\n";
  std::vector<uint8_t> out(sig, sig + 27);
  if (long_form) {
    out.push_back('W');
    out.resize(40, 0);  // bytes 28 to 39 are not interpreted
    // A 70-byte name fills the field up to offset 110 with no terminating zero; shorter ones are
    // zero-padded.
    std::string n = name.substr(0, 70);
    out.insert(out.end(), n.begin(), n.end());
    out.resize(110, 0);
  } else {
    out.push_back(0);
  }
  out.push_back(dev.type);
  out.push_back(dev.level);
  put16(out, dev.xdots);
  put16(out, dev.ydots);
  put16(out, dev.ncolour);
  put16(out, int(dev.maxintens));
  put16(out, int(dev.nshades));
  put16(out, int(dev.pixhgt));
  put16(out, int(dev.pixwid));
  put16(out, dev.btest);
  return out;
}

void rnd_put_code(std::vector<uint8_t>& out, int code) { out.push_back(uint8_t(code - 2000)); }

void rnd_put_cmap_entry(std::vector<uint8_t>& out, int index, int red, int green, int blue) {
  rnd_put_code(out, 2008);
  put16(out, index);
  put16(out, red);
  put16(out, green);
  put16(out, blue);
}

void rnd_put_cmap(std::vector<uint8_t>& out, const std::vector<uint8_t>& rgb) {
  rnd_put_code(out, 2007);
  // One or two leftover bytes are ignored: seven bytes give entries 0 and 1.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    rnd_put_cmap_entry(out, int(i / 3), rgb[i], rgb[i + 1], rgb[i + 2]);
  rnd_put_code(out, 2009);
}

void rnd_put_poly_head(std::vector<uint8_t>& out, int colour, int nvert) {
  rnd_put_code(out, 2010);
  put16(out, 0);
  put16(out, colour);
  put16(out, 0);
  put16(out, nvert);
}

// Nine bytes precede the vertices, so a triangle takes 21.
void rnd_put_poly(std::vector<uint8_t>& out, int colour,
                  const std::vector<std::pair<int, int>>& vertices, unsigned flags, int ecolour) {
  rnd_put_code(out, 2010);
  put16(out, int(flags));
  put16(out, colour);
  put16(out, ecolour);
  put16(out, int(vertices.size()));
  for (auto& v : vertices) {
    put16(out, v.first);
    put16(out, v.second);
  }
}

bool rnd_write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and a failed flush
  // also gives false.
  return std::fclose(f) == 0 && ok;
}
