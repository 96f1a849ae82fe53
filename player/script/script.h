// Slide-show scripts.
#pragma once

// name: a buffer of at least 86 characters that the playing pass overwrites
// with the name of each linked script.
int run_script(char* name);
