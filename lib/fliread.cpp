// Reading FLI files and applying their frames to a screen form.
//
// Every decoder reads its chunk through one bounded reader (a position and
// an end, "take n bytes or fail") and writes through one bounded writer (the
// form's 64000 pixels or its 768-byte colour map). Whatever the bytes say,
// nothing is read past the end of the chunk or the frame and nothing is
// written outside the form; the first packet that would do so ends the
// decoding of the whole frame.
#include "lib/fliread.h"

#include <cstdio>
#include <cstring>

#include "lib/chunk_reader.h"
#include "lib/jfile.h"
#include "lib/peekpoke.h"
#include "lib/runs.h"
#include "lib/vga.h"

namespace {

enum { PICTURE_BYTES = 64000, ROW_BYTES = 320, CMAP_BYTES = 768 };

struct PixelWriter {
  uint8_t* base;
  size_t size;

  bool fits(size_t pos, size_t n) const { return pos <= size && n <= size - pos; }
  bool copy(size_t pos, const uint8_t* src, size_t n) {
    if (!fits(pos, n)) return false;
    run_copy(base + pos, src, n);
    return true;
  }
  bool fill(size_t pos, uint8_t v, size_t n) {
    if (!fits(pos, n)) return false;
    run_fill(base + pos, v, n);
    return true;
  }
};

PixelWriter pixels_of(uint8_t* pixels) { return PixelWriter{pixels, PICTURE_BYTES}; }

// The form's own pixels, never more than the picture's 64000.
PixelWriter pixels_of(const VIDEO_FORM* form) {
  size_t n = size_t(form->bpr) * form->h;
  return PixelWriter{form->p, n < PICTURE_BYTES ? n : size_t(PICTURE_BYTES)};
}

// One packet of pixels: a run of `n` copies of the byte at the reader, or
// `n` literal bytes from it. A run near the chunk's end, where fewer than n
// bytes follow, is filled on its own.
bool put_packet(ChunkReader& in, PixelWriter& out, size_t* pos, size_t n, bool run) {
  const size_t avail = size_t(in.end - in.p), used = run ? 1 : n;
  if (avail < used || !out.fits(*pos, n)) return false;
  if (avail >= n)
    run_put(out.base + *pos, in.p, n, run);
  else
    run_fill(out.base + *pos, *in.p, n);
  in.p += used;
  *pos += n;
  return true;
}

// One packet of the line and stream deltas: a skip byte, then a count byte
// (positive: that many literal bytes; negative: one byte repeated).
bool delta_packet(ChunkReader& in, PixelWriter& out, size_t* pos) {
  const uint8_t* h = in.take(2);
  if (!h) return false;
  *pos += h[0];
  const int count = int8_t(h[1]);
  return put_packet(in, out, pos, size_t(count < 0 ? -count : count), count < 0);
}

// The fast path of the line and stream deltas. A packet reads at most
// 2 + 128 bytes and moves the position by at most 255 + 128; while that
// much is left in the chunk and in the form, no check needs to look at the
// packet's bytes, and the packets of a frame go through one test each.
enum { DELTA_MAX_IN = 2 + 128, DELTA_MAX_OUT = 255 + 128 };

// See decode_lc.
enum { DENSE_RATIO = 3, LINE_BYTES_BY_STEPS = 16 };

// Positions below this take the fast path (none when the form is smaller
// than one packet's reach).
size_t delta_fast_limit(const PixelWriter& out) {
  return out.size >= DELTA_MAX_OUT ? out.size - DELTA_MAX_OUT + 1 : 0;
}

// One delta packet, with DELTA_MAX_IN bytes at p and DELTA_MAX_OUT pixels
// after *pos. Most packets of line drawings move 1 to 3 pixels: those are
// written with three single-byte stores (the first, middle and last pixel)
// whatever their kind, reading the run's one byte three times, so that
// neither the kind nor the length costs a jump.
inline void delta_packet_pixels(const uint8_t* p, uint8_t* base, size_t* pos) {
  size_t at = *pos + p[0];
  const int count = int8_t(p[1]);
  const bool run = count < 0;
  const size_t n = size_t(run ? -count : count);
  const uint8_t* s = p + 2;
  uint8_t* d = base + at;
  if (n <= 3) {
    const size_t lit = run ? 0 : ~size_t(0);
    const size_t mid = n >> 1, last = n - 1;
    if (n) {
      const uint8_t a = s[0], b = s[mid & lit], c = s[last & lit];
      d[0] = a;
      d[mid] = b;
      d[last] = c;
    }
  } else if (run) {
    run_fill(d, s[0], n);
  } else {
    run_copy(d, s, n);
  }
  *pos = at + n;
}

inline const uint8_t* delta_packet_fast(const uint8_t* p, uint8_t* base, size_t* pos) {
  delta_packet_pixels(p, base, pos);
  const int count = int8_t(p[1]);
  return p + 2 + (count < 0 ? 1 : count);
}

// How far a packet whose count byte is at each place of a line delta
// reaches, its skip and count bytes included (3 for a run, 2 + count for
// literals). The usual way of line deltas steps from packet to packet by
// this table: one load and one add, where working it out from the count
// byte takes a compare and a select on top. Walking the packets is one
// long chain, each packet's place known only once the one before it is
// read, so that is what the walk's pace depends on.
alignas(16) uint8_t packet_steps[FLI_COMP_BUF + 16];

// The steps for the places 0 to `last` of the chunk, reading no byte past
// last + 15, which the caller has.
void fill_packet_steps(const uint8_t* chunk, size_t last) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi8(2), three = _mm_set1_epi8(3);
  for (size_t i = 0; i <= last; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i));
    const __m128i run = _mm_cmplt_epi8(v, zero);
    const __m128i step = _mm_or_si128(_mm_and_si128(run, three), _mm_andnot_si128(run, _mm_add_epi8(v, two)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(packet_steps + i), step);
  }
