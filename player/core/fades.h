// Fades through white.
#pragma once

void fade_in(const char* name, int steps, int delay);
void fade_out(int steps, int delay);
