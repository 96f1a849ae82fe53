#include "player/core/player.h"

int main(int argc, char** argv) { return reelvu_main(argc, argv); }
