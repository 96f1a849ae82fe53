// A slow, literal rendering of the frame encoder's rules, one byte at a
// time, with no shortcuts. The encoder's word scans, block row compares
// and direct searches must give exactly the bytes this gives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ref {

inline int bsame(const uint8_t* p, int n) {
  int i = 0;
  while (i < n && p[i] == p[0]) ++i;
  return i;
}
// n and the result count two-byte words, so up to 2 * n bytes are read.
inline int fsame(const uint8_t* p, int n) {
  int i = 0;
  while (i < n && p[2 * i] == p[0] && p[2 * i + 1] == p[1]) ++i;
  return i;
}
inline int bcompare(const uint8_t* a, const uint8_t* b, int n) {
  int i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}
inline int fcompare(const uint8_t* a, const uint8_t* b, int n) {
  int i = 0;
  while (i < n && a[2 * i] == b[2 * i] && a[2 * i + 1] == b[2 * i + 1]) ++i;
  return i;
}
inline int bcontrast(const uint8_t* a, const uint8_t* b, int n) {
  int i = 0;
  while (i < n && a[i] != b[i]) ++i;
  return i;
}
inline int fcontrast(const uint8_t* a, const uint8_t* b, int n) {
  int i = 0;
  while (i < n && (a[2 * i] != b[2 * i] || a[2 * i + 1] != b[2 * i + 1])) ++i;
  return i;
}
// Length of the changed stretch at the start, ending at the first mustmatch agreeing bytes in a
// row. Shorter agreements are absorbed: with mustmatch 4, two differing, three equal, one
// differing and four equal bytes give 6.
inline int tnskip(const uint8_t* a, const uint8_t* b, int n, int mustmatch) {
  int i = 0, r = n, d = 0;
  for (;;) {
    int k = bcontrast(a + i, b + i, r);
    d += k;
    i += k;
    r -= k;
    // The tail is too short to hold a full match. It is left out if it agrees throughout,
    // otherwise all of it counts as changed, making the result n.
    if (r < mustmatch) return bcompare(a + i, b + i, r) == r ? d : d + r;
    int j = bcompare(a + i, b + i, mustmatch);
    if (j == mustmatch) return d;
    d += j;
    i += j;
    r -= j;
  }
}
// Counts the bytes before the first run of at least mustmatch equal bytes, or n if there is none:
// AABCCCCD with 4 gives 3.
inline int tnsame(const uint8_t* p, int n, int mustmatch) {
  int i = 0;
  for (;;) {
    if (n - i < mustmatch) return n;
    int m = bsame(p + i, n - i);
    if (m >= mustmatch) return i;
    i += m;
  }
}

using Bytes = std::vector<uint8_t>;

inline void sbrc_line(const uint8_t* last, const uint8_t* cur, Bytes& out, int count) {
  size_t pc = out.size();
  // Holds the place of the packet count, known only at the end. An unchanged row leaves just this
  // 0.
  out.push_back(0);
  int packets = 0;
  for (;;) {
    if (count <= 0) break;
    int skip = bcompare(last, cur, count);
    count -= skip;
    // Unchanged pixels at the end of the row get no packet.
    if (count <= 0) break;
    // A skip byte holds at most 255, so 256 unchanged pixels become a skip of 255 plus a literal
    // of one unchanged pixel. A skip of 700 takes two such packets and leaves 188.
    while (skip >= 256) {
      out.push_back(255);
      out.push_back(1);
      out.push_back(cur[255]);
      last += 256;
      cur += 256;
      skip -= 256;
      ++packets;
    }
    out.push_back(uint8_t(skip));
    last += skip;
    cur += skip;
    ++packets;
    // The last four or fewer pixels are always a literal, even when they are equal or partly
    // unchanged.
    if (count <= 4) {
      out.push_back(uint8_t(count));
      out.insert(out.end(), cur, cur + count);
      break;
    }
    int window = std::min(count, 127);
    int run = bsame(cur, window);
    if (run >= 4) {
      // The run stops early where four or more of its pixels are already on screen, leaving them
      // to the next skip. The pixel at cur differs from last, so the result is at least 1 and the
      // loop advances.
      run = std::min(run, tnskip(last, cur, run, 4));
      out.push_back(uint8_t(-run));
      out.push_back(cur[0]);
    } else {
      // A literal ends before three unchanged pixels or before a run of four, whichever comes
      // first.
      run = tnsame(cur, tnskip(last, cur, window, 3), 4);
      out.push_back(uint8_t(run));
      out.insert(out.end(), cur, cur + run);
    }
    last += run;
    cur += run;
    count -= run;
  }
  out[pc] = uint8_t(packets);
}

// Returns false when the row data reached 60000 bytes.
inline bool lccomp(const uint8_t* last, const uint8_t* cur, Bytes& out) {
  int top = 0;
  while (top < 200 && fcompare(last + top * 320, cur + top * 320, 160) == 160) ++top;
  if (top == 200) return true;  // empty payload
  out.push_back(uint8_t(top));
  out.push_back(uint8_t(top >> 8));
  size_t lc = out.size();
  out.push_back(0);
  out.push_back(0);
  size_t rows = out.size();
  int last_changed = 0;
  int i = 0;
  for (int row = top; row < 200; ++row) {
    ++i;
    const uint8_t* a = last + row * 320;
    const uint8_t* b = cur + row * 320;
    if (fcompare(a, b, 160) == 160) {
      out.push_back(0);
    } else {
      sbrc_line(a, b, out, 320);
      last_changed = i;
    }
    // The limit covers row data only, not the four bytes before it. On false, out holds a partial
    // payload that the caller must discard.
    if (out.size() - rows >= 60000) return false;
  }
  // Each unchanged row after the last changed one added a single 0 byte, so dropping that many
  // bytes removes exactly those rows. With top 10 and the last change in row 50, i is 190,
  // last_changed is 41 and 149 bytes go.
  out.resize(out.size() - size_t(i - last_changed));
  out[lc] = uint8_t(last_changed);
  out[lc + 1] = uint8_t(last_changed >> 8);
  return true;
}

