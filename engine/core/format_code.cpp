#include "format_code.h"

#include <cstdio>

#include "devroot.h"

namespace {
// The files hold at most three digits; a fourth byte tells "124" from "1240".
constexpr size_t kReadBytes = 4;
constexpr int kLargestCode = 0x7FFFFFF;  // keeps the sum below int overflow
}  // namespace

int format_code_parse(const unsigned char* bytes, size_t length, int fallback) {
  if (!bytes || length == 0 || bytes[0] < '0' || bytes[0] > '9') return fallback;
  int code = 0;
  for (size_t i = 0; i < length && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
    if (code > kLargestCode) break;
    code = code * 10 + (bytes[i] - '0');
  }
  return code;
}

int format_code_read_file(const char* path, int fallback) {
  FILE* f = fopen(device_path(path).c_str(), "rb");
  if (!f) return fallback;
  unsigned char bytes[kReadBytes];
  const size_t n = fread(bytes, 1, sizeof bytes, f);
  fclose(f);
  return format_code_parse(bytes, n, fallback);
}
