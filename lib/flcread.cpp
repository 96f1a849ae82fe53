// Reading FLC files and decoding their frames into a picture of the file's
// size.
//
// As in the FLI reader, every decoder reads its chunk through one bounded
// reader (a position and an end) and writes through one bounded writer
// (the picture's width x height bytes, or the 768-byte colour map):
// whatever the bytes say, nothing is read past the end of the chunk or the
// frame and nothing is written outside the picture; the first packet that
// would do so ends the decoding of the frame.
#include "lib/flcread.h"

#include <cstring>

#include "lib/chunk_reader.h"
#include "lib/jfile.h"
#include "lib/masked_store.h"
#include "lib/misc.h"
#include "lib/peekpoke.h"
#include "lib/runs.h"

namespace {

enum { FRAME_HEAD = 16, CHUNK_HEAD = 6, FRAME_TYPE = 0xF1FA };

// The most a packet moves: 128 bytes of a byte packet, 128 words of a word
// packet (a run of count -128), each after a skip of up to 255.
enum { BYTE_PACKET_MAX = 128, WORD_PACKET_MAX = 256, SKIP_MAX = 255 };

struct Writer {
  uint8_t* base;
  size_t size;
  bool fits(size_t pos, size_t n) const { return pos <= size && n <= size - pos; }
};

// Colour packets; `shift` takes the components down to the DAC's 6 bits.
int decode_colours(ChunkReader in, FLC_PICTURE* pic, int shift) {
  return read_colour_packets(in, [&](unsigned index, unsigned count, const uint8_t* rgb) {
    uint8_t* out = pic->cmap + index * 3;
    if (shift == 0)
      run_copy(out, rgb, size_t(count) * 3);
    else
      for (unsigned k = 0; k < count * 3; k++) out[k] = uint8_t(rgb[k] >> shift);
    if (uint8_t* out8 = pic->cmap8 ? pic->cmap8 + index * 3 : nullptr) {
      if (shift != 0)
        run_copy(out8, rgb, size_t(count) * 3);
      else
        for (unsigned k = 0; k < count * 3; k++) out8[k] = widen_level(rgb[k]);
    }
    if (pic->cmap_first == pic->cmap_end) {
      pic->cmap_first = int(index);
      pic->cmap_end = int(index + count);
    } else {
      if (int(index) < pic->cmap_first) pic->cmap_first = int(index);
      if (int(index + count) > pic->cmap_end) pic->cmap_end = int(index + count);
    }
  });
}

// One packet of bytes: n copies of the byte at the reader (`run`), or the
// n bytes there.
inline bool byte_packet(ChunkReader& in, Writer& out, size_t* pos, size_t n, bool run) {
  const size_t used = run ? 1 : n;
  if (in.left() < used || !out.fits(*pos, n)) return false;
  if (in.left() >= n)
    run_put(out.base + *pos, in.p, n, run);
  else
    run_fill(out.base + *pos, *in.p, n);
  in.p += used;
  *pos += n;
  return true;
}

// A byte-run packet of up to 64 pixels written as 64 bytes, whatever its
// length: the run's byte, or the literal bytes (and what follows them in
// the chunk). Byte runs rewrite every pixel of every row from its start,
// so what a packet writes past its end is written again by the packets
// after it, in its row or the next; and one store pattern for every
// packet of up to 64 pixels leaves the processor no jump on the packet's
// kind or length to guess wrong, where packets of random lengths and kinds
// otherwise cost a wrong guess about every other packet.
typedef char Vec16 __attribute__((vector_size(16)));

inline void put64(uint8_t* d, const uint8_t* s, Vec16 run) {
  const Vec16 value = Vec16{} + char(s[0]);
  for (int k = 0; k < 64; k += 16) {
    Vec16 lit;
    std::memcpy(&lit, s + k, 16);
    const Vec16 v = run ? value : lit;
    std::memcpy(d + k, &v, 16);
  }
}

// The run mask of put64 for a byte run's count (positive: a run) and for
// a line delta's (negative: a run).
inline Vec16 run_of_positive(int count) { return (Vec16{} + char(count)) >= 0; }
inline Vec16 run_of_negative(int count) { return (Vec16{} + char(count)) < 0; }

// Byte-oriented line deltas: the first line, the line count; each line a
// packet count, each packet a skip byte and a count byte (positive: that
// many bytes; negative: one byte repeated).
//
// The checked way: `left` packets of the line begun at pos, then `lines`
// lines from `row`.
int delta_fli_rest(ChunkReader in, Writer out, size_t width, size_t row, unsigned lines, size_t pos, unsigned left) {
  const size_t reach = SKIP_MAX + BYTE_PACKET_MAX;
  const size_t fast_end = out.size >= reach ? out.size - reach : 0;
  for (;;) {
    const uint8_t* p = in.p;
    for (; left > 0; left--) {
      if (size_t(in.end - p) >= 2 + BYTE_PACKET_MAX && pos < fast_end) {
        pos += p[0];
        const int count = int8_t(p[1]);
        const bool run = count < 0;
        const size_t n = size_t(run ? -count : count);
        run_put(out.base + pos, p + 2, n, run);
        p += 2 + (run ? 1 : n);
        pos += n;
        continue;
      }
      in.p = p;
      const uint8_t* h = in.take(2);
      if (!h) return 0;
      pos += h[0];
      const int count = int8_t(h[1]);
      if (!byte_packet(in, out, &pos, size_t(count < 0 ? -count : count), count < 0)) return 0;
      p = in.p;
    }
    in.p = p;
    if (lines == 0) return 1;
    if (!in.byte(&left)) return 0;
    pos = row;
    row += width;
    lines--;
  }
}

// Line deltas that change most of their lines, in short packets of random
// kinds and lengths, the dense way: every packet of up to 64 pixels
// written as 64 bytes (put64), what it wrote past its end left for the
// next packet to cover. Where the next one does not begin at that end (a
// skip, a line that begins elsewhere, the checked way or the chunk's end),
// the 64 bytes there are first put back from a copy of the picture made
// before the chunk; so the picture is always what the packets so far make
// it, and the checked way can take over at any packet. The copy holds the
// right values as long as nothing of the chunk wrote them yet: positions
// only grow, but for a line that begins before the end of what was last
// written (a line that ran over into the next one's row), which goes the
// checked way.
enum { DENSE_PAST = 1024, DENSE_REACH = SKIP_MAX + BYTE_PACKET_MAX + 64 };

int delta_fli_dense(ChunkReader in, Writer out, size_t width, size_t row, unsigned lines, uint8_t* copy) {
  const size_t lines_end = row + size_t(lines) * width + DENSE_PAST;
  const size_t copy_end = lines_end < out.size ? lines_end : out.size;
  if (row >= copy_end || copy_end < DENSE_REACH) return delta_fli_rest(in, out, width, row, lines, 0, 0);
  std::memcpy(copy + row, out.base + row, copy_end - row);
  const size_t dense_limit = copy_end - DENSE_REACH;
  uint8_t* const base = out.base;
  const uint8_t* p = in.p;
  const uint8_t* const end = in.end;
  size_t pos = 0, written = row;
  unsigned left = 0;
  bool dirty = false;
  auto put_back = [&] {
    if (dirty) std::memcpy(base + written, copy + written, 64);
    dirty = false;
  };
  for (;;) {
    for (; left > 0; left--) {
      if (size_t(end - p) < 2 + BYTE_PACKET_MAX || pos >= dense_limit) goto checked;
      const size_t at = pos + p[0];
      const int count = int8_t(p[1]);
      if (at != written) {
        put_back();
        if (at < written) goto checked;
      }
      const bool run = count < 0;
      const size_t n = size_t(run ? -count : count);
      const uint8_t* s = p + 2;
      const Vec16 mask = run_of_negative(count);
      put64(base + at, s, mask);
      if (n > 64) put64(base + at + 64, run ? s : s + 64, mask);
      written = pos = at + n;
      dirty = true;
      p = s + (run ? 1 : n);
    }
    if (lines == 0) {
      put_back();
      in.p = p;
      return 1;
    }
    if (size_t(end - p) < 1 + 2 + BYTE_PACKET_MAX) goto checked;
    left = *p++;
    pos = row;
    row += width;
    lines--;
  }
checked:
  put_back();
  in.p = p;
  return delta_fli_rest(in, out, width, row, lines, pos, left);
}

#if FB_MASKED_STORES
// Line deltas where the processor has masked stores (lib/masked_store.h):
// every packet one store of exactly its pixels, whatever the chunk holds,
// with no copy of the picture. Lines are an outer loop; near the ends of
// the chunk or the picture the checked way takes over.
[[gnu::noinline, FB_MASKED_TARGET]] int delta_fli_masked(ChunkReader in, Writer out, size_t width, size_t row,
                                                         unsigned lines) {
  const size_t reach = SKIP_MAX + BYTE_PACKET_MAX;
  const size_t fast_end = out.size >= reach ? out.size - reach : 0;
  uint8_t* const base = out.base;
  const uint8_t* p = in.p;
  const uint8_t* const end = in.end;
  size_t pos = 0;
  unsigned left = 0;
  for (;;) {
    for (; left > 0; left--) {
      if (size_t(end - p) < 2 + BYTE_PACKET_MAX || pos >= fast_end) goto checked;
      pos += p[0];
      const int count = int8_t(p[1]);
      const bool run = count < 0;
      const size_t n = size_t(run ? -count : count);
      const uint8_t* s = p + 2;
      masked_put(base + pos, s, n, run);
      pos += n;
      p = s + (run ? 1 : n);
    }
    if (lines == 0 || p >= end) goto checked;
    left = *p++;
    pos = row;
    row += width;
    lines--;
  }
checked:
  // The compiler leaves the vector registers' upper halves in use here;
  // cleared, the 16-byte stores of the other decoders do not wait on them
  // (byte runs took three times as long after this loop without it).
  masked_stores_done();
  in.p = p;
  return delta_fli_rest(in, out, width, row, lines, pos, left);
}

const bool has_masked_stores = masked_stores_there();
#endif
bool masked_stores_on = true;

// See delta_fli_dense: chunks of at least a byte for every DENSE_RATIO
// pixels of their lines go the dense way when the caller lends a copy
// (and masked stores are not there).
enum { DENSE_RATIO = 3 };

int decode_delta_fli(ChunkReader in, Writer out, size_t width, uint8_t* copy) {
  unsigned first, lines;
  if (!in.word(&first) || !in.word(&lines)) return 0;
  const size_t row = size_t(first) * width;
#if FB_MASKED_STORES
  if (has_masked_stores && masked_stores_on) return delta_fli_masked(in, out, width, row, lines);
#endif
  if (copy && lines > 0 && in.left() * DENSE_RATIO >= size_t(lines) * width)
    return delta_fli_dense(in, out, width, row, lines, copy);
  return delta_fli_rest(in, out, width, row, lines, 0, 0);
}

// Word-oriented line deltas: a line count; per line, opcode words until
// the packet count (C000h class: skip that many lines, as a negative
// count; 8000h class: the low byte is the line's last pixel); each packet
// a skip byte and a count byte (positive: that many words; negative: one
// word repeated).
int decode_delta_flc(ChunkReader in, Writer out, size_t width, size_t height) {
  unsigned lines;
  if (!in.word(&lines)) return 0;
  size_t y = 0;
  const size_t reach = SKIP_MAX + WORD_PACKET_MAX;
  const size_t fast_end = out.size >= reach ? out.size - reach : 0;
  while (lines > 0) {
    unsigned op;
    if (!in.word(&op)) return 0;
    if ((op & 0xC000) == 0xC000) {
      y += 0x10000 - op;
      if (y > height) return 0;
      continue;
    }
    if (y >= height) return 0;
    if ((op & 0xC000) == 0x8000) {
      out.base[y * width + width - 1] = uint8_t(op);
      continue;
    }
    size_t pos = y * width;
    const uint8_t* p = in.p;
    unsigned i = 0;
    for (; i < op && size_t(in.end - p) >= 2 + WORD_PACKET_MAX && pos < fast_end; i++) {
      pos += p[0];
      const int count = int8_t(p[1]);
      if (count >= 0) {
        const size_t n = size_t(count) * 2;
        run_copy(out.base + pos, p + 2, n);
        p += 2 + n;
        pos += n;
      } else {
        run_fill_words(out.base + pos, p[2], p[3], size_t(-count));
        p += 4;
        pos += size_t(-count) * 2;
      }
    }
    in.p = p;
    for (; i < op; i++) {
      const uint8_t* h = in.take(2);
      if (!h) return 0;
      pos += h[0];
      const int count = int8_t(h[1]);
      if (count >= 0) {
        const size_t n = size_t(count) * 2;
        const uint8_t* src = in.take(n);
        if (!src || !out.fits(pos, n)) return 0;
        run_copy(out.base + pos, src, n);
        pos += n;
      } else {
        const size_t words = size_t(-count);
        const uint8_t* w = in.take(2);
        if (!w || !out.fits(pos, words * 2)) return 0;
        run_fill_words(out.base + pos, w[0], w[1], words);
        pos += words * 2;
      }
    }
    y++;
    lines--;
  }
  return 1;
}

// Byte runs: each row's packet-count byte, then packets until the row
// holds `width` pixels (the count byte is not used: it wraps on rows of
// more than 255 packets). A positive count is the run.
int decode_byte_run(ChunkReader in, Writer out, size_t width, size_t height) {
  size_t row = 0;
  // While a whole packet's bytes (and the 64 the stores read) are left in
  // the chunk, and the room of a whole packet and the stores past it in
  // the picture, packets go without checks.
  const size_t reach = BYTE_PACKET_MAX + 64;
  const size_t fast_end = out.size >= reach ? out.size - reach : 0;
  for (size_t y = 0; y < height; y++, row += width) {
    unsigned ignored;
    if (!in.byte(&ignored)) return 0;
    size_t pos = row;
    const size_t row_end = row + width;
    const uint8_t* p = in.p;
    while (pos < row_end) {
      if (size_t(in.end - p) > 1 + reach && pos < fast_end) {
        const int count = int8_t(*p++);
        const bool run = count >= 0;
        const size_t n = size_t(run ? count : -count);
        const Vec16 mask = run_of_positive(count);
        put64(out.base + pos, p, mask);
        if (n > 64) put64(out.base + pos + 64, run ? p : p + 64, mask);
        p += run ? 1 : n;
        pos += n;
        continue;
      }
      in.p = p;
      unsigned c;
      if (!in.byte(&c)) return 0;
      const int count = int8_t(c);
      if (!byte_packet(in, out, &pos, size_t(count < 0 ? -count : count), count >= 0)) return 0;
      p = in.p;
    }
    in.p = p;
  }
  return 1;
}

uint32_t clamp_record_size(uint32_t size, size_t room) { return size > room ? uint32_t(room) : size; }

}  // namespace

