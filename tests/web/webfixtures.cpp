// webfixtures DIR: writes the browser tests' animations and pictures into
// DIR: an FLI of every chunk kind, FLCs of several sizes (one without a
// ring frame), a GIF, and damaged files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/fli.h"
#include "lib/fliread.h"
#include "lib/peekpoke.h"
#include "tests/flcread/pictures.h"
#include "tests/support/fli_bytes.h"
#include "tools/writers/flcwriter.h"
#include "tools/writers/gifwriter.h"

namespace {

std::string dir;

bool write(const char* name, const Bytes& b) {
  const std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

// A picture of bands, a box at a place that moves with k, and noise.
Bytes scene(int k) {
  Bytes p(64000);
  uint32_t seed = 12345u + uint32_t(k) * 7u;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      uint8_t v = uint8_t((x / 10 + y / 8) % 24 + 8);
      const int bx = 20 + k * 23 % 250, by = 30 + k * 11 % 140;
      if (x >= bx && x < bx + 40 && y >= by && y < by + 30) {
        seed = seed * 1103515245u + 12345u;
        v = uint8_t(100 + (seed >> 16) % 60);
      }
      if (y == (k * 7) % 200) v = uint8_t(200 + x % 40);
      p[size_t(y) * 320 + size_t(x)] = v;
    }
  return p;
}

Bytes cmap_payload(const uint8_t* cmap, int first, int count) {
  Bytes c;
  add16(c, 1);
  c.push_back(uint8_t(first));
  c.push_back(uint8_t(count == 256 ? 0 : count));
  c.insert(c.end(), cmap + first * 3, cmap + (first + count) * 3);
  return c;
}

// Byte runs, line by line: a positive count is a run, a negative one literals.
Bytes brun(const Bytes& p) {
  Bytes out;
  for (int y = 0; y < 200; y++) {
    const uint8_t* row = &p[size_t(y) * 320];
    Bytes line;
    int packets = 0;
    for (int x = 0; x < 320;) {
      int run = 1;
      while (x + run < 320 && run < 127 && row[x + run] == row[x]) run++;
      if (run >= 3) {
        line.push_back(uint8_t(run));
        line.push_back(row[x]);
        x += run;
      } else {
        int n = 0;
        while (x + n < 320 && n < 127 && !(x + n + 2 < 320 && row[x + n] == row[x + n + 1] && row[x + n] == row[x + n + 2])) n++;
        if (n == 0) n = 1;
        line.push_back(uint8_t(-n));
        line.insert(line.end(), row + x, row + x + n);
        x += n;
      }
      packets++;
    }
    out.push_back(uint8_t(packets));
    add(out, line);
  }
  return out;
}

// Word runs over the whole picture: a positive count repeats one word,
// a negative one gives that many words.
Bytes wrun(const Bytes& p) {
  Bytes body;
  unsigned ops = 0;
  const int words = 32000;
  auto word = [&](int i) { return unsigned(p[size_t(i) * 2]) | unsigned(p[size_t(i) * 2 + 1]) << 8; };
  for (int i = 0; i < words;) {
    int run = 1;
    while (i + run < words && run < 30000 && word(i + run) == word(i)) run++;
    if (run >= 2) {
      add16(body, unsigned(run));
      add16(body, word(i));
      i += run;
    } else {
      int n = 0;
      while (i + n < words && n < 200 && !(i + n + 1 < words && word(i + n) == word(i + n + 1))) n++;
      if (n == 0) n = 1;
      add16(body, unsigned(-n) & 0xFFFF);
      body.insert(body.end(), p.begin() + i * 2, p.begin() + (i + n) * 2);
      i += n;
    }
    ops++;
  }
  Bytes out;
  add16(out, ops);
  add(out, body);
  return out;
}

// The changes from `from` to `to` as one stream of packets from the first
// changed byte: a skip, then literals (positive) or a run (negative).
Bytes stream_delta(const Bytes& from, const Bytes& to) {
  size_t first = 0;
  while (first < 64000 && from[first] == to[first]) first++;
  Bytes out;
  if (first == 64000) {
    add16(out, 0);
    add16(out, 0);
    return out;
  }
  Bytes body;
  unsigned packets = 0;
  size_t pos = first;
  for (;;) {
    size_t skip_to = pos;
    while (skip_to < 64000 && from[skip_to] == to[skip_to]) skip_to++;
    if (skip_to == 64000) break;
    while (skip_to - pos > 255) {
      body.push_back(255);
      body.push_back(0);
      packets++;
      pos += 255;
    }
    body.push_back(uint8_t(skip_to - pos));
    pos = skip_to;
    size_t run = 1;
    while (pos + run < 64000 && run < 128 && to[pos + run] == to[pos]) run++;
    if (run >= 4) {
      body.push_back(uint8_t(-int(run)));
      body.push_back(to[pos]);
      pos += run;
    } else {
      size_t n = 0;
      while (pos + n < 64000 && n < 127 && from[pos + n] != to[pos + n]) n++;
      body.push_back(uint8_t(n));
      body.insert(body.end(), to.begin() + long(pos), to.begin() + long(pos + n));
      pos += n;
    }
    packets++;
  }
  add16(out, unsigned(first));
  add16(out, packets);
  add(out, body);
  return out;
}

void set_size(Bytes& b) {
  const uint32_t size = uint32_t(b.size());
  for (int i = 0; i < 4; i++) b[size_t(i)] = uint8_t(size >> (8 * i));
}

// Every FLI chunk kind: byte runs with the colours, line deltas, a change
// of some colours, a stream delta, word runs, a clear, a raw copy, and a
// ring frame back to frame 1.
Bytes every_chunk_fli() {
  uint8_t cmap[768], cmap2[768];
  for (int i = 0; i < 256; i++) {
    cmap[i * 3] = uint8_t(i % 64);
    cmap[i * 3 + 1] = uint8_t((i * 3) % 64);
    cmap[i * 3 + 2] = uint8_t(63 - i % 64);
  }
  std::memcpy(cmap2, cmap, 768);
  for (int i = 100; i < 160; i++) cmap2[i * 3 + 1] = uint8_t((i * 7) % 64);
  const Bytes p1 = scene(1), p2 = scene(2), p3 = scene(3), p4 = scene(4), p6 = scene(6), p7 = scene(7);
  Bytes b = fli_file_header(7, 5);
  add(b, frame({chunk(CK_CMAP, cmap_payload(cmap, 0, 256)), chunk(CK_BRUN, brun(p1))}));
  add(b, frame({line_change(p1, p2)}));
  add(b, frame({chunk(CK_CMAP, cmap_payload(cmap2, 100, 60)), chunk(CK_SBSRSC, stream_delta(p2, p3))}));
  add(b, frame({chunk(CK_WRUN, wrun(p4))}));
  add(b, frame({chunk(CK_CLEAR, {})}));
  add(b, frame({chunk(CK_COPY, p6)}));
  add(b, frame({chunk(CK_CMAP, cmap_payload(cmap, 100, 60)), line_change(p6, p7)}));
  add(b, frame({chunk(CK_BRUN, brun(p1))}));  // the ring frame
  set_size(b);
  // The encoders above are this file's own: each frame must decode whole
  // to the picture meant, or the fixture would test nothing.
  const Bytes* meant[] = {&p1, &p2, &p3, &p4, nullptr, &p6, &p7, &p1};
  TestForm form;
  size_t at = FLI_HEAD_SIZE;
  for (const Bytes* picture : meant) {
    const Bytes clear(64000, 0);
    if (!decode_fli_frame(&form.form, &b[at], 0) || form.pixels != (picture ? *picture : clear)) {
      std::fprintf(stderr, "webfixtures: frame at %zu of chunks.fli does not decode as meant\n", at);
      std::exit(1);
    }
    at += get32(&b[at]);
  }
  return b;
}

// Many small line deltas at speed 1: for the timing and the keys.
Bytes long_fli(int count) {
  std::vector<Bytes> pictures;
  for (int k = 0; k < count; k++) {
    Bytes p(64000, 1);
    for (int y = 90; y < 110; y++)
      for (int x = 0; x < 16; x++) p[size_t(y) * 320 + size_t((k * 2 + x) % 320)] = uint8_t(2 + k % 200);
    pictures.push_back(p);
  }
  uint8_t cmap[768];
  for (int i = 0; i < 768; i++) cmap[i] = uint8_t((i * 37) % 64);
  return delta_fli(pictures, 1, cmap);
}

Bytes flc(int w, int h, int count, uint32_t speed, bool ring, const std::vector<int>& kinds) {
  FlcLayout layout;
  layout.w = w;
  layout.h = h;
  layout.speed_ms = speed;
  layout.ring = ring;
  return flc_animation(layout, count, kinds, moving_scene, scene_cmap8);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: webfixtures DIR\n");
    return 2;
  }
  dir = argv[1];
  bool ok = true;
  const Bytes chunks = every_chunk_fli();
  ok = write("chunks.fli", chunks) && ok;
  ok = write("long.fli", long_fli(160)) && ok;
  const std::vector<int> kinds = {15, 7, 12, 16, 7};
  ok = write("s320.flc", flc(320, 200, 6, 40, true, kinds)) && ok;
  ok = write("s640.flc", flc(640, 480, 5, 40, true, kinds)) && ok;
  ok = write("odd161.flc", flc(161, 97, 6, 40, true, kinds)) && ok;
  ok = write("odd333.flc", flc(333, 211, 5, 40, false, {16, 12, 7})) && ok;
  ok = write("big1024.flc", flc(1024, 768, 30, 15, true, {15, 7})) && ok;
  // A picture made by our GIF writer; the tests make a second of another
  // size from it with ImageMagick.
  {
    Bytes p = scene(5);
    uint8_t cmap[768];
    for (int i = 0; i < 768; i++) cmap[i] = uint8_t((i * 13 + i / 3) % 64);
    ok = gif_write((dir + "/scene.gif").c_str(), p.data(), cmap) && ok;
  }
  // Damaged: cut inside frame 4, a frame of a bad size, and not an animation.
  {
    Bytes cut(chunks.begin(), chunks.begin() + long(chunks.size() * 55 / 100));
    ok = write("truncated.fli", cut) && ok;
    Bytes f = flc(320, 200, 6, 40, true, kinds);
    Bytes cutflc(f.begin(), f.begin() + long(f.size() * 60 / 100));
    ok = write("truncated.flc", cutflc) && ok;
    Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'};
    ok = write("hello.fli", text) && ok;
  }
  return ok ? 0 : 1;
}
