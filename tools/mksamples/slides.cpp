// Placeholder: no samples of this kind yet.
#include "tools/mksamples/mksamples.h"

bool write_slide_samples(const std::string&) { return true; }