void flc_head_from_bytes(const uint8_t in[FLC_HEAD_SIZE], FLC_HEAD* h) {
  h->size = get32(in);
  h->magic = get16(in + 4);
  h->frames = get16(in + 6);
  h->width = get16(in + 8);
  h->height = get16(in + 10);
  h->depth = get16(in + 12);
  h->flags = get16(in + 14);
  h->speed = get32(in + 16);
  h->oframe1 = get32(in + 80);
  h->oframe2 = get32(in + 84);
}

bool flc_sides_ok(const FLC_HEAD* h) {
  return h->width >= 1 && h->width <= FLC_MAX_SIDE && h->height >= 1 && h->height <= FLC_MAX_SIDE;
}

int16_t flc_speed_ticks(uint32_t ms) {
  const uint64_t ticks = (uint64_t(ms) * 70 + 500) / 1000;
  return int16_t(ticks > 32767 ? 32767 : ticks);
}

uint32_t flc_frame_limit(int w, int h) {
  // 4096 x 4096 gives about 50 million: well inside 32 bits.
  return uint32_t(3) * uint32_t(w) * uint32_t(h) + 8 * uint32_t(h) + 65536;
}

int flc_masked_stores(int on) {
  const int before = masked_stores_on;
  masked_stores_on = on != 0;
  return before;
}

