// The converter's main: command line, the list of drawings, and the two
// passes that turn every drawing into one frame of the FLI (or FLC) file.
#include "celbuild/celbuild.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "celbuild/ecpack.h"
#include "celbuild/picture.h"
#include "celbuild/quantize.h"
#include "celbuild/rnd.h"
#include "celbuild/run.h"
#include "celbuild/slide.h"
#include "celbuild/truecolour.h"
#include "encoder/flc.h"
#include "encoder/fli.h"
#include "lib/jfile.h"
#include "lib/misc.h"
#include "lib/place.h"
#include "lib/vga.h"
#include "platform/dosfs.h"
#include "platform/machine.h"

// Slide frames: black and the primaries, three whites, 24 hues in five
// brightness steps (each plain, then paled), and six greys.
const uint8_t defcmap[768] = {
    0, 0, 0, 63, 0, 0, 63, 63, 0, 0, 63, 0, 0, 63, 63, 0, 0, 63, 63, 0, 63, 63, 63, 63,  // 0-7
    63, 63, 63, 63, 63, 63, 63, 0, 0, 63, 31, 31, 40, 0, 0, 40, 20, 20, 31, 0, 0, 31, 15, 15,  // 8-15
    18, 0, 0, 18, 9, 9, 9, 0, 0, 9, 4, 4, 63, 15, 0, 63, 39, 31, 40, 10, 0, 40, 25, 20,  // 16-23
    31, 7, 0, 31, 19, 15, 18, 4, 0, 18, 11, 9, 9, 2, 0, 9, 5, 4, 63, 31, 0, 63, 47, 31,  // 24-31
    40, 20, 0, 40, 30, 20, 31, 15, 0, 31, 23, 15, 18, 9, 0, 18, 14, 9, 9, 4, 0, 9, 7, 4,  // 32-39
    63, 47, 0, 63, 55, 31, 40, 30, 0, 40, 35, 20, 31, 23, 0, 31, 27, 15, 18, 14, 0, 18, 16, 9,  // 40-47
    9, 7, 0, 9, 8, 4, 63, 63, 0, 63, 63, 31, 40, 40, 0, 40, 40, 20, 31, 31, 0, 31, 31, 15,  // 48-55
    18, 18, 0, 18, 18, 9, 9, 9, 0, 9, 9, 4, 47, 63, 0, 55, 63, 31, 30, 40, 0, 35, 40, 20,  // 56-63
    23, 31, 0, 27, 31, 15, 14, 18, 0, 16, 18, 9, 7, 9, 0, 8, 9, 4, 31, 63, 0, 47, 63, 31,  // 64-71
    20, 40, 0, 30, 40, 20, 15, 31, 0, 23, 31, 15, 9, 18, 0, 14, 18, 9, 4, 9, 0, 7, 9, 4,  // 72-79
    15, 63, 0, 39, 63, 31, 10, 40, 0, 25, 40, 20, 7, 31, 0, 19, 31, 15, 4, 18, 0, 11, 18, 9,  // 80-87
    2, 9, 0, 5, 9, 4, 0, 63, 0, 31, 63, 31, 0, 40, 0, 20, 40, 20, 0, 31, 0, 15, 31, 15,  // 88-95
    0, 18, 0, 9, 18, 9, 0, 9, 0, 4, 9, 4, 0, 63, 15, 31, 63, 39, 0, 40, 10, 20, 40, 25,  // 96-103
    0, 31, 7, 15, 31, 19, 0, 18, 4, 9, 18, 11, 0, 9, 2, 4, 9, 5, 0, 63, 31, 31, 63, 47,  // 104-111
    0, 40, 20, 20, 40, 30, 0, 31, 15, 15, 31, 23, 0, 18, 9, 9, 18, 14, 0, 9, 4, 4, 9, 7,  // 112-119
    0, 63, 47, 31, 63, 55, 0, 40, 30, 20, 40, 35, 0, 31, 23, 15, 31, 27, 0, 18, 14, 9, 18, 16,  // 120-127
    0, 9, 7, 4, 9, 8, 0, 63, 63, 31, 63, 63, 0, 40, 40, 20, 40, 40, 0, 31, 31, 15, 31, 31,  // 128-135
    0, 18, 18, 9, 18, 18, 0, 9, 9, 4, 9, 9, 0, 47, 63, 31, 55, 63, 0, 30, 40, 20, 35, 40,  // 136-143
    0, 23, 31, 15, 27, 31, 0, 14, 18, 9, 16, 18, 0, 7, 9, 4, 8, 9, 0, 31, 63, 31, 47, 63,  // 144-151
    0, 20, 40, 20, 30, 40, 0, 15, 31, 15, 23, 31, 0, 9, 18, 9, 14, 18, 0, 4, 9, 4, 7, 9,  // 152-159
    0, 15, 63, 31, 39, 63, 0, 10, 40, 20, 25, 40, 0, 7, 31, 15, 19, 31, 0, 4, 18, 9, 11, 18,  // 160-167
    0, 2, 9, 4, 5, 9, 0, 0, 63, 31, 31, 63, 0, 0, 40, 20, 20, 40, 0, 0, 31, 15, 15, 31,  // 168-175
    0, 0, 18, 9, 9, 18, 0, 0, 9, 4, 4, 9, 15, 0, 63, 39, 31, 63, 10, 0, 40, 25, 20, 40,  // 176-183
    7, 0, 31, 19, 15, 31, 4, 0, 18, 11, 9, 18, 2, 0, 9, 5, 4, 9, 31, 0, 63, 47, 31, 63,  // 184-191
    20, 0, 40, 30, 20, 40, 15, 0, 31, 23, 15, 31, 9, 0, 18, 14, 9, 18, 4, 0, 9, 7, 4, 9,  // 192-199
    47, 0, 63, 55, 31, 63, 30, 0, 40, 35, 20, 40, 23, 0, 31, 27, 15, 31, 14, 0, 18, 16, 9, 18,  // 200-207
    7, 0, 9, 8, 4, 9, 63, 0, 63, 63, 31, 63, 40, 0, 40, 40, 20, 40, 31, 0, 31, 31, 15, 31,  // 208-215
    18, 0, 18, 18, 9, 18, 9, 0, 9, 9, 4, 9, 63, 0, 47, 63, 31, 55, 40, 0, 30, 40, 20, 35,  // 216-223
    31, 0, 23, 31, 15, 27, 18, 0, 14, 18, 9, 16, 9, 0, 7, 9, 4, 8, 63, 0, 31, 63, 31, 47,  // 224-231
    40, 0, 20, 40, 20, 30, 31, 0, 15, 31, 15, 23, 18, 0, 9, 18, 9, 14, 9, 0, 4, 9, 4, 7,  // 232-239
    63, 0, 15, 63, 31, 39, 40, 0, 10, 40, 20, 25, 31, 0, 7, 31, 15, 19, 18, 0, 4, 18, 9, 11,  // 240-247
    9, 0, 2, 9, 4, 5, 20, 20, 20, 29, 29, 29, 37, 37, 37, 46, 46, 46, 54, 54, 54, 63, 63, 63,  // 248-255
};