#else
  for (size_t i = 0; i <= last; i++) {
    const int count = int8_t(chunk[i]);
    packet_steps[i] = uint8_t(count < 0 ? 3 : 2 + count);
  }
#endif
}

// The packets of one line or stream delta. The reading place and the
// position are kept in locals: the pixel stores could otherwise stand for
// them (a byte store may alias anything) and have them reloaded from memory
// for every packet.
inline bool delta_packets(ChunkReader& in, PixelWriter& out, size_t* pos_io, unsigned packets) {
  const size_t fast_limit = delta_fast_limit(out);
  const uint8_t* p = in.p;
  const uint8_t* const end = in.end;
  uint8_t* const base = out.base;
  size_t pos = *pos_io;
  bool ok = true;
  for (unsigned i = 0; i < packets; i++) {
    if (size_t(end - p) >= DELTA_MAX_IN && pos < fast_limit) {
      p = delta_packet_fast(p, base, &pos);
    } else {
      in.p = p;
      ok = delta_packet(in, out, &pos);
      p = in.p;
      if (!ok) break;
    }
  }
  in.p = p;
  *pos_io = pos;
  return ok;
}

// The tail of a line delta the checked way: `left` packets of the line
// begun, at pos, then `lines` lines from `row`.
int decode_lc_rest(ChunkReader& in, PixelWriter& out, size_t row, unsigned lines, size_t pos, unsigned left) {
  if (!delta_packets(in, out, &pos, left)) return 0;
  for (; lines > 0; lines--, row += ROW_BYTES) {
    unsigned packets;
    if (!in.byte(&packets)) return 0;
    size_t at = row;
    if (!delta_packets(in, out, &at, packets)) return 0;
  }
  return 1;
}

#if defined(__SSE2__)
// Line deltas that change most of the picture, in short packets of random
// kinds and lengths: there every jump on a packet's kind or length is
// often mispredicted. The dense way writes every packet of up to 96
// pixels the same way: 96 bytes at the packet's place (the run byte or
// the literal bytes), whatever it wrote past the packet's end left for
// the next packet to cover. Where the next one does not begin at that end
// (a skip, a line that begins elsewhere, the checked way or the chunk's
// end), 64 bytes from a copy of the picture made before the chunk are
// stored there first and put those bytes back; then the picture is
// exactly what it must be, and the checked way can take over at any
// packet.
//
// The copy holds the right values for the bytes after a packet as long as
// nothing of this chunk has written them yet: positions only grow along a
// line, so that holds while a line does not begin before the end of what
// was last written (a line that ran over into the next one's row); such a
// line goes the checked way.
enum {
  DENSE_MAX_OUT = 255 + 128 + 64,  // a packet's skip, count and the store at its end
  DENSE_COPY_PAST = 1024,          // how far past its last row the copy of the picture reaches
};

