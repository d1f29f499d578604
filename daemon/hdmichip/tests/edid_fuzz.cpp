// Fuzzes the CEA data-block lookup with any 256 bytes and every tag/kind.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "av_edid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t edid[kAvEdidBytes] = {};
  memcpy(edid, data, size < sizeof edid ? size : sizeof edid);
  if (size > 1) edid[1] = 0xFF;  // mostly searchable
  if (size > 128) edid[128] = 2;
  for (uint8_t tag = 0; tag < 8; ++tag)
    for (uint8_t kind = 0; kind < 8; ++kind) {
      const uint16_t r = AvEdidFindBlock(edid, tag, kind);
      if (r && ((r >> 8) < 132 || (r >> 8) + (r & 0xFF) > 253)) __builtin_trap();
    }
  return 0;
}