inline void brun_comp_line(const uint8_t* row, Bytes& out, int count) {
  size_t pc = out.size();
  out.push_back(0);
  int packets = 0;
  Bytes pending;
  auto flush = [&] {
    size_t k = 0;
    // Literals are cut at 127 to fit the signed count: 200 pending bytes become packets of 127 and
    // 73.
    while (k < pending.size()) {
      size_t n = std::min<size_t>(pending.size() - k, 127);
      out.push_back(uint8_t(-int(n)));
      out.insert(out.end(), pending.begin() + long(k), pending.begin() + long(k + n));
      k += n;
      ++packets;
    }
    pending.clear();
  };
  while (count >= 3) {
    int run = bsame(row, std::min(count, 127));
    if (run < 3) {
      pending.push_back(*row++);
      --count;
    } else {
      // Pending literals precede this run in the row, so they must be written first.
      flush();
      out.push_back(uint8_t(run));
      out.push_back(row[0]);
      ++packets;
      row += run;
      count -= run;
    }
  }
  pending.insert(pending.end(), row, row + count);
  flush();
  out[pc] = uint8_t(packets);
}

inline bool brun(const uint8_t* screen, Bytes& out) {
  size_t start = out.size();
  for (int row = 0; row < 200; ++row) {
    brun_comp_line(screen + row * 320, out, 320);
    if (out.size() - start >= 60000) return false;
  }
  return true;
}

inline void fccomp(const uint8_t* last, const uint8_t* cur, Bytes& out) {
  int r = 768;
  if (fcompare(last, cur, r / 2) == r / 2) return;
  size_t pc = out.size();
  out.push_back(0);
  out.push_back(0);
  int packets = 0;
  for (;;) {
    // Only whole three-byte entries count: seven equal bytes are a skip of 2, and the third entry
    // is sent in full.
    int skip = bcompare(last, cur, r) / 3;
    last += 3 * skip;
    cur += 3 * skip;
    r -= 3 * skip;
    if (r == 0) break;
    out.push_back(uint8_t(skip));
    const uint8_t* first = cur;
    int changed = 0;
    for (;;) {
      // This counts entries in which all three bytes differ. The next entry may differ in only
      // some bytes, so it is compared whole below and ends the packet only if fully equal.
      int c = bcontrast(last, cur, r) / 3;
      changed += c;
      last += 3 * c;
      cur += 3 * c;
      r -= 3 * c;
      if (r < 3) break;
      if (bcompare(last, cur, 3) == 3) break;
      ++changed;
      last += 3;
      cur += 3;
      r -= 3;
    }
    // 256 changed entries are stored as 0, which a decoder reads as 256.
    out.push_back(uint8_t(changed));
    out.insert(out.end(), first, first + 3 * changed);
    ++packets;
    if (r == 0) break;
  }
  out[pc] = uint8_t(packets);
  out[pc + 1] = uint8_t(packets >> 8);
}

inline void put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

// Appends a chunk: 6-byte header and payload, padded to an even length.
inline void chunk(Bytes& frame, int type, const Bytes& payload) {
  size_t at = frame.size();
  frame.resize(at + 6);
  frame.insert(frame.end(), payload.begin(), payload.end());
  if (frame.size() & 1) frame.push_back(0);  // the encoder pads with 0
  // The size is written after padding so that it includes the pad byte: a payload of 5 gives 12,
  // not 11.
  put32(frame, at, uint32_t(frame.size() - at));
  frame[at + 4] = uint8_t(type);
  frame[at + 5] = 0;
}

// The whole frame record.
inline Bytes frame(const uint8_t* last, const uint8_t* last_cmap, const uint8_t* cur,
                   const uint8_t* cur_cmap, int type) {
  Bytes f(16, 0);
  int chunks = 0;
  Bytes pay;
  if (type == 15) {
    // One packet, skip 0, count 0 meaning 256: the full map is sent without consulting last_cmap.
    pay = {1, 0, 0, 0};
    pay.insert(pay.end(), cur_cmap, cur_cmap + 768);
  } else {
    fccomp(last_cmap, cur_cmap, pay);
  }
  if (!pay.empty()) {
    chunk(f, 11, pay);
    ++chunks;
  }
  pay.clear();
  bool ok = type == 15 ? brun(cur, pay) : lccomp(last, cur, pay);
  if (!ok) {
    // assign replaces the partial payload with the raw picture.
    pay.assign(cur, cur + 64000);
    chunk(f, 16, pay);
    ++chunks;
  } else if (!pay.empty()) {
    // An unchanged picture adds no chunk, so a frame with nothing new is only its 16-byte header.
    chunk(f, type, pay);
    ++chunks;
  }
  put32(f, 0, uint32_t(f.size()));
  f[4] = 0xFA;
  f[5] = 0xF1;
  f[6] = uint8_t(chunks);
  return f;
}

}  // namespace ref
