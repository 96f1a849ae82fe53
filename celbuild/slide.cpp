// Slides and slide library entries: read the vector records, scale them to
// the 320 x 200 frame and draw the line segments into scrbuf.
#include "celbuild/slide.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "celbuild/celbuild.h"
#include "celbuild/run.h"
#include "celbuild/slide_line.h"
#include "lib/misc.h"
#include "lib/peekpoke.h"
#include "platform/dosfs.h"

const char* brokmsg = nullptr;
int broken = 0;

namespace {

// The slide header as read, in the host's terms.
struct SLHEAD {
  uint8_t slh[17];
  uint8_t sntype;
  uint8_t slevel;
  int16_t sxdots;
  int16_t sydots;
  double sdsar;
  int16_t shwfill;
};

// One entry of a slide library's directory.
struct SFDIR {
  char filename[32];
  uint32_t fileaddr;
};

// A vector in frame coordinates (already scaled).
struct SLVEC {
  int32_t fx, fy, tx, ty;
};

enum {
  SLHEAD1_SIZE = 34,
  SLHEAD2_SIZE = 31,
  SLLIB_HEAD_SIZE = 32,
  SFDIR_SIZE = 36,
  MAX_FILL_VERTICES = 10,
  SLERM_SIZE = 80,
};

constexpr char kLibraryId[] = "Drafton Slide Library 1.0\r\n\x1a";  // then a NUL
constexpr double kFrameAspect = 1.213446619;  // the 320 x 200 frame's aspect ratio
constexpr uint16_t kByteOrderTest = 0x1234;

std::FILE* slfile = nullptr;
int nvalid = 0;     // 1 once a read has failed
int sdrawkcab = 0;  // the slide's words are in the other byte order
SLHEAD slfrof;
SFDIR dirent;
int32_t xfac = 65536, yfac = 65536;  // 16.16 scale factors
bool scaling = false;
uint8_t color = 0;  // carries over from slide to slide
char slerm[SLERM_SIZE];

int16_t last_x, last_y;  // the unscaled from-point of the last vector
bool have_prev;          // a vector has set prev_from
int32_t prev_fx, prev_fy;

int64_t fill_count;  // vertices of the pending fill
int32_t fill_value;
int32_t fill_x[MAX_FILL_VERTICES], fill_y[MAX_FILL_VERTICES];

// Records are read through a small buffer of our own: most are 2 to 8 bytes.
uint8_t rbuf[8192];
size_t rpos, rlen;

bool fill_buffer() {
  rpos = 0;
  rlen = std::fread(rbuf, 1, sizeof rbuf, slfile);
  return rlen > 0;
}

// The next raw byte, or -1 at the end of the file.
int next_byte() {
  if (rpos >= rlen && !fill_buffer()) return -1;
  return rbuf[rpos++];
}

int extend(int b) { return static_cast<int8_t>(static_cast<uint8_t>(b)); }

// One 16-bit word of the records, in the slide's byte order. 0 without
// reading once a read has failed.
int16_t sli() {
  if (nvalid) return 0;
  int lo = next_byte();
  int hi = lo < 0 ? -1 : next_byte();
  if (hi < 0) {
    nvalid = 1;
    return 0;
  }
  if (sdrawkcab) std::swap(lo, hi);
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

// One signed byte of the records.
int slib() {
  if (nvalid) return 0;
  int b = next_byte();
  if (b < 0) {
    nvalid = 1;
    return 0;
  }
  return extend(b);
}

int16_t header_word(const uint8_t* p) {
  uint16_t w = get16(p);
  if (sdrawkcab) w = static_cast<uint16_t>(w >> 8 | w << 8);
  return static_cast<int16_t>(w);
}

double get_le_double(const uint8_t* p) {
  uint64_t bits = static_cast<uint64_t>(get32(p)) | static_cast<uint64_t>(get32(p + 4)) << 32;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// A scale factor from a double, truncated toward zero; values no 32-bit
// factor can hold (a nonsense aspect ratio) saturate, and NaN gives 0.
int32_t to_factor(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Products are taken in 64 bits so no coordinate overflows; for points of
// the drawing area the result is that of the 32-bit product. The shift
// rounds toward minus infinity.
void vscale(int32_t* x, int32_t* y) {
  if (!scaling) return;
  *x = static_cast<int32_t>((static_cast<int64_t>(*x) * xfac) >> 16);
  *y = static_cast<int32_t>((static_cast<int64_t>(*y) * yfac) >> 16);
}

// Vectors are drawn from the end with the greater y to the other; with
// equal y, from the to-point to the from-point.
void slvec(const SLVEC& v) {
  if (v.fy > v.ty)
    slide_line(v.fx, v.fy, v.tx, v.ty, color);
  else
    slide_line(v.tx, v.ty, v.fx, v.fy, color);
}

// A completed solid fill. Fills are checked but not drawn.
void go_along(int32_t, int64_t, const int32_t*, const int32_t*) {}

// Draws a vector whose from-point (unscaled) and to-point are known, and
// makes its from-point the new last point.
// Points of the file are 16-bit: sums of offsets wrap as they did there.
void draw_vector(int32_t fx, int32_t fy, int32_t tx, int32_t ty, bool to_scaled) {
  last_x = static_cast<int16_t>(fx);
  last_y = static_cast<int16_t>(fy);
  SLVEC v{last_x, last_y, tx, ty};
  vscale(&v.fx, &v.fy);
  if (!to_scaled) {
    v.tx = static_cast<int16_t>(tx);
    v.ty = static_cast<int16_t>(ty);
    vscale(&v.tx, &v.ty);
  }
  slvec(v);
  prev_fx = v.fx;
  prev_fy = v.fy;
  have_prev = true;
}

const char* set_message(const char* text) {
  brokmsg = text;
  return text;
}

// The message names the argument as cut at "(", without the extension the
// reader may have added to find the file.
int read_message(const char* name) {
  std::snprintf(slerm, sizeof slerm, "Error reading slide file: %s.", name);
  set_message(slerm);
  return 0;
}

int fail_read(const char* name) {
  broken = 1;
  return read_message(name);
}

// Reads the header at the current file position and sets up the scaling.
// False when the header is unreadable or cannot be scaled.
bool read_header() {
  long start = std::ftell(slfile);
  uint8_t h[SLHEAD1_SIZE];
  size_t got = start < 0 ? 0 : std::fread(h, 1, sizeof h, slfile);
  sdrawkcab = 0;
  // The level byte decides how long the header is: a level-2 header is 31
  // bytes, so an empty level-2 slide may end before the 34th byte.
  if (got < 19) return false;
  std::memcpy(slfrof.slh, h, sizeof slfrof.slh);
  slfrof.sntype = h[17];
  slfrof.slevel = h[18];
  long records;
  if (slfrof.slevel < 2) {
    if (got < SLHEAD1_SIZE) return false;
    slfrof.sxdots = static_cast<int16_t>(get16(h + 19));
    slfrof.sydots = static_cast<int16_t>(get16(h + 21));
    slfrof.sdsar = get_le_double(h + 23);
    slfrof.shwfill = static_cast<int16_t>(get16(h + 31));
    records = start + SLHEAD1_SIZE;
  } else {
    if (got < SLHEAD2_SIZE) return false;
    if (get16(h + 29) != kByteOrderTest) sdrawkcab = 1;
    slfrof.sxdots = header_word(h + 19);
    slfrof.sydots = header_word(h + 21);
    slfrof.sdsar = static_cast<int32_t>(get32(h + 23)) / 10000000.0;
    slfrof.shwfill = header_word(h + 27);
    records = start + SLHEAD2_SIZE;
  }
  if (std::fseek(slfile, records, SEEK_SET) != 0) return false;
  rpos = rlen = 0;

  if (slfrof.sxdots <= 0 || slfrof.sydots <= 0) return false;
  scaling = !(slfrof.sxdots == 320 && slfrof.sydots == 200 && slfrof.sdsar == kFrameAspect);
  xfac = yfac = 65536;
  if (scaling) {
    xfac = 320 * 65536 / slfrof.sxdots;
    yfac = 200 * 65536 / slfrof.sydots;
    if (kFrameAspect < slfrof.sdsar)
      yfac = to_factor(yfac * kFrameAspect / slfrof.sdsar);
    else
      xfac = to_factor(xfac * slfrof.sdsar / kFrameAspect);
  }
  return true;
}

// Reads records until the end word or a failure. 0 when a fill has a
// vertex count no polygon can have (message set); 1 otherwise.
int read_records() {
  for (;;) {
    uint16_t cw = static_cast<uint16_t>(sli());
    if (nvalid) return 1;
    int low = cw & 0xFF;
    switch (cw >> 8) {
      case 0xFF:
        color = static_cast<uint8_t>(low);
        break;
      case 0xFE: {  // common endpoint: to the previous vector's from-point
        int dy = slib();
        if (nvalid) return 1;
        int32_t fx = last_x + extend(low), fy = last_y + dy;
        if (have_prev) {
          draw_vector(fx, fy, prev_fx, prev_fy, true);
        } else {
          // No vector before it: nothing to draw to. Its from-point still
          // anchors the vectors that follow.
          last_x = static_cast<int16_t>(fx);
          last_y = static_cast<int16_t>(fy);
          prev_fx = last_x;
          prev_fy = last_y;
          vscale(&prev_fx, &prev_fy);
          have_prev = true;
        }
        break;
      }
      case 0xFD: {
        int32_t x = sli();
        int32_t y = sli();
        if (nvalid) return 1;
        if (y < 0) {
          if (fill_count == 0) {
            fill_value = -y;
          } else if (fill_count >= 3 && fill_count <= MAX_FILL_VERTICES) {
            go_along(fill_value, fill_count, fill_x, fill_y);
            fill_count = 0;
          } else {
            std::snprintf(slerm, sizeof slerm, "Bad polygon vertex count (%lld)",
                          static_cast<long long>(fill_count));
            set_message(slerm);
            broken = 1;
            return 0;
          }
        } else {
          if (fill_count < MAX_FILL_VERTICES) {
            vscale(&x, &y);
            fill_x[fill_count] = x;
            fill_y[fill_count] = y;
          }
          fill_count++;
        }
        break;
      }
      case 0xFC:
        if (cw == 0xFC00) return 1;
        break;
      case 0xFB: {  // offset vector: both points relative to the last one
        int dy1 = slib();
        int dx2 = slib();
        int dy2 = slib();
        if (nvalid) return 1;
        draw_vector(last_x + extend(low), last_y + dy1, last_x + dx2, last_y + dy2, false);
        break;
      }
      default: {  // absolute vector: cw is the from-point's x
        int32_t fy = sli();
        int32_t tx = sli();
        int32_t ty = sli();
        if (nvalid) return 1;
        draw_vector(static_cast<int16_t>(cw), fy, tx, ty, false);
        break;
      }
    }
  }
}

bool has_dot(const std::string& name) {
  return dosfs_first_dot(name.c_str()) != nullptr;
}

}  // namespace

void ucase(char* text) {
  for (; *text; text++) *text = static_cast<char>(upper_case(static_cast<unsigned char>(*text)));
}

int slider(char* name) {
  nvalid = 0;
  last_x = last_y = 32000;
  have_prev = false;
  fill_count = 0;

  char* slname = nullptr;
  char* paren = std::strchr(name, '(');
  bool library = paren != nullptr;
  bool openable = true;
  if (library) {
    *paren = '\0';
    slname = paren + 1;
    char* close = std::strchr(slname, ')');
    if (close)
      *close = '\0';
    else
      openable = false;
  }
  std::string fname = name;
  if (openable && !has_dot(fname)) fname += library ? ".slb" : ".sld";

  slfile = openable ? drawing_fopen(fname.c_str()) : nullptr;
  if (!slfile) return read_message(name);  // the failure flag stays as it was

  if (library) {
    uint8_t h[SLLIB_HEAD_SIZE];
    if (std::fread(h, 1, sizeof h, slfile) != sizeof h || std::memcmp(h, kLibraryId, sizeof kLibraryId) != 0) {
      std::fclose(slfile);
      slfile = nullptr;
      set_message("Slide library invalid.");
      broken = 1;
      return 0;
    }
    ucase(slname);
    size_t want = std::strlen(slname);
    bool found = false;
    uint8_t e[SFDIR_SIZE];
    while (std::fread(e, 1, sizeof e, slfile) == sizeof e) {
      std::memcpy(dirent.filename, e, sizeof dirent.filename);
      dirent.fileaddr = get32(e + 32);
      // The stored name need not be terminated within its 32 bytes.
      const void* nul = std::memchr(dirent.filename, 0, sizeof dirent.filename);
      size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - dirent.filename) : sizeof dirent.filename;
      if (len == 0) break;
      if (len == want && std::memcmp(dirent.filename, slname, len) == 0) {
        found = true;
        break;
      }
    }
    if (!found) {
      std::fclose(slfile);
      slfile = nullptr;
      std::snprintf(slerm, sizeof slerm, "Slide %s not found in library %s.", slname, name);
      set_message(slerm);
      broken = 1;
      return 0;
    }
    if (dirent.fileaddr > static_cast<uint32_t>(std::numeric_limits<long>::max()) ||
        std::fseek(slfile, static_cast<long>(dirent.fileaddr), SEEK_SET) != 0)
      nvalid = 1;
  }

  int ok = 1;
  if (!nvalid && !read_header()) nvalid = 1;
  if (!nvalid) ok = read_records();
  std::fclose(slfile);
  slfile = nullptr;
  if (!ok) return 0;
  if (nvalid) return fail_read(name);
  return 1;
}
