// 3D LUT files: the size line and the count of values are checked; nothing
// of the file reaches the FPGA.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devroot.h"
#include "file.h"
#include "picture_layers.h"

namespace {

constexpr int kMaxLines = 200;  // the size line must come within these
constexpr int kLineBytes = 1024;
constexpr int kSearchChars = 10;  // after the keyword, where the size starts
int g_sizes[256];

}  // namespace

int LUT_LoadFile(int slot) {
  if (slot < 0 || slot > 255) return 0;
  char name[kMaxPath], path[kMaxPath];
  snprintf(name, sizeof name, "lutfiles/lutfile_%03d.bin", slot);
  snprintf(path, sizeof path, "/usr/sddata/lutfiles/lutfile_%03d.bin", slot);
  if (::access(device_path(path).c_str(), F_OK) != 0) {
    printf("no file:%s\r\n", path);
    return 0;
  }
  FileHandle f = nullptr;
  const int rc = f_open(f, name, FA_READ);
  if (rc != FR_OK) {
    printf("can't open file:%s, error=%d\r\n", path, rc);
    return 0;
  }
  char line[kLineBytes];
  int size = 0;
  for (int n = 0; n < kMaxLines && !size && std::fgets(line, sizeof line, f); ++n) {
    const char* key = std::strstr(line, "LUT_3D_SIZE");
    if (!key) continue;
    const char* p = key + std::strlen("LUT_3D_SIZE");
    for (int i = 0; i < kSearchChars && p[i]; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(p[i]))) continue;
      const char digits[3] = {p[i], p[i + 1], '\0'};
      size = std::atoi(digits);
      break;
    }
    if (!size) break;  // the size line without a number
  }
  if (!size) {
    printf("can't read lut table size\r\n");
    f_close(f);
    return 0;
  }
  g_sizes[slot] = size;
  const long wanted = 3L * size * size * size;
  long found = 0;
  char word[64];
  // Only words that begin with a digit count as values.
  while (found < wanted && std::fscanf(f, "%63s", word) == 1)
    if (std::isdigit(static_cast<unsigned char>(word[0]))) ++found;
  f_close(f);
  if (found < wanted) {
    printf("read lut file eof\r\n");
    printf("lut loading no finished =%ld\r\n", wanted - found);
    return 0;
  }
  return 1;
}

int LUT_GetSize(int slot) { return slot >= 0 && slot <= 255 ? g_sizes[slot] : 0; }