namespace {

const char kTempScript[] = "temp.$$$";

// The list being converted: open from start-up to the end of the run.
FILE* scrfile;
// Set while the one-line list made for a single drawing is on disk: it is
// the run's own file and goes again however the run ends.
bool temp_made;

// An FLC run (--flc): its frame size (0 until the first drawing read fixes
// it, or --size), the frame every drawing is placed in, and the palette
// of its picture frames.
struct FLC_RUN {
  bool on;
  int w, h;
  bool size_given;
  uint8_t* frame;
  uint8_t pictures[768];
  uint8_t colours[768];  // the frame being saved
};
FLC_RUN flc;

// 6-bit levels as the player's window shows them.
void widen(const uint8_t* six, uint8_t* eight) {
  for (int i = 0; i < 768; i++) eight[i] = widen_level(six[i]);
}

// "WxH" with each side 1 to 4096.
bool parse_size(const char* text, int* w, int* h) {
  char* end = nullptr;
  if (!std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  const long a = std::strtol(text, &end, 10);
  if (*end != 'x' && *end != 'X') return false;
  const char* second = end + 1;
  if (!std::isdigit(static_cast<unsigned char>(second[0]))) return false;
  const long b = std::strtol(second, &end, 10);
  if (*end) return false;
  if (a < 1 || a > FLC_OUT_MAX_SIDE || b < 1 || b > FLC_OUT_MAX_SIDE) return false;
  *w = int(a);
  *h = int(b);
  return true;
}

bool parse_ms(const char* text, long* ms) {
  char* end = nullptr;
  if (!std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  const long v = std::strtol(text, &end, 10);
  if (*end || v < 0 || v > 0x7FFFFFFF) return false;
  *ms = v;
  return true;
}

// A long option's value: "--name=value" or the next argument.
const char* option_value(const char* a, size_t name_len, int argc, char** argv, int* i) {
  if (a[name_len] == '=') return a + name_len + 1;
  if (a[name_len] == '\0' && *i + 1 < argc) return argv[++*i];
  return nullptr;
}

void close_list() {
  if (scrfile) std::fclose(scrfile);
  scrfile = nullptr;
}

// Messages: standard output is flushed after every progress line, and
// before every error, so the two streams keep their order on one console.
void say(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void sayf(const char* fmt, const char* arg) {
  std::printf(fmt, arg);
  std::fflush(stdout);
}

void complain(const char* text) {
  std::fflush(stdout);
  std::fputs(text, stderr);
  std::fflush(stderr);
}

void complainf(const char* fmt, const char* arg) {
  std::fflush(stdout);
  std::fprintf(stderr, fmt, arg);
  std::fflush(stderr);
}

void usage_rest() {
  std::fputs("  Use the -v option to view the VGA screen while\n", stderr);
  std::fputs("  converting.\n\n", stderr);
  std::fputs("  If [speed] is omitted, the default is 5.\n", stderr);
}

int usage() {
  std::fflush(stdout);
  std::fputs("\nUsage: CELBUILD [-v] <.RND, .SLD or file> <fliname> [speed]\n\n", stderr);
  usage_rest();
  return 0;
}

int nothing_to_process() {
  std::fflush(stdout);
  std::fputs("\n** Nothing to process **", stderr);
  std::fputs("\n\nUsage: CELBUILD [-v] <.RND, .SLD or file> <fliname> [speed]\n\n", stderr);
  usage_rest();
  return 255;
}

void upper(std::string* s) { ucase(s->data()); }

// What a signal that ends the run says (see dosfs_end_on_signals).
void signal_message(const char* fmt, const char* name) {
  char text[400];
  std::snprintf(text, sizeof text, fmt, name);
  dosfs_signal_message(text);
}

// DOS rules about a name's "." look only at its last component.
size_t first_dot(const std::string& s) {
  const char* dot = dosfs_first_dot(s.c_str());
  return dot ? static_cast<size_t>(dot - s.c_str()) : std::string::npos;
}

bool holds_dot(const std::string& s) { return first_dot(s) != std::string::npos; }

std::string cut_at_dot(const std::string& s) {
  size_t at = first_dot(s);
  return at == std::string::npos ? s : s.substr(0, at);
}

// The name as the not-found message shows it: without its last extension
// (all an 8.3 name has), with the folders before it, so that one of many
// numbered frames ("CLIP.0001.PNG") can be told from the others.
std::string shown_name(const std::string& s) {
  const char* last = dosfs_last_component(s.c_str());
  const char* dot = std::strrchr(last, '.');
  return dot ? s.substr(0, static_cast<size_t>(dot - s.c_str())) : s;
}

// What a drawing's name leads to. Looked at without waiting: a FIFO or a
// device is never opened for more than a glance.
enum LOOK { MISSING, READABLE, IRREGULAR };

LOOK look_at(const std::string& name) {
  if (FILE* f = drawing_fopen(name.c_str())) {
    std::fclose(f);
    return READABLE;
  }
  return dosfs_irregular(name.c_str()) ? IRREGULAR : MISSING;
}

// The file a list entry lives in: a slide library entry "LIB(NAME)" is in
// its library (".slb" when the library name has no extension of its own).
// Without the closing ")" the slide reader cannot take the name as a
// library entry either, so it is looked for as it stands.
std::string container_of(const std::string& name) {
  size_t paren = name.find('(');
  if (paren == std::string::npos || name.find(')', paren + 1) == std::string::npos) return name;
  std::string lib = name.substr(0, paren);
  if (!holds_dot(lib)) lib += ".slb";
  return lib;
}

// Blanks before or after a name are no part of it (a DOS name holds none
// there): a text of blanks alone is an empty one. tail: the characters
// taken from the end.
void trim_blanks(std::string* name, const char* tail = " \t") {
  size_t end = name->find_last_not_of(tail);
  name->erase(end == std::string::npos ? 0 : end + 1);
  name->erase(0, name->find_first_not_of(" \t"));
}

// One line of standard input without its line end and the blanks around
// it; false at the end of input before any character.
bool read_reply(std::string* out) {
  out->clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    out->push_back(static_cast<char>(c));
  }
  // The line end's CR goes with the blanks after the name: a reply of
  // blanks alone takes the default like an empty one.
  trim_blanks(out, " \t\r");
  return any;
}

void remove_temp_script() {
  dosfs_remove(kTempScript);
  dosfs_remove_on_signal(kTempScript, false);
}

// Writes the one-line script that stands for a single drawing. A script
// that could not be written whole is removed again, so that it is never
// read in place of the drawing.
bool write_temp_script(const std::string& drawing) {
  // Named to the signal handler first: no moment where a signal would
  // leave it behind.
  dosfs_remove_on_signal(kTempScript, true);
  FILE* f = dosfs_fopen(kTempScript, "w");
  bool ok = f && std::fputs(drawing.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) remove_temp_script();
  return ok;
}

// The next entry of the list: pieces of at most 63 characters, cut at the
// line end and upper-cased. The one-line list made for a single drawing is
// read whole, so a long name given on the command line is not split.
// False at the end of the list.
bool next_entry(FILE* list, bool whole_lines, std::string* entry) {
  entry->clear();
  char piece[64];
  for (;;) {
    if (!std::fgets(piece, sizeof piece, list)) return !entry->empty();
    size_t n = std::strcspn(piece, "\n");
    bool line_end = piece[n] == '\n';
    piece[n] = '\0';
    ucase(piece);
    *entry += piece;
    if (line_end || !whole_lines) return true;
  }
}

// Creating the output truncates whatever file its name leads to: when that
// is the list or a drawing the run is to read, say so and create nothing.
// The names are compared by the files they lead to, not by their texts.
bool output_is(const std::string& flicat, const std::string& file, const char* what) {
  if (!dosfs_same_file(flicat.c_str(), file.c_str())) return false;
  complainf(flc.on ? "Cannot create FLC file: %s\n" : "Cannot create FLI file: %s\n", flicat.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "It is the same file as %s %s, which would be lost.\n", what, file.c_str());
  std::fflush(stderr);
  return true;
}

// Appends the frame in vf; false (after the message) when it could not be.
bool save_frame(const std::string& flicat) {
  // With -v the frame just drawn reaches the window before the next begins.
  if (usevga) vga_update();
  if (flc.on) {
    if (save_next_flc(flc.frame, flc.colours)) return true;
    run_text_mode();
    complain("Error creating next frame.\n");
    if (flc_full())
      complainf("An FLC file holds at most 65535 frames and 4 GB: %s was finished with the frames before.\n",
                flicat.c_str());
    return false;
  }
  // The frame count is 16 bits: a file that holds 65535 frames takes no
  // more, and the writer finishes it as it stands.
  bool full = fli_writer_state().fli_header.frames == 0xFFFF;
  if (save_next_fli()) return true;
  run_text_mode();
  complain("Error creating next frame.\n");
  if (full)
    complainf("An FLI file holds at most 65535 frames: %s was finished with the first 65535.\n", flicat.c_str());
  return false;
}

// A slide or replay frame (320 x 200 in scrbuf, its 6-bit map) as an FLC
// frame: placed by the rule on the frame, its colours widened.
bool save_drawing(const std::string& flicat, const uint8_t* map6) {
  if (flc.on) {
    place_draw_in(scrbuf, 320, 200, 320, flc.frame, flc.w, flc.h, flc.w);
    widen(map6, flc.colours);
  }
  return save_frame(flicat);
}

// An FLC picture frame: its palette, and with -v the frame placed on the
// screen.
bool save_picture(const std::string& flicat) {
  std::memcpy(flc.colours, flc.pictures, 768);
  if (usevga) {
    place_draw_in(flc.frame, flc.w, flc.h, flc.w, scrbuf, 320, 200, 320);
    uint8_t six[768];
    for (int i = 0; i < 768; i++) six[i] = uint8_t(flc.pictures[i] >> 2);
    jset_colors(0, 256, six);
  }
  return save_frame(flicat);
}

// The frame size from the first drawing that can be read.
void fix_size(int w, int h) {
  flc.w = w;
  flc.h = h;
  picture_target(w, h, true, nullptr);
}

// With -v, closing the live view's window ends the run as an aborted run
// (so does a signal, where the program's entry has not taken the signals
// itself: see dosfs_end_on_signals).
void abort_run() {
  run_text_mode();
  std::fflush(stdout);
  std::fputs("\nConversion aborted: the view was closed or the run interrupted.\n", stderr);
  run_leave(3);
}

// Everything the run holds, let go whichever way it ends, so that a
// harness running the converter again in the same process starts afresh.
// A new animation not yet finished is thrown away: the output stays as it
// was before the run.
void release_run() {
  close_list();
  if (temp_made) remove_temp_script();
  temp_made = false;
  rnd_end();
  picture_reset();
  cleanup_fli();
  cleanup_flc();
  alloc_free(flc.frame);
  flc = FLC_RUN{};
  alloc_free(table.ct);
  table.ct = nullptr;
  if (!usevga) alloc_free(scrbuf);
  scrbuf = nullptr;
  cmap = nullptr;
}

// The whole run; returns the exit status. A failure deep in an importer
// ends the run from there (see run_exit); under a harness's hook it comes
// back here with run_ended set, and the run returns at once.
int convert(int argc, char** argv) {
  int speed = 5;
  long delay_ms = -1;
  int fcount = 0;
  int ivmode = 3;
  std::string rndf, flifile;
  bool have_input = false, have_output = false, have_speed = false;

  vf.x = 0;
  vf.y = 0;
  vf.w = 320;
  vf.h = 200;
  vf.bpr = 320;
  vf.ix = 0;

  signal_message("Conversion interrupted.\n", nullptr);
  if (argc < 2) return usage();

  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (!have_input) {
      if (a[0] == '-' && a[1] == '-') {
        // Long options; others are ignored, as every option but -?, -u and
        // -v always was.
        if (std::strcmp(a, "--flc") == 0) {
          flc.on = true;
        } else if (std::strncmp(a, "--size", 6) == 0 && (a[6] == '=' || a[6] == '\0')) {
          const char* v = option_value(a, 6, argc, argv, &i);
          if (!v || !parse_size(v, &flc.w, &flc.h)) {
            complainf("celbuild: --size takes WIDTHxHEIGHT, each side from 1 to 4096: %s\n", v ? v : "(none)");
            return 255;
          }
          flc.size_given = true;
        } else if (std::strncmp(a, "--delay", 7) == 0 && (a[7] == '=' || a[7] == '\0')) {
          const char* v = option_value(a, 7, argc, argv, &i);
          if (!v || !parse_ms(v, &delay_ms)) {
            complainf("celbuild: --delay takes the milliseconds from frame to frame (0 to 2147483647): %s\n",
                      v ? v : "(none)");
            return 255;
          }
        }
        continue;
      }
      if (a[0] == '-') {
        int opt = std::toupper(static_cast<unsigned char>(a[1]));
        if (opt == '?' || opt == 'U') return usage();
        if (opt == 'V') {
          // From here on a close of the view (or an interrupt) aborts.
          if (!usevga) mach_on_quit(abort_run);
          usevga = 1;
          ivmode = dos_get_vmode();
        }
        continue;
      }
      rndf = a;
      have_input = true;
    } else if (!have_output) {
      flifile = a;
      have_output = true;
    } else if (!have_speed) {
      long v = std::strtol(a, nullptr, 10);
      speed = static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
      have_speed = true;
    } else {
      break;
    }
  }
  if (!have_input) return nothing_to_process();
  if (!flc.on && (flc.size_given || delay_ms >= 0)) {
    complain("celbuild: --size and --delay are for FLC output: give --flc as well.\n");
    return 255;
  }
  if (flc.size_given) fix_size(flc.w, flc.h);

  upper(&rndf);

  if (!have_output) {
    std::string defname = cut_at_dot(rndf);
    if (flc.on)
      sayf("\nName for .FLC file [%s]: ", defname.c_str());
    else
      sayf("\nName for .FLI file [%s]: ", defname.c_str());
    std::string reply;
    if (read_reply(&reply) && !reply.empty())
      flifile = reply;
    else
      flifile = defname;
  }

  // A single drawing is converted through a one-line list of its own.
  {
    std::string last = dosfs_last_component(rndf.c_str());
    if (last.find(".RND") != std::string::npos || last.find(".SLD") != std::string::npos ||
        picture_name(last.c_str())) {
      if (!write_temp_script(rndf)) {
        complainf("Cannot open script file: %s\n", kTempScript);
        return 255;
      }
      temp_made = true;
      rndf = kTempScript;
    }
  }

  // Both passes read the list to its end: only a regular file of bounded
  // size will end (a FIFO, a device or a terminal is refused unread).
  scrfile = dosfs_fopen_regular(rndf.c_str(), "r", TEXT_INPUT_MAX);
  if (!scrfile) {
    complainf("Cannot open script file: %s\n", rndf.c_str());
    return 255;
  }

  // A name that ends at a folder (or a drive) names no file: the extension
  // alone would make a hidden ".fli" there.
  if (!*dosfs_last_component(flifile.c_str())) {
    close_list();
    complainf(flc.on ? "Cannot create FLC file: %s\n" : "Cannot create FLI file: %s\n", flifile.c_str());
    return 255;
  }

  // The output's name as it will be created.
  std::string flicat = flifile;
  if (!holds_dot(flicat)) flicat += flc.on ? ".flc" : ".fli";
  if (output_is(flicat, rndf, temp_made ? "the list made for the input," : "the list")) return 255;

  tmap = 256;
  table.ct = static_cast<uint8_t*>(alloc(768));
  std::memcpy(table.ct, zvcmap, 768);
  table.nshades = 0;

  if (usevga) {
    scrbuf = vga_screen();
  } else {
    scrbuf = static_cast<uint8_t*>(alloc(64000));
  }

  std::string name;
  // When pass 0 found pictures but nothing it could use, pass 1 only says
  // what was missing or refused, in its place: no output is made.
  bool report_only = false;
  for (int pass = 0; pass < 2; pass++) {
    if (pass == 1 && fcount == 0 && picture_last_refusal()) report_only = true;
    if (pass == 1 && flc.on && !report_only) {
      if (flc.w == 0) fix_size(320, 200);  // nothing could be read
      flc.frame = static_cast<uint8_t*>(alloc(long(flc.w) * flc.h));
      picture_target(flc.w, flc.h, true, flc.frame);
      tc_make_palette(flc.pictures);
      // The speed: --delay, else the command line's ticks, else an
      // animated GIF's own pace, else 5 ticks.
      long ms = delay_ms;
      if (ms < 0 && have_speed) ms = speed > 0 ? (long(speed) * 1000 + 35) / 70 : 0;
      if (ms < 0) ms = picture_common_delay_ms();
      if (ms < 0) ms = (5 * 1000 + 35) / 70;
      if (!create_flc(flicat.c_str(), flc.w, flc.h, uint32_t(ms))) {
        run_text_mode();
        complainf("Cannot create FLC file: %s\n", flicat.c_str());
        return 255;
      }
    }
    if (pass == 1 && !report_only) {
      if (!flc.on && !create_fli(flicat.c_str(), speed)) {
        run_text_mode();
        complainf("Cannot create FLI file: %s\n", flicat.c_str());
        return 255;
      }
      upper(&flicat);
      signal_message("Conversion interrupted: %s not written.\n", flicat.c_str());
      if (usevga) {
        initvga();
      } else {
        sayf("\nCreating Quillmar Zelvanor file: %s\n", flicat.c_str());
      }
      if (usevga && dos_get_vmode() != 0x13) {
        say("\nNot a VGA/MCGA, do not use the -V option.");
        say("\n");
        // The hardware is seldom to blame: say why the window would not open.
        if (*mach_video_error()) complainf("celbuild: %s\n", mach_video_error());
        dos_set_vmode(ivmode);
        // Nothing was converted: a failure, whatever the message's tone.
        return 255;
      }
    }

    while (next_entry(scrfile, temp_made, &name)) {
      trim_blanks(&name);
      if (name.empty() || name.find('*') != std::string::npos) continue;
      if (!holds_dot(name)) name += look_at(name + ".RND") != MISSING ? ".RND" : ".SLD";

      // Only a slide can be a library entry: any other kind of drawing is
      // looked for under its own name, parentheses and all.
      bool slide = name.compare(first_dot(name), std::string::npos, ".SLD") == 0;
      std::string file = slide ? container_of(name) : name;
      const LOOK look = look_at(file);
      if (look == MISSING) {
        if (pass == 1 && !usevga) {
          std::string shown = shown_name(name);
          if (!shown.empty()) sayf(">>[%s] File not found, skipping...\n", shown.c_str());
        }
        continue;
      }
      // Pass 0 reads every drawing before the output is created.
      if (pass == 0 && output_is(flicat, file, file == name ? "the drawing" : "the slide library"))
        return 255;
      const bool picture = picture_name(name.c_str());
      // A replay file that is no regular file cannot be read: skipped as
      // one whose polygons cannot be read.
      if (!picture && !slide && look == IRREGULAR) {
        if (pass == 1)
          complainf("Error reading rendering replay file %s: not a regular file. Skipping it.\n", name.c_str());
        continue;
      }
      // (What was not there in pass 0 and is now gives no frame either.)
      if (report_only && !(picture && picture_refused(name.c_str()))) continue;

      if (picture) {
        auto save = [](void* out) {
          const std::string& to = *static_cast<const std::string*>(out);
          return flc.on ? save_picture(to) : save_frame(to);
        };
        // The first picture read fixes an FLC's size; one refused leaves
        // it to the next drawing.
        int pw = 0, ph = 0;
        const bool sizes = flc.on && pass == 0 && flc.w == 0 && picture_size(file.c_str(), &pw, &ph);
        if (sizes) {
          // A picture larger than an FLC can be gives a frame of the size
          // it is reduced to, keeping its proportions.
          const PLACEMENT fit = place_picture_in(pw, ph, FLC_OUT_MAX_SIDE, FLC_OUT_MAX_SIDE);
          fix_size(fit.w, fit.h);
        }
        long frames = picture_step(name.c_str(), pass, save, &flicat);
        if (run_ended >= 0) return run_ended;
        if (frames < 0) return 255;
        if (sizes && frames == 0 && !flc.size_given) flc.w = flc.h = 0;
        fcount += int(frames);
        continue;
      }

      if (flc.on && flc.w == 0) fix_size(320, 200);
      if (slide) {
        fcount++;
        if (pass == 0) continue;
        if (!usevga) sayf("Processing slide file %s...\n", name.c_str());
        std::memset(scrbuf, 0, 64000);
        std::string arg = name;  // the reader cuts its argument in place
        if (!slider(arg.data())) {
          run_text_mode();
          sayf("%s\n", brokmsg ? brokmsg : "");
          return 255;
        }
        vf.p = scrbuf;
        vf.cmap = const_cast<uint8_t*>(defcmap);
        if (usevga) jset_colors(0, 256, defcmap);
        if (!save_drawing(flicat, defcmap)) return 255;
        continue;
      }

      rnd_begin(name.c_str(), pass);
      if (run_ended >= 0) return run_ended;
      int drawn = 1;
      if (pass == 1) {
        if (!usevga) sayf("Processing file %s...\n", name.c_str());
        cmap = table.ct;
        vf.p = scrbuf;
        vf.cmap = cmap;
        if (usevga) jset_colors(0, 256, cmap);
        drawn = rnd_draw();
        if (run_ended >= 0) return run_ended;
        if (!save_drawing(flicat, cmap)) return 255;
      }
      rnd_end();
      if (!drawn) {
        complain("Error reading rendering replay file.\n");
        continue;
      }
      if (pass == 0) quant_add_replay_frame();
      fcount++;
    }
    std::rewind(scrfile);
    if (pass == 0) quant_make_palette(&table);
  }

  if (fcount < 1) {
    if (report_only) {
      complainf("No picture could be read (the last one: %s), nothing to process.\n", picture_last_refusal());
      return 255;
    }
    if (usevga) dos_set_vmode(ivmode);
    complain("Files not found, nothing to process.\n");
    return 255;
  }

  if (!(flc.on ? end_flc() : end_fli())) {
    // The last bytes, the flush to the disk or the rename failed (a full
    // disk may show only there): the output stays as it was.
    run_text_mode();
    complainf(flc.on ? "Cannot write FLC file: %s\n" : "Cannot write FLI file: %s\n", flicat.c_str());
    return 255;
  }
  run_text_mode();
  alloc_free(table.ct);
  table.ct = nullptr;
  if (!usevga) {
    alloc_free(scrbuf);
  } else {
    dos_set_vmode(ivmode);
  }
  scrbuf = nullptr;

  close_list();
  if (temp_made) remove_temp_script();
  temp_made = false;

  std::printf("\n%i frames compiled.", fcount / 2);
  sayf("\nQuillmar Zelvanor file %s successfully created.\n", flicat.c_str());
  return 0;
}

}  // namespace

int celbuild_main(int argc, char** argv) {
  // The library's allocator leaves through the same door.
  laskmem_exit = run_leave;
  run_release = release_run;
  run_ended = -1;
  usevga = 0;
  int status = convert(argc, argv);
  release_run();
  run_release = nullptr;
  if (run_ended >= 0) return run_ended;  // the hook has been told already
  run_exit(status);
  return status;
}
