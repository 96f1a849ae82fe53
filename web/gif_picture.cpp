/*
 * Loads the first image of a GIF into a zeroed picture with 6-bit colours. The loader walks the
 * file in order: header, global colour table, blocks up to the first image, its local table, then
 * the LZW data. The decoder pulls bytes through the reader callbacks and hands lines to put_line,
 * which places them. The reader's state is one static object, so only one load can run at a time.
 */
#include "web/gif_picture.h"

#include <cstdlib>
#include <cstring>

#include "lib/gifdec.h"
#include "lib/jfile.h"
#include "web/host.h"

namespace {

enum { BUFFER = 4096, MAX_SIDE = 4096 };

// The file through the file layer, a buffer at a time.
struct READER {
  int handle;
  uint8_t buffer[BUFFER];
  int count, next;
};
READER reader;

// Refills only once the buffer is used up; -1 means the end or a failed read.
int reader_getc(void*) {
  if (reader.next >= reader.count) {
    const long got = jreadwrite(reader.handle, reader.buffer, BUFFER, JREAD);
    if (got <= 0) return -1;
    reader.count = int(got);
    reader.next = 0;
  }
  return reader.buffer[reader.next++];
}

int reader_read(void*, uint8_t* out, int n) {
  int done = 0;
  while (done < n) {
    if (reader.next >= reader.count) {
      // Refilling goes through reader_getc, which also yields a byte: for 10 bytes with 4 left, 4
      // are copied, 1 comes from here and 5 more are copied.
      const int c = reader_getc(nullptr);
      if (c < 0) break;
      out[done++] = uint8_t(c);
      continue;
    }
    int take = reader.count - reader.next;
    if (take > n - done) take = n - done;
    std::memcpy(out + done, reader.buffer + reader.next, size_t(take));
    reader.next += take;
    done += take;
  }
  return done;
}

const GIF_SOURCE source = {reader_getc, reader_read, nullptr};

struct LINES {
  GIF_PICTURE* picture;
  bool interlaced;
  int done;
  GIF_INTERLACE interlace;
};

int put_line(void* self, const uint8_t* pixels, int length) {
  LINES* lines = static_cast<LINES*>(self);
  GIF_PICTURE* p = lines->picture;
  const int row = lines->interlaced ? gif_interlace_row(&lines->interlace, p->height) : lines->done;
  // Counts lines received, even one whose row falls outside the picture, so GIF_LINES_WHOLE is
  // returned once height lines have come.
  lines->done++;
  if (row >= 0 && row < p->height) {
    if (length > p->width) length = p->width;
    if (length > 0) std::memcpy(p->pixels + size_t(row) * size_t(p->width), pixels, size_t(length));
  }
  return lines->done >= p->height ? GIF_LINES_WHOLE : 0;
}

bool read_table(uint8_t* cmap, int n) {
  if (reader_read(nullptr, cmap, n * 3) != n * 3) return false;
  // 8-bit levels become 6-bit ones: 255 gives 63.
  for (int i = 0; i < n * 3; i++) cmap[i] >>= 2;
  return true;
}

int failed(const char* text) {
  host_set_message(text);
  gentle_close(reader.handle);
  reader.handle = 0;
  return 0;
}

}  // namespace

int gif_picture_load(GIF_PICTURE* picture) {
  // Old pixels are not freed here, so a caller loading again must call gif_picture_free first.
  std::memset(picture, 0, sizeof *picture);
  std::memset(&reader, 0, sizeof reader);
  reader.handle = jopen("", 0);
  if (!reader.handle) return failed("Can't read the file");
  uint8_t header[GIF_HEADER_BYTES];
  if (reader_read(nullptr, header, GIF_HEADER_BYTES) != GIF_HEADER_BYTES) return failed("File truncated!");
  const GIF_SCREEN screen = gif_screen(header);
  if (screen.global_table && !read_table(picture->cmap, screen.table_size)) return failed("File truncated!");
  for (;;) {
    const int c = reader_getc(nullptr);
    if (c < 0 || c == ';') return failed("File truncated!");
    if (c == ',') break;
    // The byte after '!' is the extension's label, dropped before its sub-blocks are skipped.
    if (c == '!' && (reader_getc(nullptr) < 0 || !gif_skip_sub_blocks(source))) return failed("File truncated!");
  }
  uint8_t desc[GIF_IMAGE_BYTES];
  if (reader_read(nullptr, desc, GIF_IMAGE_BYTES) != GIF_IMAGE_BYTES) return failed("File truncated!");
  const GIF_IMAGE image = gif_image(desc);
  if (image.width < 1 || image.width > MAX_SIDE || image.height < 1 || image.height > MAX_SIDE)
    return failed("Error loading file: the picture's size is out of bounds");
  // A local table takes the place of the global one's first entries.
  if (image.local_table) {
    if (!read_table(picture->cmap, image.table_size)) return failed("File truncated!");
  }
  const size_t bytes = size_t(image.width) * size_t(image.height);
  // Zeroed, so rows the decoder never reaches stay 0.
  picture->pixels = static_cast<uint8_t*>(std::calloc(bytes, 1));
  uint8_t* tables = static_cast<uint8_t*>(std::malloc(gif_lzw_table_bytes()));
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(gif_lzw_buffer_bytes(image.width)));
  if (!picture->pixels || !tables || !buffer) {
    std::free(tables);
    std::free(buffer);
    gif_picture_free(picture);
    return failed("Out of memory!");
  }
  // Set only once the buffers exist: flic_open takes a width of 0 after a failure to mean there is
  // nothing to show.
  picture->width = image.width;
  picture->height = image.height;
  LINES lines{picture, image.interlaced, 0, GIF_INTERLACE{0, 0}};
  const int r = gif_lzw_decode(source, image.width, tables, buffer, put_line, &lines);
  std::free(tables);
  std::free(buffer);
  // The picture keeps its pixels and size here, so what was decoded can still be shown.
  if (r < 0) return failed("File truncated!");
  gentle_close(reader.handle);
  reader.handle = 0;
  return 1;
}

void gif_picture_free(GIF_PICTURE* picture) {
  std::free(picture->pixels);
  picture->pixels = nullptr;
}
