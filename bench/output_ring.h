// The HDMI output ring as a running device has it: each slot's buffer has
// been written long before a measurement starts, so a benchmark's first pass
// through the ring does not count the first touch of 120 fresh buffers.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "drm_display.h"
#include "hdmitx_display.h"

inline void warmOutputRing() {
  _DrmDisplayStruct* d = kovavesk_hdmitx_display_record();
  if (!d) return;
  for (DrmDisplayBuffer& b : d->ring)
    if (b.map) std::memset(b.map, 0, b.map_size);
}

// Starts the HDMI output (on the simulated card under DEVICE_SIM) and waits
// until it is connected, its ring warmed; false when it does not connect.
inline bool startWarmOutput() {
  kovavesk_hdmitx_display_init();
  for (int i = 0; i < 500 && !kovavesk_hdmitx_display_is_connected(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!kovavesk_hdmitx_display_is_connected()) {
    fprintf(stderr, "the simulated display did not connect\n");
    return false;
  }
  warmOutputRing();
  return true;
}
