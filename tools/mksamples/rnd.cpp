// Rendering replay samples: a shaded hexagonal prism turning over a sky
// that darkens towards dusk, one rendering per frame (TURN00.RND ...
// TURN31.RND, short and long headers in turn), listed in RENDER.LST. The
// sky's colours change with every frame, so the frames hold more than 256
// colours together and the converter reduces the palette. MIXED.LST puts
// some of the renderings between slides.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/mksamples/mksamples.h"
#include "tools/writers/rndwriter.h"
#include "tools/writers/slidewriter.h"

namespace {

const int kFrames = 32;
const int kSides = 6;
const double kPi = 3.14159265358979323846;

struct V3 {
  double x, y, z;
};
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 unit(V3 a) {
  double l = std::sqrt(dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

struct FACE {
  std::vector<V3> pts;  // counter-clockwise seen from outside
  V3 base;              // colour, 0..1
};

// The prism in its own frame: y up, centred on the origin.
std::vector<FACE> prism() {
  std::vector<FACE> faces;
  std::vector<V3> top, bottom;
  for (int i = 0; i < kSides; i++) {
    double a = 2 * kPi * i / kSides;
    top.push_back({std::cos(a), 0.8, std::sin(a)});
    bottom.push_back({std::cos(a), -0.8, std::sin(a)});
  }
  const V3 hues[kSides] = {{1, 0.3, 0.2}, {1, 0.8, 0.2}, {0.3, 0.9, 0.3},
                           {0.2, 0.8, 1},  {0.4, 0.4, 1},  {0.9, 0.3, 0.9}};
  for (int i = 0; i < kSides; i++) {
    int j = (i + 1) % kSides;
    faces.push_back({{bottom[i], top[i], top[j], bottom[j]}, hues[i]});
  }
  std::vector<V3> t(top.rbegin(), top.rend());
  faces.push_back({t, {0.95, 0.95, 0.9}});
  faces.push_back({bottom, {0.5, 0.45, 0.4}});
  return faces;
}

V3 turn(V3 p, double yaw, double tilt) {
  double c = std::cos(yaw), s = std::sin(yaw);
  V3 q{c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
  double ct = std::cos(tilt), st = std::sin(tilt);
  return {q.x, ct * q.y - st * q.z, st * q.y + ct * q.z};
}

int level(double v) { return std::clamp(int(std::lround(v * 63)), 0, 63); }

// One frame: its colour map and polygons, in file coordinates (y upward).
std::vector<uint8_t> frame(int f) {
  std::vector<uint8_t> rgb;
  std::vector<std::pair<int, std::vector<std::pair<int, int>>>> polys;
  auto colour = [&](int r, int g, int b) {
    for (size_t i = 0; i < rgb.size(); i += 3)
      if (rgb[i] == r && rgb[i + 1] == g && rgb[i + 2] == b) return int(i / 3);
    rgb.push_back(uint8_t(r));
    rgb.push_back(uint8_t(g));
    rgb.push_back(uint8_t(b));
    return int(rgb.size() / 3 - 1);
  };

  // Sky in twelve bands, blue fading with the frame; ground in four.
  for (int band = 0; band < 12; band++) {
    int top = 200 - band * 12, bot = top - 11;
    polys.push_back({colour(8 + band * 4, 16 + band * 2, 63 - f), {{0, top}, {319, top}, {319, bot}, {0, bot}}});
  }
  for (int band = 0; band < 4; band++) {
    int top = 56 - band * 14, bot = band == 3 ? 1 : top - 13;
    polys.push_back({colour(10 + band * 3, 30 + band * 6 - f / 4, 8 + band * 2),
                     {{0, top}, {319, top}, {319, bot}, {0, bot}}});
  }

  double yaw = 2 * kPi * f / kFrames, tilt = -0.45;
  const V3 light = unit({-0.6, 0.5, -0.9});
  const double dist = 4.2, focal = 190;
  struct DRAW {
    double depth;
    int colour;
    std::vector<std::pair<int, int>> pts;
  };
  std::vector<DRAW> visible;
  for (const FACE& face : prism()) {
    std::vector<V3> p;
    for (V3 v : face.pts) p.push_back(turn(v, yaw, tilt));
    V3 n = unit(cross(sub(p[1], p[0]), sub(p[2], p[0])));
    V3 eye{0, 0, -dist};
    if (dot(n, sub(eye, p[0])) <= 0) continue;  // facing away
    double lit = 0.25 + 0.75 * std::max(0.0, dot(n, light));
    DRAW d{0, colour(level(face.base.x * lit), level(face.base.y * lit), level(face.base.z * lit)), {}};
    for (V3 v : p) {
      double z = v.z + dist;
      d.depth += z;
      int sx = int(std::lround(160 + focal * v.x / z));
      int sy = int(std::lround(105 + focal * v.y / z));  // file rows count upward
      d.pts.push_back({sx, sy});
    }
    d.depth /= double(p.size());
    visible.push_back(d);
  }
  // Painter's order: the farthest face first.
  std::sort(visible.begin(), visible.end(), [](const DRAW& a, const DRAW& b) { return a.depth > b.depth; });
  for (auto& d : visible) polys.push_back({d.colour, d.pts});

  char name[40];
  std::snprintf(name, sizeof name, "Turning prism, frame %d", f);
  std::vector<uint8_t> out = rnd_header(f % 2 == 1, RND_DEVICE(), name);
  rnd_put_code(out, 2006);  // the renderer clears the screen first
  rnd_put_cmap(out, rgb);
  for (auto& [c, pts] : polys) rnd_put_poly(out, c, pts);
  return out;
}

bool save(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  if (rnd_write_file(dir + "/" + name, bytes)) return true;
  std::fprintf(stderr, "mksamples: cannot write %s/%s\n", dir.c_str(), name.c_str());
  return false;
}

bool save_text(const std::string& dir, const std::string& name, const std::string& text) {
  return save(dir, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// A slide of rings, for the mixed list when the slide samples are missing.
std::vector<uint8_t> ring_slide(int n) {
  SLIDE_OUT s;
  slide_begin(&s, 1, false, 320, 200, SLIDE_FRAME_ASPECT);
  slide_color(&s, 1 + n);
  for (int r = 20; r <= 90; r += 14) {
    const int steps = 24;
    for (int i = 0; i < steps; i++) {
      double a = 2 * kPi * i / steps, b = 2 * kPi * (i + 1) / steps;
      slide_vector(&s, int(160 + r * std::cos(a)), int(100 + r * std::sin(a)),
                   int(160 + r * std::cos(b)), int(100 + r * std::sin(b)));
    }
  }
  slide_end(&s);
  return s.bytes;
}

}  // namespace

bool write_rnd_samples(const std::string& dir) {
  bool ok = true;
  std::string list =
      "* A shaded prism turning under a darkening sky,\n"
      "* short and long headers in turn,\n"
      "* more than 256 colours in all.\n";
  for (int f = 0; f < kFrames; f++) {
    char name[16];
    std::snprintf(name, sizeof name, "TURN%02d.RND", f);
    ok = save(dir, name, frame(f)) && ok;
    list += name;
    list += "\n";
  }
  ok = save_text(dir, "RENDER.LST", list) && ok;

  // Slides from the slide samples when they are there, else rings of our own.
  std::vector<std::string> slides;
  for (const char* s : {"CUBE00.SLD", "CUBE08.SLD", "CUBE16.SLD"})
    if (std::filesystem::exists(dir + "/" + s)) slides.push_back(s);
  if (slides.size() < 3) {
    slides.clear();
    for (int i = 0; i < 3; i++) {
      std::string name = "RING" + std::to_string(i) + ".SLD";
      ok = save(dir, name, ring_slide(i)) && ok;
      slides.push_back(name);
    }
  }
  std::string mixed = "* Slides and renderings in turn.\n";
  for (int i = 0; i < 3; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "TURN%02d.RND", i * 10);
    mixed += slides[size_t(i)] + "\n" + name + "\n";
  }
  ok = save_text(dir, "MIXED.LST", mixed) && ok;
  return ok;
}