// The copy's place in its block is chosen so that it lies half a page
// away from the form's pixels, counted in the low twelve bits of the
// addresses, which are all that the processor first compares between a
// load and the stores before it: a load from the copy must not be taken
// for one that depends on the stores just made to the same place in the
// form, or it waits for them.
enum { PAGE = 4096 };
alignas(64) uint8_t picture_copy_block[size_t(PICTURE_BYTES) + PAGE];

uint8_t* copy_for(const uint8_t* form) {
  const uintptr_t block = reinterpret_cast<uintptr_t>(picture_copy_block);
  const uintptr_t at = (reinterpret_cast<uintptr_t>(form) + PAGE / 2 - block) & (PAGE - 1);
  return picture_copy_block + at;
}

// Stores of 32 bytes, written once for vectors of W bytes (16 on every
// SSE2 machine, 32 where AVX2 is there) with the compiler's vector types,
// so that each use compiles to the widest stores its function's target
// allows.
#if defined(__GNUC__)
#pragma GCC diagnostic push
// Vectors of 32 bytes passed in functions built for SSE2: only ever
// inlined into the function built for AVX2 (up to dense_loop_avx2 below).
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
template <int W>
struct DenseVec {
  typedef char V __attribute__((vector_size(W)));  // moved through memcpy: any alignment
  [[gnu::always_inline]] static inline V load(const uint8_t* s) {
    V v;
    std::memcpy(&v, s, W);
    return v;
  }
  [[gnu::always_inline]] static inline void store(uint8_t* d, V v) { std::memcpy(d, &v, W); }
  // The 32 bytes at s where `run` is zero, `value` where it is all ones.
  [[gnu::always_inline]] static inline void put32(uint8_t* d, const uint8_t* s, V run, V value) {
    for (int k = 0; k < 32 / W; k++) store(d + k * W, run ? value : load(s + k * W));
  }
  [[gnu::always_inline]] static inline void copy64(uint8_t* d, const uint8_t* s) {
    for (int k = 0; k < 64 / W; k++) store(d + k * W, load(s + k * W));
  }
};

// Where the packet whose bytes begin at s ends: one byte on for a run
// (count below zero), count bytes for literals. The packets are a chain,
// each found from the one before, so this is what a packet takes at the
// least; it is a conditional move, never a jump, whatever the compiler
// would make of a choice between two pointers (a jump on the kind of
// packet goes wrong about every second packet).
inline const uint8_t* next_packet(const uint8_t* s, int count) {
  const uint8_t* literal_end = s + count;
#if defined(__GNUC__)
  asm("test %k[c], %k[c]\n\tcmovs %[run_end], %[lit]" : [lit] "+r"(literal_end) : [run_end] "r"(s + 1), [c] "r"(count) : "cc");
  return literal_end;
#else
  return count < 0 ? s + 1 : literal_end;
#endif
}

// A line delta between packets: the reading place (the next packet's
// skip byte, or a line's count byte), the lines' rows and the packets left.
struct DenseState {
  const uint8_t* p;
  size_t row;      // the next line's row
  size_t pos;      // where the packet at p counts its skip from
  size_t written;  // the end of what the chunk last wrote
  unsigned lines;  // lines after the one begun
  unsigned left;   // packets left in the line begun
  bool dirty;      // bytes after `written` to be put back from the copy
};

