// Slide samples: a turning wireframe cube, one slide per frame (CUBE00.SLD
// ... CUBE23.SLD) in every header form the reader knows, a slide library
// SHAPES.SLB with a star, a house and two of the cube frames, and the list
// SLIDES.LST that puts them together.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mksamples/mksamples.h"
#include "tools/writers/slidewriter.h"

namespace {

constexpr int kFrames = 24;
constexpr double kPi = 3.14159265358979323846;

// A header form: level, byte order, drawing area and aspect ratio.
struct FORM {
  int level;
  bool big_endian;
  int xdots, ydots;
  double aspect;
};

const FORM kForms[] = {
    {1, false, 320, 200, SLIDE_FRAME_ASPECT},  // drawn as it stands
    {1, false, 640, 400, SLIDE_FRAME_ASPECT},
    {2, false, 640, 400, SLIDE_FRAME_ASPECT},
    {2, true, 960, 600, SLIDE_FRAME_ASPECT},
    {2, true, 320, 200, SLIDE_FRAME_ASPECT},  // level 2 keeps 7 digits: scaled a hair below 1
};

// The reader's scale factors for a form (16.16), so that frame points can
// be written as slide points that land exactly on them.
void factors(const FORM& f, long* xfac, long* yfac) {
  const double e = 1.213446619;
  double aspect = f.level >= 2 ? std::llround(f.aspect * 1e7) / 1e7 : f.aspect;
  if (f.xdots == 320 && f.ydots == 200 && aspect == e) {
    *xfac = *yfac = 65536;
    return;
  }
  *xfac = 320L * 65536 / f.xdots;
  *yfac = 200L * 65536 / f.ydots;
  if (e < aspect)
    *yfac = static_cast<long>(*yfac * e / aspect);
  else
    *xfac = static_cast<long>(*xfac * aspect / e);
}

// Writes frame coordinates (y up, 0..319 and 0..199) as slide coordinates.
struct CANVAS {
  SLIDE_OUT s;
  SLIDE_PEN pen;
  long xfac, yfac;
};

int unscale(int v, long fac) {
  // The smallest slide value whose scaled value reaches v.
  long long n = static_cast<long long>(v) * 65536;
  return static_cast<int>((n + fac - 1) / fac);
}

void canvas_begin(CANVAS* c, const FORM& f) {
  slide_begin(&c->s, f.level, f.big_endian, f.xdots, f.ydots, f.aspect);
  c->pen = SLIDE_PEN{};
  factors(f, &c->xfac, &c->yfac);
}

void line(CANVAS* c, int fx, int fy, int tx, int ty) {
  slide_line(&c->s, &c->pen, unscale(fx, c->xfac), unscale(fy, c->yfac), unscale(tx, c->xfac),
             unscale(ty, c->yfac));
}

// A closed outline: the first edge as a vector, the others as vectors to the
// previous from-point (common endpoints) where the step fits a byte.
void outline(CANVAS* c, const std::vector<std::pair<int, int>>& pts) {
  size_t n = pts.size();
  std::vector<std::pair<int, int>> sp;
  for (auto& p : pts) sp.push_back({unscale(p.first, c->xfac), unscale(p.second, c->yfac)});
  slide_line(&c->s, &c->pen, sp[1].first, sp[1].second, sp[0].first, sp[0].second);
  for (size_t i = 2; i <= n; i++) {
    auto& p = sp[i % n];
    int dx = p.first - c->pen.last_x, dy = p.second - c->pen.last_y;
    if (dx >= -128 && dx <= 127 && dy >= -128 && dy <= 127) {
      slide_common_vector(&c->s, dx, dy);
      c->pen.last_x = p.first;
      c->pen.last_y = p.second;
    } else {
      auto& q = sp[i - 1];
      slide_line(&c->s, &c->pen, p.first, p.second, q.first, q.second);
    }
  }
}

// The outline's solid fill: read and checked by the converter, not drawn.
void fill(CANVAS* c, int value, const std::vector<std::pair<int, int>>& pts) {
  slide_fill_start(&c->s, value);
  for (auto& p : pts) slide_fill_vertex(&c->s, unscale(p.first, c->xfac), unscale(p.second, c->yfac));
  slide_fill_end(&c->s);
}

void border(CANVAS* c) {
  slide_color(&c->s, 251);
  outline(c, {{2, 2}, {317, 2}, {317, 197}, {2, 197}});
}

void cube_frame(CANVAS* c, int frame) {
  double a = 2 * kPi * frame / kFrames;
  double tilt = 0.45 + 0.15 * std::sin(a);
  int px[8], py[8];
  for (int v = 0; v < 8; v++) {
    double x = (v & 1) ? 1 : -1, y = (v & 2) ? 1 : -1, z = (v & 4) ? 1 : -1;
    double x1 = x * std::cos(a) + z * std::sin(a), z1 = -x * std::sin(a) + z * std::cos(a);
    double y2 = y * std::cos(tilt) - z1 * std::sin(tilt), z2 = y * std::sin(tilt) + z1 * std::cos(tilt);
    double d = 5.0 / (5.0 + z2);
    px[v] = static_cast<int>(std::lround(160 + 52 * x1 * d));
    py[v] = static_cast<int>(std::lround(100 + 52 * y2 * d));
  }
  border(c);
  const int edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                            {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  const int colours[3] = {1, 5, 3};  // back face red, front face blue, the edges between green
  for (int e = 0; e < 12; e++) {
    if (e % 4 == 0) slide_color(&c->s, colours[e / 4]);
    int u = edges[e][0], w = edges[e][1];
    line(c, px[u], py[u], px[w], py[w]);
  }
  // A shadow under the cube that moves with it.
  slide_color(&c->s, 252);
  int sx = static_cast<int>(std::lround(160 + 20 * std::sin(a)));
  line(c, sx - 60, 22, sx + 60, 22);
}

std::vector<uint8_t> star(const FORM& f) {
  CANVAS c;
  canvas_begin(&c, f);
  border(&c);
  std::vector<std::pair<int, int>> pts;
  for (int i = 0; i < 10; i++) {
    double r = (i % 2) ? 34 : 85, a = kPi / 2 + i * kPi / 5;
    pts.push_back({static_cast<int>(std::lround(160 + r * std::cos(a))),
                   static_cast<int>(std::lround(100 + r * std::sin(a)))});
  }
  slide_color(&c.s, 50);
  fill(&c, 50, pts);
  outline(&c, pts);
  slide_end(&c.s);
  return c.s.bytes;
}

std::vector<uint8_t> house(const FORM& f) {
  CANVAS c;
  canvas_begin(&c, f);
  border(&c);
  slide_color(&c.s, 30);
  outline(&c, {{90, 30}, {230, 30}, {230, 110}, {90, 110}});  // walls
  slide_color(&c.s, 10);
  fill(&c, 10, {{80, 110}, {240, 110}, {160, 170}});
  outline(&c, {{80, 110}, {240, 110}, {160, 170}});  // roof
  slide_color(&c.s, 140);
  outline(&c, {{145, 30}, {175, 30}, {175, 80}, {145, 80}});  // door
  slide_color(&c.s, 2);
  outline(&c, {{190, 70}, {215, 70}, {215, 95}, {190, 95}});  // window
  line(&c, 202, 70, 202, 95);
  line(&c, 190, 82, 215, 82);
  slide_color(&c.s, 90);
  line(&c, 10, 30, 309, 30);  // the ground
  slide_end(&c.s);
  return c.s.bytes;
}

bool save(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  if (slide_write_file(dir + "/" + name, bytes)) return true;
  std::fprintf(stderr, "mksamples: cannot write %s/%s\n", dir.c_str(), name.c_str());
  return false;
}

}  // namespace

bool write_slide_samples(const std::string& dir) {
  bool ok = true;
  std::vector<std::vector<uint8_t>> cubes;
  for (int i = 0; i < kFrames; i++) {
    CANVAS c;
    canvas_begin(&c, kForms[i % 5]);
    cube_frame(&c, i);
    slide_end(&c.s);
    cubes.push_back(c.s.bytes);
    char name[16];
    std::snprintf(name, sizeof name, "CUBE%02d.SLD", i);
    ok = save(dir, name, c.s.bytes) && ok;
  }

  ok = save(dir, "SHAPES.SLB",
            slide_library({{"STAR", star(kForms[3])},
                           {"HOUSE", house(kForms[2])},
                           {"CUBE00", cubes[0]},
                           {"CUBE12", cubes[12]}})) &&
       ok;

  std::string list =
      "* A turning cube: slides of both levels and byte orders,\n"
      "* then a star and a house from the library SHAPES.SLB.\n";
  for (int i = 0; i < kFrames; i++) {
    char line[32];
    // One name without its extension: the converter finds CUBE05.SLD.
    std::snprintf(line, sizeof line, i == 5 ? "CUBE%02d\n" : "CUBE%02d.SLD\n", i);
    list += line;
  }
  list +=
      "SHAPES(CUBE00)\n"
      "SHAPES(STAR)\n"
      "shapes(house)\n"
      "NOTHERE.SLD\n";
  std::FILE* f = std::fopen((dir + "/SLIDES.LST").c_str(), "w");
  bool listed = f && std::fputs(list.c_str(), f) >= 0;
  if (f) listed = std::fclose(f) == 0 && listed;
  if (!listed) std::fprintf(stderr, "mksamples: cannot write %s/SLIDES.LST\n", dir.c_str());
  return ok && listed;
}
