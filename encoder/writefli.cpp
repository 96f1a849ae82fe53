// One FLI frame record from one picture: the frame header, the colour
// chunk, the pixel chunk; and the byte-run encoding of whole pictures.
#include "encoder/writefli.h"

#include <algorithm>
#include <cstring>

#include "encoder/scan.h"
#include "lib/fli.h"
#include "lib/peekpoke.h"
#include "lib/ptrseg.h"

namespace {

void put_chunk_header(uint8_t* chunk, long size, int type) {
  FLI_CHUNK c{};
  c.size = uint32_t(size);
  c.type = int16_t(type);
  fli_chunk_to_bytes(&c, chunk);
}

// Writes pending literal pixels as packets of at most 127.
uint8_t* flush_literal(const uint8_t* lit, int n, uint8_t* out, unsigned* packets) {
  while (n > 0) {
    const int piece = std::min(n, 127);
    *out++ = uint8_t(-piece);
    std::memcpy(out, lit, size_t(piece));
    out += piece;
    lit += piece;
    n -= piece;
    ++*packets;
  }
  return out;
}

}  // namespace

long fli_comp_frame(uint8_t* comp_buf, const uint8_t* last_screen, const uint8_t* last_cmap,
                    const uint8_t* this_screen, const uint8_t* this_cmap, int type) {
  const bool whole = type == CK_BRUN;
  stuff_words(0, comp_buf, FLI_FRAME_SIZE / 2);
  int chunks = 0;

  // Colour chunk, dropped when no entry changed.
  uint8_t* chunk = comp_buf + FLI_FRAME_SIZE;
  uint8_t* end = whole ? full_cmap(chunk + FLI_CHUNK_SIZE, this_cmap)
                       : fccomp(last_cmap, this_cmap, chunk + FLI_CHUNK_SIZE, 256);
  long size = pt_to_long(end) - pt_to_long(chunk);
  if (size != FLI_CHUNK_SIZE + 2) {
    put_chunk_header(chunk, size, CK_CMAP);
    ++chunks;
    chunk = end;
  }

  // Pixel chunk, dropped when no row changed; the raw picture when the
  // compressed rows would reach 60000 bytes.
  end = whole ? brun(this_screen, this_screen, chunk + FLI_CHUNK_SIZE, FLI_WIDTH, FLI_HEIGHT)
              : lccomp(last_screen, this_screen, chunk + FLI_CHUNK_SIZE, FLI_WIDTH, FLI_HEIGHT);
  if (end == nullptr) {
    put_chunk_header(chunk, FLI_CHUNK_SIZE + FLI_SCREEN_BYTES, CK_COPY);
    copy_words(this_screen, chunk + FLI_CHUNK_SIZE, FLI_SCREEN_BYTES / 2);
    end = chunk + FLI_CHUNK_SIZE + FLI_SCREEN_BYTES;
    ++chunks;
  } else {
    size = pt_to_long(end) - pt_to_long(chunk);
    if (size == FLI_CHUNK_SIZE + 2) {
      end = chunk;
    } else {
      put_chunk_header(chunk, size, whole ? CK_BRUN : CK_LC);
      ++chunks;
    }
  }

  FLI_FRAME f{};
  f.size = uint32_t(pt_to_long(end) - pt_to_long(comp_buf));
  f.type = FLI_FRAME_MAGIC;
  f.chunks = int16_t(chunks);
  fli_frame_to_bytes(&f, comp_buf);
  return long(f.size);
}

uint8_t* full_cmap(uint8_t* cbuf, const uint8_t* cmap) {
  cbuf[0] = 1;  // one packet
  cbuf[1] = 0;
  cbuf[2] = 0;  // skip 0
  cbuf[3] = 0;  // count 0: all 256 entries
  copy_bytes(cmap, cbuf + 4, FLI_CMAP_BYTES);
  return cbuf + 4 + FLI_CMAP_BYTES;
}

uint8_t* brun(const uint8_t* screen, const uint8_t* /*unused*/, uint8_t* out, int bpr, int lines) {
  uint8_t* const start = out;
  for (int row = 0; row < lines; ++row) {
    out = brun_comp_line(screen + size_t(row) * size_t(bpr), out, bpr);
    if (out - start >= FLI_COMP_LIMIT) return nullptr;
  }
  return pad_even(out);
}

uint8_t* brun_comp_line(const uint8_t* row, uint8_t* out, int count) {
  uint8_t* const packet_count = out++;
  unsigned packets = 0;
  const uint8_t* lit = row;  // pending literal: lit .. row
  // Pixels go to the pending literal one by one until a run of 3 or more
  // begins with at least 3 pixels left; tnsame finds that place directly.
  while (count >= 3) {
    const int j = scan::tnsame(row, count, 3);
    row += j;
    count -= j;
    if (count == 0) break;
    const int run = scan::bsame(row, std::min(count, 127));
    out = flush_literal(lit, int(row - lit), out, &packets);
    out[0] = uint8_t(run);
    out[1] = row[0];
    out += 2;
    ++packets;
    row += run;
    count -= run;
    lit = row;
  }
  if (count > 0) row += count;
  out = flush_literal(lit, int(row - lit), out, &packets);
  *packet_count = uint8_t(packets);
  return out;
}
