// Whole-file reads and writes of the picture routines.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "avlog.h"
#include "picture_codecs.h"
#include "regular_file.h"
#include "replace_file.h"

// An empty file is a success: a non-null buffer with *size 0. On failure *size is left untouched.
uint8_t* read_file2buffer(const char* path, uint64_t* size) {
  if (!path) return nullptr;
  FILE* f = fopen_regular_file(path);
  if (!f) {
    printf("file not open\n");
    return nullptr;
  }
  struct stat st;
  // The status comes from the open handle, so the size belongs to the file being read even if the
  // path is replaced meanwhile.
  if (fstat(fileno(f), &st) != 0) {
    fclose(f);
    return nullptr;
  }
  const size_t expected = size_t(st.st_size);
  // malloc(0) may return null, which would pass for lack of memory; hence at least one byte.
  uint8_t* buf = static_cast<uint8_t*>(malloc(expected ? expected : 1));
  if (!buf) {
    fclose(f);
    return nullptr;
  }
  // The file may have shrunk since its status was taken: only what was read counts.
  const size_t got = fread(buf, 1, expected, f);
  fclose(f);
  if (got != expected) {
    free(buf);
    return nullptr;
  }
  if (size) *size = got;
  return buf;
}

int write_buffer2file(const char* path, const uint8_t* buffer, int size) {
  // A size of zero or below writes an empty file, and the buffer may then be null.
  if (!path || (size > 0 && !buffer)) return -1;
  const bool written = replace_file(path, buffer, size > 0 ? size_t(size) : 0);
  avPrintf("=====wyl %s,%d=======================================================\n", __func__, __LINE__);
  return written ? 0 : -1;
}

long read_file_size(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return -1;
  return long(st.st_size);
}