int decode_flc_frame(const uint8_t* frame, size_t size, FLC_PICTURE* pic) {
  pic->cmap_first = pic->cmap_end = 0;
  if (size < FRAME_HEAD) return 0;
  const size_t own = get32(frame);
  if (own < FRAME_HEAD) return 0;
  const uint8_t* end = frame + clamp_record_size(uint32_t(own), size);
  const unsigned chunks = get16(frame + 6);
  const size_t width = size_t(pic->w), height = size_t(pic->h);
  const Writer out{pic->pixels, width * height};
  const uint8_t* chunk = frame + FRAME_HEAD;
  for (unsigned i = 0; i < chunks; i++) {
    if (size_t(end - chunk) < CHUNK_HEAD) return 0;
    const uint32_t csize = get32(chunk);
    const unsigned type = get16(chunk + 4);
    if (csize < CHUNK_HEAD) return 0;
    // A chunk is never taken to reach past the end of its frame.
    const uint8_t* payload = chunk + CHUNK_HEAD;
    const uint8_t* cend = size_t(end - chunk) < csize ? end : chunk + csize;
    const ChunkReader in{payload, cend};
    int ok = 1;
    switch (type) {
      case FCK_COLOR_256:
        ok = decode_colours(in, pic, 2);
        break;
      case FCK_COLOR_64:
        ok = decode_colours(in, pic, 0);
        break;
      case FCK_DELTA_FLC:
        ok = decode_delta_flc(in, out, width, height);
        break;
      case FCK_DELTA_FLI:
        ok = decode_delta_fli(in, out, width, pic->scratch);
        break;
      case FCK_BLACK:
        std::memset(out.base, 0, out.size);
        break;
      case FCK_BYTE_RUN:
        ok = decode_byte_run(in, out, width, height);
        break;
      case FCK_COPY:
        ok = in.left() >= out.size;
        if (ok) std::memcpy(out.base, payload, out.size);
        break;
      default:
        // The thumbnail, and kinds this reader does not know: skipped.
        break;
    }
    if (!ok) return 0;
    chunk = cend;
  }
  return 1;
}