// The packets of a line delta the dense way, while a packet and the next
// line's count byte are left in the chunk and DENSE_MAX_OUT pixels in the
// copy; it stops where the checked way must take over: a line that begins
// before what was last written, or the ends of the chunk or the copy.
//
// The stores are what limits it (about one 32-byte store a cycle, two
// where one crosses a cache line), so a packet takes three: 96 bytes
// cover every packet up to 96 pixels, the third going to the second's
// place again for packets of up to 64; longer ones, a few in a hundred,
// take a fourth behind a jump. A jump on 64 instead goes wrong for one
// packet in eight of a whole-picture change and costs more than the
// store it saves; a fourth store for every packet costs more than the
// jump. The end of a line is a jump that goes wrong too, but it depends
// on the line's count only, read long before, and the processor finds its
// way again while it still has earlier packets to work on.
template <int W>
[[gnu::always_inline]] inline void dense_loop(DenseState& st, const uint8_t* end, uint8_t* base, const uint8_t* copy,
                                              size_t dense_limit) {
  using Vec = DenseVec<W>;
  using V = typename Vec::V;
  // The state in locals while the packets go, back in `st` at the end:
  // the pixel stores could stand for its fields and have them reloaded
  // for every packet.
  const uint8_t* p = st.p;
  size_t row = st.row, pos = st.pos, written = st.written;
  unsigned lines = st.lines, left = st.left;
  bool dirty = st.dirty;
  if (size_t(end - p) < 1 + DELTA_MAX_IN) return;
  const uint8_t* const last = end - (1 + DELTA_MAX_IN);  // the last place a packet may start at
  for (;;) {
    for (; left > 0; left--) {
      if (p > last || pos >= dense_limit) goto out;
      const size_t at = pos + p[0];
      const int count = int8_t(p[1]);
      if (at != written) {
        // A skip, or a line that does not begin where the last one ended.
        if (dirty) Vec::copy64(base + written, copy + written);
        dirty = false;
        if (at < written) goto out;
      }
      const size_t n = size_t(count < 0 ? -count : count);
      const uint8_t* s = p + 2;
      const V run = (V{} + char(count)) < 0;
      const V value = V{} + char(s[0]);
      uint8_t* d = base + at;
      Vec::put32(d, s, run, value);
      Vec::put32(d + 32, s + 32, run, value);
      // (The empty asm keeps the compiler from making the choice of the
      // third store's place one with the test on 96: that would be a jump
      // on 64.)
      size_t third = n > 64 ? 64 : 32, longer = n;
      asm("" : "+r"(third), "+r"(longer));
      Vec::put32(d + third, s + third, run, value);
      if (longer > 96) Vec::put32(d + 96, s + 96, run, value);
      written = pos = at + n;
      dirty = true;
      p = next_packet(s, count);
    }
    if (lines == 0 || p > last) break;
    left = *p++;
    pos = row;
    row += ROW_BYTES;
    lines--;
  }
out:
  st.p = p;
  st.row = row;
  st.pos = pos;
  st.written = written;
  st.lines = lines;
  st.left = left;
  st.dirty = dirty;
}

[[gnu::noinline]] void dense_loop_sse2(DenseState& st, const uint8_t* end, uint8_t* base, const uint8_t* copy,
                                       size_t dense_limit) {
  dense_loop<16>(st, end, base, copy, dense_limit);
}

