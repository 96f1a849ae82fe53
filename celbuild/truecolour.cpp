/*
 * Reduces a stream of 24-bit colours to at most 256 palette entries in two passes that share one
 * lazily built state. Adding and taking back pixels update both an exact colour table and a coarse
 * grid of cells, so the choice between them can wait until the palette is made. Making the palette
 * reads those counts and fills a lookup index, which mapping then uses, so it must come after the
 * counting and before the mapping. A reset drops everything, and the next call starts from empty
 * counts.
 */
#include "celbuild/truecolour.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "celbuild/quantize.h"

namespace {

constexpr int SLOTS = 1024;
constexpr uint32_t EMPTY = 0xFFFFFFFFu, CELLS = 1u << 18;

struct TRUECOLOUR {
  // The exact colours while they are at most 256: an open hash table with
  // the pixels counted for each (a colour counted off to 0 stays a slot).
  uint32_t colour[SLOTS];
  uint64_t count[SLOTS];
  int used;
  bool many;  // more than 256 colours were seen
  // Every pixel by its 6-bit cell, with the sums of its 8-bit levels.
  std::vector<uint64_t> cells;  // CELLS * 4: count, red, green, blue
  // The palette and the mapping.
  bool exact;
  uint32_t palette[256];
  int entries;
  std::vector<uint8_t> index;  // exact: by colour (1 << 24); else by cell
};
TRUECOLOUR* tc;

TRUECOLOUR& state() {
  if (!tc) {
    tc = new TRUECOLOUR;
    std::fill(tc->colour, tc->colour + SLOTS, EMPTY);
    std::memset(tc->count, 0, sizeof tc->count);
    tc->used = 0;
    tc->many = false;
    tc->cells.assign(size_t(CELLS) * 4, 0);
    tc->exact = false;
    tc->entries = 0;
  }
  return *tc;
}

// Keeps the top six bits of each component. 0xFF8040 gives 63, 32 and 16, so cell 63 * 4096 + 32 *
// 64 + 16 = 260112.
inline uint32_t cell_of(uint32_t c) { return (c >> 18 & 63) << 12 | (c >> 10 & 63) << 6 | (c >> 2 & 63); }

// Linear probing from a multiplicative hash whose top 10 bits span the 1024 slots. At most 256
// slots are ever filled, so a probe always reaches an empty one and the loop ends. Returns -1 for
// a colour that is not stored.
inline int slot_of(TRUECOLOUR& t, uint32_t c, bool add) {
  uint32_t h = (c * 2654435761u) >> 22;  // 10 bits
  for (;;) {
    if (t.colour[h] == c) return int(h);
    if (t.colour[h] == EMPTY) {
      if (!add) return -1;
      if (t.used >= 256) {
        t.many = true;
        return -1;
      }
      t.colour[h] = c;
      t.used++;
      return int(h);
    }
    h = (h + 1) & (SLOTS - 1);
  }
}

void tally(const uint32_t* colours, long n, bool add) {
  TRUECOLOUR& t = state();
  uint64_t* cells = t.cells.data();
  long i = 0;
  while (i < n) {
    const uint32_t c = colours[i];
    // Equal neighbours are counted as one run, so a flat area costs a single cell and table
    // update.
    long j = i + 1;
    while (j < n && colours[j] == c) j++;
    const uint64_t k = uint64_t(j - i);
    uint64_t* e = cells + size_t(cell_of(c)) * 4;
    if (add) {
      e[0] += k;
      e[1] += k * (c >> 16 & 255);
      e[2] += k * (c >> 8 & 255);
      e[3] += k * (c & 255);
    } else if (e[0] >= k) {
      e[0] -= k;
      e[1] -= k * (c >> 16 & 255);
      e[2] -= k * (c >> 8 & 255);
      e[3] -= k * (c & 255);
    }
    // Once many is set the exact counts are no longer read, so adding skips the table.
    if (!t.many || !add) {
      const int s = slot_of(t, c, add);
      if (s >= 0) {
        if (add)
          t.count[s] += k;
        else if (t.count[s] >= k)
          t.count[s] -= k;
      }
    }
    i = j;
  }
}

inline int dist(const int* a, int r, int g, int b) {
  const int dr = a[0] - r, dg = a[1] - g, db = a[2] - b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

void tc_add(const uint32_t* colours, long n) { tally(colours, n, true); }
void tc_take_back(const uint32_t* colours, long n) { tally(colours, n, false); }

int tc_distinct() {
  TRUECOLOUR& t = state();
  if (t.many) return 257;
  int n = 0;
  for (int s = 0; s < SLOTS; s++) n += t.colour[s] != EMPTY && t.count[s] > 0;
  return n;
}

void tc_make_palette(uint8_t* palette) {
  TRUECOLOUR& t = state();
  std::memset(palette, 0, 768);
  t.entries = 0;
  t.exact = !t.many;
  if (t.exact) {
    for (int s = 0; s < SLOTS; s++)
      if (t.colour[s] != EMPTY && t.count[s] > 0) t.palette[t.entries++] = t.colour[s];
    std::sort(t.palette, t.palette + t.entries);
    // Indexed by the full 24-bit colour, 16 MB of bytes; a colour that was never counted maps to
    // entry 0.
    t.index.assign(size_t(1) << 24, 0);
    for (int i = 0; i < t.entries; i++) t.index[t.palette[i]] = uint8_t(i);
  } else {
    // The cells that hold pixels, with their weights and 8-bit means.
    std::vector<uint32_t> list, weights;
    const uint64_t* cells = t.cells.data();
    for (uint32_t c = 0; c < CELLS; c++)
      if (cells[size_t(c) * 4]) {
        list.push_back(c);
        const uint64_t w = cells[size_t(c) * 4];
        // Clamped, since a plain cast of a larger count would wrap to a small weight.
        weights.push_back(uint32_t(std::min<uint64_t>(w, 0xFFFFFFFFu)));
      }
    uint8_t six[768];
    const int k = quant_reduce(list.data(), weights.data(), int(list.size()), six, 256);
    std::vector<int> centre(static_cast<size_t>(k) * 3);
    // Widens 6 bits to 8 by repeating the top bits: 63 becomes 255 and 32 becomes 130.
    for (int i = 0; i < k * 3; i++) centre[size_t(i)] = six[i] << 2 | six[i] >> 4;
    const size_t n = list.size();
    std::vector<int> mean(n * 3);
    for (size_t i = 0; i < n; i++) {
      const uint64_t* e = cells + size_t(list[i]) * 4;
      // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 3. The list holds
      // no empty cell, so the divisor is never 0.
      for (int a = 0; a < 3; a++) mean[i * 3 + size_t(a)] = int((e[1 + a] + e[0] / 2) / e[0]);
    }
    std::vector<int> nearest(n);
    // Gives each cell its nearest centre, the lower index on a tie, and returns the squared error
    // weighted by pixels.
    auto assign = [&]() {
      double error = 0;
      for (size_t i = 0; i < n; i++) {
        const int r = mean[i * 3], g = mean[i * 3 + 1], b = mean[i * 3 + 2];
        int best = 0, bd = dist(&centre[0], r, g, b);
        for (int j = 1; j < k && bd; j++) {
          const int d = dist(&centre[size_t(j) * 3], r, g, b);
          if (d < bd) bd = d, best = j;
        }
        nearest[i] = best;
        error += double(bd) * double(cells[size_t(list[i]) * 4]);
      }
      return error;
    };
    double error = assign();
    for (int round = 0; round < 6; round++) {
      std::vector<uint64_t> sum(size_t(k) * 4, 0);
      for (size_t i = 0; i < n; i++) {
        const uint64_t* e = cells + size_t(list[i]) * 4;
        uint64_t* s = &sum[size_t(nearest[i]) * 4];
        for (int a = 0; a < 4; a++) s[a] += e[a];
      }
      std::vector<int> moved = centre;
      for (int j = 0; j < k; j++) {
        const uint64_t* s = &sum[size_t(j) * 4];
        // A centre that attracted no cell stays where it was, which also avoids dividing by 0.
        if (s[0])
          for (int a = 0; a < 3; a++) moved[size_t(j) * 3 + size_t(a)] = int((s[1 + a] + s[0] / 2) / s[0]);
      }
      std::swap(moved, centre);
      const double next = assign();
      // No gain: the previous centres come back, and assigning again makes nearest agree with
      // them.
      if (next >= error) {
        std::swap(moved, centre);
        assign();
        break;
      }
      error = next;
    }
    // The palette in colour order; the cells' indices follow it.
    std::vector<int> order(static_cast<size_t>(k));
    for (int j = 0; j < k; j++) order[size_t(j)] = j;
    auto colour = [&](int j) {
      return uint32_t(centre[size_t(j) * 3]) << 16 | uint32_t(centre[size_t(j) * 3 + 1]) << 8 |
             uint32_t(centre[size_t(j) * 3 + 2]);
    };
    // The index breaks ties between equal centres, so the order is fully determined.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return colour(a) < colour(b) || (colour(a) == colour(b) && a < b); });
    std::vector<uint8_t> rank(static_cast<size_t>(k));
    for (int j = 0; j < k; j++) {
      // The inverse of order: if order is 2, 0, 1, old centre 2 gets entry 0.
      rank[size_t(order[size_t(j)])] = uint8_t(j);
      t.palette[j] = colour(order[size_t(j)]);
    }
    t.entries = k;
    t.index.assign(CELLS, 0);
    for (size_t i = 0; i < n; i++) t.index[list[i]] = rank[size_t(nearest[i])];
  }
  for (int i = 0; i < t.entries; i++) {
    palette[i * 3] = uint8_t(t.palette[i] >> 16);
    palette[i * 3 + 1] = uint8_t(t.palette[i] >> 8);
    palette[i * 3 + 2] = uint8_t(t.palette[i]);
  }
}

// The index has to be built by tc_make_palette first; exact tells whether it is keyed by colour or
// by cell.
void tc_map(const uint32_t* colours, uint8_t* out, long n) {
  TRUECOLOUR& t = state();
  const uint8_t* index = t.index.data();
  if (t.exact) {
    for (long i = 0; i < n; i++) out[i] = index[colours[i] & 0xFFFFFF];
  } else {
    for (long i = 0; i < n; i++) out[i] = index[cell_of(colours[i])];
  }
}

void tc_reset() {
  delete tc;
  tc = nullptr;
}
