// Arbitrary bytes as one LZMAT block, with the output limit taken from the
// first byte: the decoder must stay inside both buffers (exact-size copies
// let AddressSanitizer see any overrun) and never report more than it wrote.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lzmat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t limit = data[0] % 2 ? 1024 : size_t(data[0]) * 64;
  const std::vector<uint8_t> in(data + 1, data + size);
  std::vector<uint8_t> out(limit);
  size_t n = 0;
  Lzmat_DecodeBlock(in.data(), in.size(), out.data(), limit, &n);
  if (n > limit) abort();
  return 0;
}