// The same with AVX2's 32-byte stores, half as many, where the processor
// has them.
[[gnu::noinline, gnu::target("avx2")]] void dense_loop_avx2(DenseState& st, const uint8_t* end, uint8_t* base,
                                                            const uint8_t* copy, size_t dense_limit) {
  dense_loop<32>(st, end, base, copy, dense_limit);
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

bool avx2_there() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool has_avx2 = avx2_there();
bool wide_stores = true;

// A line delta the dense way, from its first line's row. Where the dense
// loop stops short, the rest of the line begun goes the checked way and
// the dense loop takes over again at the next line; near the ends of the
// chunk or the copy, the rest of the chunk goes the checked way.
[[gnu::noinline]] int decode_lc_dense(ChunkReader& in, PixelWriter& out, size_t row, unsigned lines) {
  const size_t last_row_end = row + size_t(lines) * ROW_BYTES;
  const size_t copy_end = last_row_end + DENSE_COPY_PAST < out.size ? last_row_end + DENSE_COPY_PAST : out.size;
  if (row >= copy_end) return decode_lc_rest(in, out, row, lines, 0, 0);
  uint8_t* const copy = copy_for(out.base);
  std::memcpy(copy + row, out.base + row, copy_end - row);
  const size_t dense_limit = copy_end > DENSE_MAX_OUT ? copy_end - DENSE_MAX_OUT : 0;
  const bool wide = has_avx2 && wide_stores;
  DenseState st{in.p, row, 0, 0, lines, 0, false};
  for (;;) {
    if (st.left == 0) {
      // The line begun is used up: the next line's count.
      if (st.lines == 0) return 1;
      in.p = st.p;
      if (!in.byte(&st.left)) return 0;
      st.p = in.p;
      st.pos = st.row;
      st.row += ROW_BYTES;
      st.lines--;
    }
    if (wide)
      dense_loop_avx2(st, in.end, out.base, copy, dense_limit);
    else
      dense_loop_sse2(st, in.end, out.base, copy, dense_limit);
    if (st.dirty) {
      DenseVec<16>::copy64(out.base + st.written, copy + st.written);
      st.dirty = false;
    }
    if (st.left == 0 && st.lines == 0) return 1;
    in.p = st.p;
    if (size_t(in.end - in.p) < 1 + DELTA_MAX_IN || st.pos >= dense_limit)
      return decode_lc_rest(in, out, st.row, st.lines, st.pos, st.left);
    if (!delta_packets(in, out, &st.pos, st.left)) return 0;
    st.p = in.p;
    st.written = st.pos > st.written ? st.pos : st.written;
    st.left = 0;
  }
}
#endif

int decode_cmap(ChunkReader in, uint8_t* cmap, int show) {
  return read_colour_packets(in, [&](unsigned index, unsigned count, const uint8_t* rgb) {
    run_copy(cmap + index * 3, rgb, size_t(count) * 3);
    // The DAC gets exactly the registers this packet changes.
    if (show) jset_colors(int(index), int(count), rgb);
  });
}

// The usual way for chunks of longer lines (LINE_BYTES_BY_STEPS bytes or
// more a line, on average). Packets inside a line step by the table of
// packet steps; a line's end costs a jump the processor often guesses
// wrong. The usual way for short lines carries the line's count through
// every packet instead, without jumps, which puts the count byte's load on
// the chain of every packet: the cheaper of the two where lines have few
// packets. Anything near the ends of the chunk or the form goes the
// checked way.
int decode_lc_lines(ChunkReader in, PixelWriter out, size_t row, unsigned lines) {
  const uint8_t* const chunk = in.p;
  // (A chunk is never longer than a frame; should one be, its part past
  // the table's size goes the checked way.)
  const size_t length = size_t(in.end - in.p) < FLI_COMP_BUF ? size_t(in.end - in.p) : size_t(FLI_COMP_BUF);
  if (lines == 0 || length < 1 + DELTA_MAX_IN) return decode_lc_rest(in, out, row, lines, 0, 0);
  const size_t limit = length - (1 + DELTA_MAX_IN);  // places up to here have a whole packet after them
  fill_packet_steps(chunk, limit + 1);
  const size_t fast_limit = delta_fast_limit(out);
  uint8_t* const base = out.base;
  size_t o = 0;
  for (; lines > 0; lines--, row += ROW_BYTES) {
    if (o > limit) break;
    unsigned left = chunk[o++];
    size_t pos = row;
    if (o + size_t(left) * DELTA_MAX_IN <= limit + 1 && row + size_t(left) * DELTA_MAX_OUT <= fast_limit) {
      // The whole line is far enough from both ends.
      for (; left > 0; left--) {
        delta_packet_pixels(chunk + o, base, &pos);
        o += packet_steps[o + 1];
      }
      continue;
    }
    for (; left > 0; left--) {
      if (o > limit || pos >= fast_limit) {
        in.p = chunk + o;
        return decode_lc_rest(in, out, row + ROW_BYTES, lines - 1, pos, left);
      }
      delta_packet_pixels(chunk + o, base, &pos);
      o += packet_steps[o + 1];
    }
  }
  in.p = chunk + o;
  return decode_lc_rest(in, out, row, lines, 0, 0);
}

int decode_lc(ChunkReader in, PixelWriter out) {
  unsigned first, lines;
  if (!in.word(&first) || !in.word(&lines)) return 0;
  size_t row = size_t(first) * ROW_BYTES;
#if defined(__SSE2__)
  // A chunk of at least one byte for every DENSE_RATIO pixels of its lines
  // is mostly literal bytes in packets of random kinds and lengths: the
  // dense way, copy of the picture and all, is the faster there. Chunks of
  // fewer bytes are mostly skips and runs, whose jumps the processor
  // foresees well (a whole-scene change in runs of 16 with skips, 0.23
  // bytes a pixel, takes 15 µs the usual way and 26 µs the dense way).
  if (lines > 0 && size_t(in.end - in.p) * DENSE_RATIO >= size_t(lines) * ROW_BYTES)
    return decode_lc_dense(in, out, row, lines);
#endif
  if (size_t(in.end - in.p) >= size_t(lines) * LINE_BYTES_BY_STEPS) return decode_lc_lines(in, out, row, lines);
  // Lines and packets as one run of packets: where a line's packets are
  // used up, the next line's count is taken without a jump, so that lines
  // of changing packet counts cost no mispredicted loop ends. Empty lines,
  // the end and anything near the ends of the chunk or the form go the
  // checked way below.
  const size_t fast_limit = delta_fast_limit(out);
  const uint8_t* p = in.p;
  const uint8_t* const end = in.end;
  uint8_t* const base = out.base;
  size_t pos = 0;
  unsigned left = 0;  // packets left in the line begun
  while (size_t(end - p) >= 1 + DELTA_MAX_IN) {
    const unsigned next = left == 0;
    if (next && lines == 0) return 1;
    const unsigned count = *p;
    p += next;
    left = next ? count : left;
    pos = next ? row : pos;
    row += next * ROW_BYTES;
    lines -= next;
    if (left == 0 || pos >= fast_limit) {
      // An empty line, or one close to the form's end: the checked way.
      in.p = p;
      if (!delta_packets(in, out, &pos, left)) return 0;
      p = in.p;
      left = 0;
      continue;
    }
    p = delta_packet_fast(p, base, &pos);
    left--;
  }
  in.p = p;
  return decode_lc_rest(in, out, row, lines, pos, left);
}

int decode_brun(ChunkReader in, PixelWriter out, unsigned lines) {
  size_t row = 0;
  for (unsigned y = 0; y < lines; y++, row += ROW_BYTES) {
    unsigned packets;
    if (!in.byte(&packets)) return 0;
    size_t pos = row;
    for (unsigned i = 0; i < packets; i++) {
      // Here a positive count is the run (a count of 0 still has its byte).
      int count;
      if (!in.sbyte(&count) || !put_packet(in, out, &pos, size_t(count < 0 ? -count : count), count >= 0))
        return 0;
    }
  }
  return 1;
}

int decode_wrun(ChunkReader in, PixelWriter out) {
  unsigned ops;
  if (!in.word(&ops)) return 0;
  size_t pos = 0;
  for (unsigned i = 0; i < ops; i++) {
    unsigned c;
    if (!in.word(&c)) return 0;
    int count = int16_t(c);
    if (count >= 0) {
      const uint8_t* w = in.take(2);
      size_t n = size_t(count) * 2;
      if (!w || !out.fits(pos, n)) return 0;
      run_fill_words(out.base + pos, w[0], w[1], size_t(count));
      pos += n;
    } else {
      size_t n = size_t(-count) * 2;
      const uint8_t* src = in.take(n);
      if (!src || !out.copy(pos, src, n)) return 0;
      pos += n;
    }
  }
  return 1;
}

int decode_sbsrsc(ChunkReader in, PixelWriter out) {
  unsigned start, packets;
  if (!in.word(&start) || !in.word(&packets)) return 0;
  size_t pos = start;
  return delta_packets(in, out, &pos, packets) ? 1 : 0;
}

ChunkReader reader_of(const uint8_t* payload, unsigned length) {
  return ChunkReader{payload, payload + length};
}

}  // namespace

