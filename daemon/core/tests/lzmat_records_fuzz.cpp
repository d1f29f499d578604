// Arbitrary bytes as a record stream cut into feeds at points the input
// chooses: every decoded piece is at most 1024 bytes and the decoder holds no
// more than one record.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lzmat_records.h"

namespace {
void check(void*, const uint8_t*, int length) {
  if (length < 0 || length > kLzmatRecordMax) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  LzmatRecordDecoder decoder;
  LzmatRecords_Init(&decoder, check, nullptr);
  const size_t step = size_t(data[0]) * 8 + 1;  // feed length
  for (size_t at = 1; at < size; at += step) {
    const size_t n = at + step <= size ? step : size - at;
    const std::vector<uint8_t> feed(data + at, data + at + n);  // exact size for AddressSanitizer
    LzmatRecords_Feed(&decoder, feed.data(), int(feed.size()));
    if (decoder.held < 0 || decoder.held > 2 + kLzmatRecordMax) abort();
  }
  return 0;
}
