// The window's title: the program's name, and the file or script being
// shown.
#pragma once

// "reelvu - WALK.FLI" for a name (the last component of the name, as it
// was given); "reelvu" for null or an empty name.
void show_title(const char* name);