int fli_wide_stores(int on) {
#if defined(__SSE2__)
  const int before = wide_stores;
  wide_stores = on != 0;
  return before;
#else
  (void)on;
  return 0;
#endif
}

int fcuncomp(const uint8_t* payload, unsigned length, uint8_t* cmap) {
  return decode_cmap(reader_of(payload, length), cmap, 0);
}
int unlccomp(const uint8_t* payload, unsigned length, uint8_t* pixels) {
  return decode_lc(reader_of(payload, length), pixels_of(pixels));
}
int unbrun(const uint8_t* payload, unsigned length, uint8_t* pixels, unsigned lines) {
  return decode_brun(reader_of(payload, length), pixels_of(pixels), lines);
}
int unrun(const uint8_t* payload, unsigned length, uint8_t* pixels) {
  return decode_wrun(reader_of(payload, length), pixels_of(pixels));
}
int unsbsrsccomp(const uint8_t* payload, unsigned length, uint8_t* pixels) {
  return decode_sbsrsc(reader_of(payload, length), pixels_of(pixels));
}

int decode_fli_frame(VIDEO_FORM* form, const uint8_t* frame, int show) {
  // On the screen a frame begins at the start of a retrace, so that even
  // frames that follow without waiting come one to a display frame.
  if (show) {
    wait_novblank();
    wait_vblank();
  }
  uint32_t size = get32(frame);
  if (size > FLI_COMP_BUF) size = FLI_COMP_BUF;
  if (size < FLI_FRAME_SIZE) return 0;
  const uint8_t* end = frame + size;
  int chunks = int16_t(get16(frame + 6));
  const uint8_t* chunk = frame + FLI_FRAME_SIZE;
  for (int i = 0; i < chunks; i++) {
    if (end - chunk < FLI_CHUNK_SIZE) return 0;
    unsigned csize = get16(chunk);  // the low 16 bits of the chunk's size
    int type = int16_t(get16(chunk + 4));
    if (csize < FLI_CHUNK_SIZE) return 0;
    // A chunk is never taken to reach past the end of its frame.
    const uint8_t* payload = chunk + FLI_CHUNK_SIZE;
    const uint8_t* cend = size_t(end - chunk) < csize ? end : chunk + csize;
    ChunkReader in{payload, cend};
    unsigned length = unsigned(cend - payload);
    PixelWriter out = pixels_of(form);
    int ok = 1;
    switch (type) {
      case CK_CMAP:
        ok = decode_cmap(in, form->cmap, show);
        break;
      case CK_LC:
        ok = decode_lc(in, out);
        break;
      case CK_BRUN:
        ok = decode_brun(in, out, form->h);
        break;
      case CK_COPY:
        ok = length >= PICTURE_BYTES && out.size == PICTURE_BYTES;
        if (ok) copy_words(payload, form->p, PICTURE_BYTES / 2);
        break;
      case CK_CLEAR:
        zero_bytes(out.base, unsigned(out.size));
        break;
      case CK_WRUN:
        ok = decode_wrun(in, out);
        break;
      case CK_SBSRSC:
        ok = decode_sbsrsc(in, out);
        break;
      default:
        std::printf("unknown chunk type %d\n", type);
        break;
    }
    if (!ok) return 0;
    chunk = cend;  // a chunk cut short by the frame's end leaves no room for another
  }
  return 1;
}

