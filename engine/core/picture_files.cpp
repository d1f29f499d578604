// Whole-file reads and writes of the picture routines.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "avlog.h"
#include "picture_codecs.h"
#include "regular_file.h"

uint8_t* read_file2buffer(const char* path, uint64_t* size) {
  if (!path) return nullptr;
  FILE* f = fopen_regular_file(path);
  if (!f) {
    printf("file not open\n");
    return nullptr;
  }
  struct stat st;
  if (fstat(fileno(f), &st) != 0) {
    fclose(f);
    return nullptr;
  }
  const size_t expected = size_t(st.st_size);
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
  FILE* f = fopen(path, "wb+");
  if (!f) return 0;
  if (size > 0) fwrite(buffer, 1, size_t(size), f);
  avPrintf("=====wyl %s,%d=======================================================\n", __func__, __LINE__);
  fflush(f);
  fclose(f);
  return 0;
}

long read_file_size(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return -1;
  return long(st.st_size);
}
