// Units from outside (media files, cameras, the network) through the
// decoder: split into pictures, copied into the padded buffer, decoded and
// handed out, whatever their bytes. Each input is fed as one unit per
// four-byte start code (three-byte ones stay inside a unit), so that one
// input is a sequence of calls; the instance lives across inputs, as a
// source's does across its units (an input run on its own meets a fresh one).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rkmpp_decoder.h"

namespace {
int touch(char* data, int size, int, int, int) {
  volatile char sum = 0;
  for (int i = 0; i < size; i += 4096) sum = char(sum + data[i]);
  return 0;
}

const uint8_t kStartCode[4] = {0, 0, 0, 1};

// Where the unit that starts at `from` ends: at the next four-byte start code.
size_t unitEnd(const uint8_t* data, size_t size, size_t from) {
  for (size_t i = from + 1; i + 4 <= size; ++i)
    if (memcmp(data + i, kStartCode, 4) == 0) return i;
  return size;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int index = rkmpp_decoder_api_init(1920, 1080, 7);
  static std::vector<char> out(1920 * 1088 * 3 / 2);
  if (index < 0) return 0;
  for (size_t at = 0; at < size;) {
    const size_t end = unitEnd(data, size, at);
    std::vector<char> unit(data + at, data + end);
    int out_size = 0, fourcc = 0;
    rkmpp_decoder_api_process(index, unit.data(), unsigned(unit.size()), out.data(), &out_size, &fourcc, touch);
    at = end;
  }
  return 0;
}
