/*
 * Passes file calls on to the dosfs layer and splits long transfers into requests of at most
 * JREADWRITE_PIECE bytes.
 */
#include "lib/jfile.h"

#include "platform/dosfs.h"

void (*jfile_request_observer)(int op, long piece) = nullptr;

int jcreate(const char* name) { return dosfs_create(name); }

int jcreate_beside(const char* name) { return dosfs_create_beside(name); }

int jreplace(int handle) { return dosfs_replace(handle) ? 1 : 0; }

int jopen(const char* name, int mode) { return dosfs_open(name, mode); }

void jclose(int handle) { dosfs_close(handle); }

// Handle 0 counts as no open file, so it may be passed here without a check.
void gentle_close(int handle) {
  if (handle != 0) jclose(handle);
}

long jreadwrite(int handle, void* buffer, long count, int op) {
  long total = 0;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    long piece = count <= JREADWRITE_PIECE ? count : long(JREADWRITE_PIECE);
    if (jfile_request_observer) jfile_request_observer(op, piece);
    long done = op == JWRITE ? dosfs_write(handle, p, (unsigned long)piece)
                             : dosfs_read(handle, p, (unsigned long)piece);
    // An error is not returned as a negative number: the caller gets the bytes moved before it, so
    // only a total below count shows the failure.
    if (done < 0) break;
    total += done;
    count -= done;
    if (done < piece) break;
    p += piece;
  }
  return total;
}

long jseek(int handle, long offset, int whence) { return dosfs_seek(handle, offset, whence); }
