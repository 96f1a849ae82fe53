/*
 * Decodes an FLI animation held in memory and describes the first structural fault it meets, with
 * an empty string meaning success. The 128-byte header is read first, then the frame records are
 * walked in file order; each is split into chunks whose bodies paint into one shared picture. A
 * frame may change only part of that picture, so the result depends on every frame before it.
 * Reads go through a bounded cursor that records an overrun instead of throwing.
 */
#include "tests/cli/fli_decode.h"

#include <cstring>

namespace {

// Little-endian reader over the bytes from pos up to end. Reading past end yields 0 and sets bad,
// which stays set, so a caller may read several fields and test once. Only end is checked, so it
// must not exceed the vector's size.
struct CURSOR {
  const std::vector<uint8_t>& b;
  size_t pos, end;
  bool bad = false;
  int u8() {
    if (pos >= end) {
      bad = true;
      return 0;
    }
    return b[pos++];
  }
  int s8() { return static_cast<int8_t>(u8()); }
  int u16() {
    int lo = u8();
    return lo | (u8() << 8);
  }
  uint32_t u32() {
    uint32_t lo = static_cast<uint32_t>(u16());
    return lo | (static_cast<uint32_t>(u16()) << 16);
  }
};

std::string apply_cmap(CURSOR c, FLI_PICTURE* pic) {
  int packets = c.u16();
  int index = 0;
  for (int p = 0; p < packets && !c.bad; p++) {
    index += c.u8();
    int count = c.u8();
    // A count byte cannot hold 256, so 0 stands for a full map.
    if (count == 0) count = 256;
    for (int i = 0; i < count; i++) {
      for (int k = 0; k < 3; k++) pic->cmap[(index % 256) * 3 + k] = static_cast<uint8_t>(c.u8());
      index++;
    }
  }
  return c.bad ? "colour chunk overruns" : "";
}

std::string apply_brun(CURSOR c, FLI_PICTURE* pic) {
  for (int y = 0; y < 200; y++) {
    int x = 0;
    int packets = c.u8();
    for (int p = 0; p < packets; p++) {
      // A positive count repeats one byte and a negative one copies -n literal bytes; apply_lc
      // uses the opposite signs.
      int n = c.s8();
      if (n > 0) {
        int v = c.u8();
        if (x + n > 320) return "byte run leaves its row";
        std::memset(&pic->pixels[y * 320 + x], v, n);
        x += n;
      } else if (n < 0) {
        // n is negative, so x - n is the column after the run: x = 300 with n = -20 gives 320,
        // which still fits.
        if (x - n > 320) return "byte run leaves its row";
        for (int i = 0; i < -n; i++) pic->pixels[y * 320 + x++] = static_cast<uint8_t>(c.u8());
      } else {
        c.u8();
      }
    }
    if (c.bad) return "byte-run chunk overruns";
  }
  return "";
}

std::string apply_lc(CURSOR c, FLI_PICTURE* pic) {
  int first = c.u16();
  int count = c.u16();
  if (first + count > 200) return "line chunk leaves the picture";
  for (int y = first; y < first + count; y++) {
    int x = 0;
    int packets = c.u8();
    for (int p = 0; p < packets; p++) {
      // Skipped columns keep what earlier frames painted there.
      x += c.u8();
      int n = c.s8();
      if (n > 0) {
        if (x + n > 320) return "line packet leaves its row";
        for (int i = 0; i < n; i++) pic->pixels[y * 320 + x++] = static_cast<uint8_t>(c.u8());
      } else if (n < 0) {
        int v = c.u8();
        if (x - n > 320) return "line packet leaves its row";
        std::memset(&pic->pixels[y * 320 + x], v, -n);
        x -= n;
      }
    }
    if (c.bad) return "line chunk overruns";
  }
  return "";
}

std::string apply_frame(CURSOR c, FLI_PICTURE* pic, std::vector<int>* types, uint32_t* size) {
  size_t start = c.pos;
  *size = c.u32();
  int magic = c.u16();
  // The count is signed; a negative one skips the loop, and the frame then passes only if its size
  // is exactly 16.
  int chunks = static_cast<int16_t>(c.u16());
  if (c.bad) return "frame header truncated";
  if (magic != 0xF1FA) return "bad frame magic";
  if (*size < 16 || start + *size > c.end) return "frame size out of range";
  size_t frame_end = start + *size;
  size_t pos = start + 16;
  for (int i = 0; i < chunks; i++) {
    CURSOR h{c.b, pos, frame_end};
    uint32_t csize = h.u32();
    int type = static_cast<int16_t>(h.u16());
    // csize counts the chunk's own six header bytes, so anything smaller could not move pos past
    // them.
    if (h.bad || csize < 6 || pos + csize > frame_end) return "chunk size out of range";
    if (csize % 2) return "odd chunk length";
    types->push_back(type);
    CURSOR body{c.b, pos + 6, pos + csize};
    std::string err;
    if (type == 11) {
      err = apply_cmap(body, pic);
    } else if (type == 15) {
      err = apply_brun(body, pic);
    } else if (type == 12) {
      err = apply_lc(body, pic);
    } else if (type == 16) {
      // Six header bytes plus 320 * 200 pixels make 64006.
      if (csize != 64006) return "copy chunk of the wrong size";
      std::memcpy(pic->pixels.data(), &c.b[pos + 6], 64000);
    } else {
      return "unexpected chunk type " + std::to_string(type);
    }
    if (!err.empty()) return err;
    pos += csize;
  }
  if (pos != frame_end) return "chunks do not fill their frame";
  return "";
}

}  // namespace

bool fli_read_header(const std::vector<uint8_t>& file, FLI_VIEW* v) {
  if (file.size() < 128) return false;
  CURSOR c{file, 0, 128};
  v->size = c.u32();
  v->magic = static_cast<uint16_t>(c.u16());
  v->frames = static_cast<uint16_t>(c.u16());
  v->width = static_cast<uint16_t>(c.u16());
  v->height = static_cast<uint16_t>(c.u16());
  v->depth = static_cast<uint16_t>(c.u16());
  v->flags = static_cast<uint16_t>(c.u16());
  v->speed = static_cast<int16_t>(c.u16());
  return true;
}

std::string fli_decode(const std::vector<uint8_t>& file, FLI_VIEW* v) {
  if (!fli_read_header(file, v)) return "header truncated";
  if (v->magic != 0xAF11) return "bad file magic";
  FLI_PICTURE pic;
  size_t pos = 128;
  uint64_t total = 0;
  // The loop runs once more than the header's frame count to take in the ring frame, which is left
  // out of pictures and total.
  for (int f = 0; f <= v->frames; f++) {
    std::vector<int> types;
    uint32_t size = 0;
    std::string err = apply_frame(CURSOR{file, pos, file.size()}, &pic, &types, &size);
    if (!err.empty()) return "frame " + std::to_string(f + 1) + ": " + err;
    // Results are appended without clearing, so the caller should pass a fresh view.
    v->chunk_types.push_back(types);
    v->frame_sizes.push_back(size);
    pos += size;
    if (f < v->frames) {
      v->pictures.push_back(pic);
      total += size;
    }
  }
  v->after_ring = pic;
  if (pos != file.size()) return "bytes after the ring frame";
  if (total != v->size) return "header size does not match the frames";
  return "";
}
