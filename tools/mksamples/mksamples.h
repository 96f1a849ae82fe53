// Writers of the built-in samples, one per kind of drawing. Each writes its
// files into the folder given and returns false (after a message on the
// error stream) when one cannot be written.
#pragma once

#include <string>

bool write_slide_samples(const std::string& dir);
bool write_rnd_samples(const std::string& dir);
bool write_picture_samples(const std::string& dir);
