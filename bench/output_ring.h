// The HDMI output ring as a running device has it: each slot's buffer has
// been written long before a measurement starts, so a benchmark's first pass
// through the ring does not count the first touch of 120 fresh buffers.
#pragma once
#include <cstring>

#include "drm_display.h"
#include "hdmitx_display.h"

inline void warmOutputRing() {
  _DrmDisplayStruct* d = kovavesk_hdmitx_display_record();
  if (!d) return;
  for (DrmDisplayBuffer& b : d->ring)
    if (b.map) std::memset(b.map, 0, b.map_size);
}
