// Rendering replay files: a header naming the device the picture was
// rendered for, a colour map, then flat-coloured polygons to the end of the
// file. The first pass reads only the header and the map and merges its
// colours into the animation palette; the second pass hands the polygons to
// the band rasteriser and copies the finished lines into scrbuf.
#include "celbuild/rnd.h"

#include <cstdio>
#include <cstring>

#include "celbuild/rasta.h"
#include "celbuild/run.h"
#include "lib/peekpoke.h"
#include "lib/vga.h"
#include "platform/dosfs.h"

RNDHDR rndhdr;
MAP rfmap;
int ioerror;
long firstpoly = -1;
int llimit = 32767;

namespace {

const char kSignature[] = "Tonalizer Rendering Slide\r\n";  // 27 bytes
const char kDevice[] = "320,200,10000,13100,256,63,64";
const char kSetrnd[] = "SET TONALRDFILE=320,200,10000,13100,256,63,64";

FILE* rndfile;
// Set when the header or the colour map ends before its last field: the
// file is damaged, which is no matter of the device it was rendered for.
bool cut_short;
int mapal;  // room of rfmap.ct in entries
RD_POLY rdp;
SPOLYGON sp;  // the one polygon handed out; valid until the next polyget

// The line store lent to the rasteriser.
uint8_t** lines;
int nlines;
int linelen;

int16_t s16(const uint8_t* p) { return int16_t(get16(p)); }

bool read_exact(void* buffer, size_t n) { return std::fread(buffer, 1, n, rndfile) == n; }

void close_file() {
  if (rndfile) std::fclose(rndfile);
  rndfile = nullptr;
}

void fatal_vga(const char* fmt, const char* name, int status) {
  run_text_mode();
  std::fprintf(stderr, fmt, name);
  run_exit(status);
}

void write_setrnd() {
  FILE* f = dosfs_fopen("setrnd.bat", "w");
  if (!f) return;
  std::fputs(kSetrnd, f);
  std::fclose(f);
}

void replacement_notice(const char* name) {
  std::printf("\n\n** Please replace %s **", name);
  std::fputs("\n\nCelbuild 1.01 can process .rnd files produced by Tonalizer 1.1x,", stdout);
  std::fputs("\nregardless of computer type.  The .rnd file MUST be a VGA 320x200x256", stdout);
  std::fputs("\nresolution file.\n", stdout);
  std::fputs("\nPlease refer to Appendix F in your Quillmar Zelvanor reference manual.", stdout);
  std::fputs("\n\n**NOTE: For your convenience SETRND.BAT has been created in this directory.", stdout);
  std::fputs("\n        Type SETRND to properly set TONALRDFILE for Tonalizer. Then, re-render", stdout);
  std::fputs("\n        the file with Tonalizer configured for HARDCOPY 256 colour map.\n", stdout);
}

// Sets the colour map's room to n entries; entries never given read as
// black, so a map with gaps is still a sound map.
void map_room(int n) {
  long old = rfmap.ct ? mapal : 0;
  if (!rfmap.ct)
    rfmap.ct = static_cast<uint8_t*>(alloc(long(n) * 3));
  else
    rfmap.ct = static_cast<uint8_t*>(alloc_grow(rfmap.ct, long(n) * 3));
  std::memset(rfmap.ct + old * 3, 0, size_t((n - old) * 3));
  mapal = n;
}

// Reads the header after the signature and the colour map.
void play_new_rnd(const uint8_t* prs, int mode) {
  mapal = 100;
  if (prs[27] == 'W') {
    uint8_t name[70];  // not interpreted
    if (!read_exact(name, sizeof name)) {
      ioerror = 1;
      cut_short = true;
      return;
    }
  } else if (std::fseek(rndfile, 28, SEEK_SET) != 0) {
    ioerror = 1;
    return;
  }

  uint8_t h[18];
  if (!read_exact(h, sizeof h)) {
    ioerror = 1;
    cut_short = true;
    return;
  }
  rndhdr.type = h[0];
  rndhdr.level = h[1];
  rndhdr.xdots = s16(h + 2);
  rndhdr.ydots = s16(h + 4);
  rndhdr.ncolour = s16(h + 6);
  rndhdr.maxintens = get16(h + 8);
  rndhdr.nshades = get16(h + 10);
  rndhdr.pixhgt = get16(h + 12);  // the height is stored before the width
  rndhdr.pixwid = get16(h + 14);
  rndhdr.btest = s16(h + 16);

  char dev[96];
  std::snprintf(dev, sizeof dev, "%d,%d,%d,%d,%d,%d,%d", rndhdr.xdots, rndhdr.ydots,
                int(rndhdr.pixwid), int(rndhdr.pixhgt), rndhdr.ncolour, int(rndhdr.maxintens),
                int(rndhdr.nshades));
  if (!std::strstr(dev, kDevice)) {
    std::printf("\n**ERROR: Improper render file format. [%s]", dev);
    write_setrnd();
    ioerror = 1;
    return;
  }

  for (;;) {
    int c = std::fgetc(rndfile);
    if (c == EOF) break;
    switch (c + 2000) {
      case RDCLEAR:
        break;
      case RDCMAPB:
        alloc_free(rfmap.ct);  // a second map replaces the first
        rfmap.ct = nullptr;
        map_room(mapal);
        rfmap.nshades = 0;
        break;
      case RDCMAPI: {
        uint8_t e[8];
        if (!read_exact(e, sizeof e)) {
          ioerror = 1;
          cut_short = true;
          return;
        }
        int index = s16(e);
        if (rfmap.ct && rfmap.nshades >= mapal - 1) map_room(mapal + 100);
        if (!rfmap.ct || index < 0 || index >= mapal) {
          std::fprintf(stderr, "Colour map entry %d is outside the colour map, ignored.\n", index);
          break;
        }
        uint8_t* p = rfmap.ct + 3 * index;
        p[0] = e[2];
        p[1] = e[4];
        p[2] = e[6];
        rfmap.nshades++;
        break;
      }
      case RDCMAPE:
        if (mode == 0) {
          if (rfmap.ct) newcolor(0, &rfmap, 1);
        } else {
          firstpoly = std::ftell(rndfile);
        }
        return;
      case 2012:
      case 2013:
        std::fputs("Error.  This is a continuous colour\n", stderr);
        std::fputs("        rendering file.\n", stderr);
        run_exit(255);
        return;
      default:
        std::fputs("Some unknown code found.\n", stderr);
        break;
    }
  }
  // The file ended inside its colour map: it has no polygons to draw.
  if (mode == 1) firstpoly = std::ftell(rndfile);
}

// The palette index of a polygon colour. A colour the file's map has no
// room for (or a file without a map) is taken as black, as are entries in
// the map's room that were never given.
int polygon_colour(int colour) {
  if (rfmap.ct && colour >= 0 && colour < mapal) return newcolor(colour, &rfmap, 0);
  uint8_t black[3] = {0, 0, 0};
  MAP m{1, black};
  return newcolor(0, &m, 0);
}

// Reads past n bytes; false when the file ends first.
bool skip_bytes(long n) {
  uint8_t scratch[256];
  while (n > 0) {
    size_t piece = n < long(sizeof scratch) ? size_t(n) : sizeof scratch;
    if (!read_exact(scratch, piece)) return false;
    n -= long(piece);
  }
  return true;
}

// ---- The seven callbacks of the rasteriser ----

int memall(int ysize, int bpline) {
  int n = ysize < llimit ? ysize : llimit;
  if (n < 0) n = 0;
  lines = static_cast<uint8_t**>(alloc(long(sizeof(uint8_t*)) * (ysize > 0 ? ysize : 1)));
  for (int i = 0; i < n; i++) lines[i] = static_cast<uint8_t*>(alloc(bpline > 0 ? bpline : 1));
  nlines = n;
  linelen = bpline;
  return n;
}

uint8_t* memline(int lineno) { return lines[lineno]; }

void memfree() {
  if (!lines) return;
  for (int i = 0; i < nlines; i++) alloc_free(lines[i]);
  alloc_free(lines);
  lines = nullptr;
  nlines = 0;
}

void polyrew() {
  for (int i = 0; i < nlines; i++) std::memset(lines[i], 0, size_t(linelen));
  if (firstpoly >= 0)
    std::fseek(rndfile, firstpoly, SEEK_SET);
  else
    std::fseek(rndfile, 0, SEEK_END);
  std::clearerr(rndfile);
}

SPOLYGON* polyget() {
  for (;;) {
    int c = std::fgetc(rndfile);
    if (c == EOF) return nullptr;
    if (c + 2000 != RDPOLY) {
      std::fputs("\nItem in file is not a colour mapped polygon.\n", stderr);
      std::fprintf(stderr, "Code received = %d\n", c + 2000);
      run_abort();
      return nullptr;
    }
    uint8_t h[8];
    if (!read_exact(h, sizeof h)) {
      ioerror = 1;
      return nullptr;
    }
    rdp.flags = get16(h);
    rdp.colour = s16(h + 2);
    rdp.ecolour = s16(h + 4);
    rdp.nvert = s16(h + 6);
    if (rdp.nvert < 0) {  // no such polygon: the stream is broken here
      ioerror = 1;
      return nullptr;
    }
    if (rdp.nvert > RAST_MAXVERT) {
      // More vertices than a polygon may have: the record is read past, so
      // the polygons after it are still found, and it is not drawn.
      std::fprintf(stderr, "Polygon with %d vertices skipped (at most %d).\n", rdp.nvert,
                   int(RAST_MAXVERT));
      if (!skip_bytes(4L * rdp.nvert)) {
        ioerror = 1;
        return nullptr;
      }
      continue;
    }
    uint8_t v[4 * RAST_MAXVERT];
    if (!read_exact(v, size_t(4 * rdp.nvert))) {
      ioerror = 1;
      return nullptr;
    }
    for (int i = 0; i < rdp.nvert; i++) {
      rdp.vx[i] = s16(v + 4 * i);
      rdp.vy[i] = s16(v + 4 * i + 2);
    }
    sp.pcolour[0] = polygon_colour(rdp.colour);
    sp.npoints = rdp.nvert;
    for (int i = 0; i < rdp.nvert; i++) sp.pt[i] = SPOINT{rdp.vx[i], 200 - rdp.vy[i]};
    rastpext(&sp);
    return &sp;
  }
}

void lineret(int lineno, uint8_t* linebuf) {
  if (lineno < 0 || lineno >= 200) return;
  size_t n = linelen < 320 ? size_t(linelen) : 320;
  std::memcpy(scrbuf + 320 * lineno, linebuf, n);
  // With -v the lines appear in the window as they are handed back.
  if (usevga) vga_update();
}

}  // namespace