// ---- Files ----------------------------------------------------------------

namespace {

// The header of the record at the reading place: its size and type, the
// place left where it was. 1 read, 0 at the file's end (nothing more), -1
// cut short.
int peek_record(int handle, uint32_t* size, unsigned* type) {
  uint8_t h[CHUNK_HEAD];
  const long pos = jseek(handle, 0, 1);
  const long got = jreadwrite(handle, h, CHUNK_HEAD, JREAD);
  jseek(handle, pos, 0);
  if (got == 0) return 0;
  if (got != CHUNK_HEAD) return -1;
  *size = get32(h);
  *type = get16(h + 4);
  return 1;
}

// Goes over records of other types from the reading place to the next
// frame record. 1 at a frame record, 0 at the file's end, -1 at a record
// cut short, -2 at a record of a size below its own header.
int skip_to_frame(int handle, uint32_t* size) {
  for (;;) {
    unsigned type;
    const int got = peek_record(handle, size, &type);
    if (got <= 0) return got;
    if (*size < CHUNK_HEAD) return -2;
    if (type == FRAME_TYPE) return 1;
    const long pos = jseek(handle, 0, 1);
    if (jseek(handle, pos + long(*size), 0) == -1) return -1;
  }
}

void free_buffers(FLC_FILE* f) {
  if (f->picture && !f->picture_lent) gentle_freemem(f->picture);
  f->picture_lent = 0;
  if (f->scratch) gentle_freemem(f->scratch);
  if (f->record) gentle_freemem(f->record);
  f->picture = nullptr;
  f->scratch = nullptr;
  f->record = nullptr;
}

// Goes over the frame records' headers once: the largest record (at least
// a header's worth), the place after the last frame and whether a ring
// frame stands there. A walk that meets damage stops there and leaves the
// ring unknown; reading the frames then meets the same damage and says so.
uint32_t walk_frames(FLC_FILE* f) {
  const uint32_t limit = flc_frame_limit(f->head.width, f->head.height);
  uint32_t largest = FRAME_HEAD;
  f->ring_pos = -1;
  f->has_ring = 0;
  const unsigned frames = f->head.frames;
  for (unsigned k = 0; k <= frames; k++) {
    uint32_t size;
    const int got = skip_to_frame(f->handle, &size);
    if (k == frames && frames > 0) {
      f->has_ring = got == 1 && size >= FRAME_HEAD && size <= limit;
      if (f->has_ring && size > largest) largest = size;
      break;
    }
    if (got != 1 || size < FRAME_HEAD || size > limit) break;
    if (size > largest) largest = size;
    const long pos = jseek(f->handle, 0, 1);
    if (jseek(f->handle, pos + long(size), 0) == -1) break;
    if (k + 1 == frames) f->ring_pos = pos + long(size);
  }
  jseek(f->handle, f->frame1_pos, 0);
  return largest;
}

}  // namespace

