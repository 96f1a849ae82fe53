// The first frame of an FLI or FLC file, decoded as the player decodes it,
// but into a screen of its own and without touching the display. An FLC
// frame of another size than the screen's is placed on it as the player
// places every picture (lib/place.h).
#include "player/thumbnail/still.h"

#include <cstdio>
#include <cstring>

#include "lib/flcread.h"
#include "lib/fli.h"
#include "lib/fliread.h"
#include "lib/jfile.h"
#include "lib/misc.h"
#include "lib/place.h"

namespace {

// What the library's readers reported, as one line. The library reports
// through the alert hooks; here they are turned into the reason returned.
struct STILL_STATE {
  char why[160] = "";
};

STILL_STATE still_state;

void say(const char* text) {
  if (!still_state.why[0]) std::snprintf(still_state.why, sizeof still_state.why, "%s", text);
}
void no_memory() { say("out of memory"); }
void cant_find(const char*) { say("cannot open the file"); }
void truncated(const char*) { say("the file is truncated"); }
void not_fli(const char*) { say("not an FLI or FLC animation"); }
void bad_frame() { say("the first frame is damaged (no frame mark)"); }
void mangled(const char*) { say("the first frame is damaged (impossible size)"); }

int first_fli_frame(const char* name, STILL* still) {
  FLI_HEAD header;
  int handle = open_fli(name, &header);
  if (!handle) return 0;
  VIDEO_FORM form{0, 0, 320, 200, 320, still->pixels, still->cmap, 0};
  int ok = next_fli_frame(name, handle, &form, 0);
  jclose(handle);
  return ok;
}

int first_flc_frame(const char* name, STILL* still) {
  FLC_FILE f{};
  if (!open_flc(name, &f)) return 0;
  int ok = next_flc_frame(name, &f);
  if (ok) {
    place_draw(f.picture, f.head.width, f.head.height, f.head.width, still->pixels, PLACE_SCREEN_W);
    std::memcpy(still->cmap, f.cmap, sizeof still->cmap);
  }
  close_flc(&f);
  return ok;
}

}  // namespace

int first_frame(const char* name, STILL* still, char* why, size_t why_size) {
  std::memset(still->pixels, 0, sizeof still->pixels);
  std::memset(still->cmap, 0, sizeof still->cmap);
  still_state = STILL_STATE{};
  const LIB_ALERTS saved = lib_alerts;
  lib_alerts = LIB_ALERTS{no_memory, cant_find, truncated, not_fli, bad_frame, mangled};
  int ok = is_flc_file(name) ? first_flc_frame(name, still) : first_fli_frame(name, still);
  lib_alerts = saved;
  if (!ok) std::snprintf(why, why_size, "%s", still_state.why[0] ? still_state.why : "cannot read the file");
  return ok;
}
