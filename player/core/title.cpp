// The window's title.
#include "player/core/title.h"

#include <cstdio>

#include "platform/machine.h"

void show_title(const char* name) {
  if (!name || !*name) {
    mach_set_title("reelvu");
    return;
  }
  // The last component, whichever separator the name uses (a DOS path, a
  // Linux path or a drive letter).
  const char* last = name;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') last = p + 1;
  char title[300];
  std::snprintf(title, sizeof title, "reelvu - %s", *last ? last : name);
  mach_set_title(title);
}
