// The discovery datagram parser on any bytes.
#include <cstddef>
#include <cstdint>

#include "announce.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ndi_rt::Announce a;
  if (ndi_rt::parseAnnounce(data, size, &a)) {
    // A parsed datagram encodes back to the same bytes.
    const auto again = ndi_rt::encodeAnnounce(a);
    if (again.size() != size) __builtin_trap();
    for (size_t i = 0; i < size; ++i)
      if (again[i] != data[i]) __builtin_trap();
  }
  return 0;
}