void rnd_begin(const char* name, int pass) {
  rnd_end();  // nothing of an earlier file stays
  ioerror = 0;
  cut_short = false;
  firstpoly = -1;
  rndfile = drawing_fopen(name);
  if (!rndfile) {
    fatal_vga("Cannot open rendering replay file: %s\n", name, 255);
    return;
  }
  uint8_t prs[40];
  if (!read_exact(prs, sizeof prs)) {
    close_file();
    fatal_vga("Error reading rendering file header: %s.\n", name, 255);
    return;
  }
  std::memcpy(rndhdr.prs, prs, sizeof prs);
  if (std::memcmp(prs, kSignature, 27) != 0) {
    fatal_vga("Old, incompatible, or bad rendering file: %s.\n", name, 255);
    return;
  }
  play_new_rnd(prs, pass);
  if (run_ended >= 0) return;
  if (ioerror && cut_short) {
    // Re-rendering for another device would not mend it, and no batch
    // file was written: say what is wrong instead of the device notice.
    close_file();
    fatal_vga("Error reading rendering file header: %s.\n", name, 255);
    return;
  }
  if (ioerror) {
    replacement_notice(name);
    run_exit(1);
  }
}

int rnd_draw() {
  if (!rndfile) return 0;
  rasta(320, 200, 256, memall, memline, memfree, polyrew, polyget, lineret);
  return !ioerror;
}

void rnd_end() {
  alloc_free(rfmap.ct);
  rfmap.ct = nullptr;
  rfmap.nshades = 0;
  close_file();
}