int is_flc_file(const char* name) {
  const int handle = jopen(name, 0);
  if (!handle) return 0;
  uint8_t h[6];
  const bool flc = jreadwrite(handle, h, 6, JREAD) == 6 && get16(h + 4) == FLC_MAGIC;
  jclose(handle);
  return flc ? 1 : 0;
}

int open_flc(const char* name, FLC_FILE* f) {
  *f = FLC_FILE{};
  const int handle = jopen(name, 0);
  if (!handle) {
    lib_alerts.cant_find(name);
    return 0;
  }
  uint8_t bytes[FLC_HEAD_SIZE];
  if (jreadwrite(handle, bytes, FLC_HEAD_SIZE, JREAD) != FLC_HEAD_SIZE) {
    lib_alerts.truncated(name);
    jclose(handle);
    return 0;
  }
  flc_head_from_bytes(bytes, &f->head);
  if (f->head.magic != FLC_MAGIC) {
    lib_alerts.not_fli(name);
    jclose(handle);
    return 0;
  }
  if (!flc_sides_ok(&f->head)) {
    lib_alerts.mangled(name);
    jclose(handle);
    return 0;
  }
  f->handle = handle;
  // Frame 1 stands where the header says, else after the header (and any
  // prefix record, which the reading goes over as it does every record
  // that is not a frame).
  f->frame1_pos = f->head.oframe1 >= FLC_HEAD_SIZE && f->head.oframe1 <= 0x7FFFFFFF ? long(f->head.oframe1)
                                                                                     : long(FLC_HEAD_SIZE);
  if (jseek(handle, f->frame1_pos, 0) == -1) {
    lib_alerts.truncated(name);
    close_flc(f);
    return 0;
  }
  const uint32_t room = walk_frames(f);
  const size_t pixels = size_t(f->head.width) * f->head.height;
  f->picture = static_cast<uint8_t*>(askmem(unsigned(pixels)));
  f->scratch = f->picture ? static_cast<uint8_t*>(askmem(unsigned(pixels))) : nullptr;
  f->record = f->scratch ? static_cast<uint8_t*>(askmem(room)) : nullptr;
  if (!f->record) {
    close_flc(f);
    return 0;
  }
  f->record_room = room;
  std::memset(f->picture, 0, pixels);
  return handle;
}

