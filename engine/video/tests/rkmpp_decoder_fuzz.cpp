// Units from outside (media files, cameras, the network) through the
// decoder: split into pictures, copied into the padded buffer, decoded and
// handed out, whatever their bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rkmpp_decoder.h"

namespace {
int touch(char* data, int size, int, int, int) {
  volatile char sum = 0;
  for (int i = 0; i < size; i += 4096) sum = char(sum + data[i]);
  return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int index = rkmpp_decoder_api_init(1920, 1080, 7);
  if (index < 0 || size == 0) return 0;
  std::vector<char> unit(data, data + size);
  static std::vector<char> out(1920 * 1088 * 3 / 2);
  int out_size = 0, fourcc = 0;
  rkmpp_decoder_api_process(index, unit.data(), unsigned(unit.size()), out.data(), &out_size, &fourcc, touch);
  return 0;
}
