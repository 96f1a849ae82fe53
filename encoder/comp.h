// Scanning primitives of the frame encoder. Each looks forward from its
// start position, never past the n-th element, and returns a count of
// elements. The b forms work on bytes, the f forms on 16-bit words (counts
// in words). Counts below 0 are taken as 0.
#pragma once

#include <cstdint>

// Length of the run of bytes equal to p[0], at most n.
int bsame(const uint8_t* p, int n);
// Length of the run of words equal to the first word, at most n.
int fsame(const uint8_t* p, int n);
// Leading positions where a and b agree, at most n.
int bcompare(const uint8_t* a, const uint8_t* b, int n);
int fcompare(const uint8_t* a, const uint8_t* b, int n);
// Leading positions where a and b differ, at most n.
int bcontrast(const uint8_t* a, const uint8_t* b, int n);
int fcontrast(const uint8_t* a, const uint8_t* b, int n);

// How much must be sent before a stretch of at least mustmatch positions on
// which a and b agree: the start of the first such stretch; when fewer than
// mustmatch positions remain after the last difference, the start of that
// remainder if it agrees throughout, else n.
int tnskip(const uint8_t* a, const uint8_t* b, int n, int mustmatch);
// Offset of the first run of at least mustmatch equal bytes lying wholly
// within the first n bytes, or n when there is none.
int tnsame(const uint8_t* p, int n, int mustmatch);
