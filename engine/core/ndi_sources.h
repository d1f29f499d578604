// One row of the engine's table of found NDI sources. The table is handed to
// the UI-process library by pointer, so the layout is fixed: 1092 bytes,
// little-endian.
#pragma once
#include <cstdint>

struct _ndi_sources_t {
  uint32_t index;    // position in the finder's source list
  char name[1024];   // NUL-terminated
  char address[32];  // URL address, NUL-terminated
  uint32_t fourcc;   // video FourCC of the probed frame
  int32_t width;
  int32_t height;
  float fps;  // frame-rate numerator / denominator
  uint8_t reserved[16];
};
static_assert(sizeof(_ndi_sources_t) == 1092, "the UI-process library reads rows of 1092 bytes");

constexpr int NDI_SOURCES_MAX = 20;