int next_flc_frame(const char* name, FLC_FILE* f) {
  long pos = jseek(f->handle, 0, 1);
  if (!f->has_ring && f->ring_pos > f->frame1_pos && pos == f->ring_pos) {
    // No ring frame: the loop goes back to frame 1, decoded anew.
    if (jseek(f->handle, f->frame1_pos, 0) == -1) {
      lib_alerts.truncated(name);
      return 0;
    }
    std::memset(f->picture, 0, size_t(f->head.width) * f->head.height);
  }
  uint32_t size;
  const int found = skip_to_frame(f->handle, &size);
  if (found == -2) {
    lib_alerts.mangled(name);
    return 0;
  }
  if (found != 1) {
    lib_alerts.truncated(name);
    return 0;
  }
  if (size < FRAME_HEAD || size > f->record_room) {
    lib_alerts.mangled(name);
    return 0;
  }
  const long start = jseek(f->handle, 0, 1);
  const long got = jreadwrite(f->handle, f->record, long(size), JREAD);
  FLC_PICTURE pic{f->picture, f->head.width, f->head.height, f->cmap, 0, 0, f->scratch, f->cmap8};
  if (got == long(size)) {
    decode_flc_frame(f->record, size, &pic);
  } else {
    // Some writers leave off the pad byte after the last chunk, so the file
    // ends one byte short of its last frame. That frame is read as ending
    // at the last byte there is, and stands when no chunk needed the byte;
    // the reading place goes on to where the frame's size says it ends, so
    // that the loop finds its way back as for a whole file.
    if (got != long(size) - 1 || start < 0) {
      lib_alerts.truncated(name);
      return 0;
    }
    if (!decode_flc_frame(f->record, size - 1, &pic) || jseek(f->handle, start + long(size), 0) == -1) {
      lib_alerts.truncated(name);
      return 0;
    }
  }
  f->cmap_first = pic.cmap_first;
  f->cmap_end = pic.cmap_end;
  return 1;
}

void flc_decode_into(FLC_FILE* f, uint8_t* pixels) {
  if (!pixels || pixels == f->picture) return;
  const size_t n = size_t(f->head.width) * f->head.height;
  if (f->picture) {
    std::memcpy(pixels, f->picture, n);
    if (!f->picture_lent) gentle_freemem(f->picture);
  } else {
    std::memset(pixels, 0, n);
  }
  f->picture = pixels;
  f->picture_lent = 1;
}

void close_flc(FLC_FILE* f) {
  if (f->handle) gentle_close(f->handle);
  f->handle = 0;
  free_buffers(f);
}
