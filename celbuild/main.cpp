#include "celbuild/celbuild.h"

int main(int argc, char** argv) { return celbuild_main(argc, argv); }