int open_fli(const char* name, FLI_HEAD* header) {
  int handle = jopen(name, 0);
  if (!handle) {
    lib_alerts.cant_find(name);
    return 0;
  }
  uint8_t bytes[FLI_HEAD_SIZE];
  if (jreadwrite(handle, bytes, FLI_HEAD_SIZE, JREAD) != FLI_HEAD_SIZE) {
    lib_alerts.truncated(name);
    jclose(handle);
    return 0;
  }
  fli_head_from_bytes(bytes, header);
  if (header->magic != FLI_MAGIC) {
    lib_alerts.not_fli(name);
    jclose(handle);
    return 0;
  }
  return handle;
}

int read_fli_frame(const char* name, int handle, VIDEO_FORM* form, uint8_t* frame, int show) {
  if (jreadwrite(handle, frame, FLI_FRAME_SIZE, JREAD) != FLI_FRAME_SIZE) {
    lib_alerts.truncated(name);
    return 0;
  }
  if (get16(frame + 4) != FLI_FRAME_MAGIC) {
    lib_alerts.bad_frame();
    return 0;
  }
  uint32_t size = get32(frame);
  if (size >= FLI_COMP_BUF || size < FLI_FRAME_SIZE) {
    lib_alerts.mangled(name);
    return 0;
  }
  long rest = long(size) - FLI_FRAME_SIZE;
  const long got = jreadwrite(handle, frame + FLI_FRAME_SIZE, rest, JREAD);
  if (got == rest) {
    decode_fli_frame(form, frame, show);
    return 1;
  }
  // Some writers leave off the pad byte after the last chunk, so the file
  // ends one byte short of its last frame. That frame is read as ending at
  // the last byte there is, and stands when no chunk needed the byte.
  if (got != rest - 1) {
    lib_alerts.truncated(name);
    return 0;
  }
  frame[size - 1] = 0;
  put32(frame, size - 1);
  if (!decode_fli_frame(form, frame, show)) {
    lib_alerts.truncated(name);
    return 0;
  }
  return 1;
}

int next_fli_frame(const char* name, int handle, VIDEO_FORM* form, int show) {
  uint8_t* frame = static_cast<uint8_t*>(askmem(FLI_COMP_BUF));
  if (!frame) return 0;
  int ok = read_fli_frame(name, handle, form, frame, show);
  gentle_freemem(frame);
  return ok;
}
