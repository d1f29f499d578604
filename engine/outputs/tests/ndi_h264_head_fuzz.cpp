// The H.264 head search on any bytes: the offset is in range and, when not
// 0, points at a start code before a known header.
#include <cstddef>
#include <cstdint>

#include "ndi_h264_head.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int n = size > 0x7fffffff ? 0x7fffffff : int(size);
  const int at = NDI_Dev_Select_H264_Data_Head(data, n);
  if (at < 0 || (at > 0 && at + 4 >= n)) __builtin_trap();
  if (at > 0 && !(data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 0 && data[at + 3] == 1 &&
                  NDI_Dev_Is_H264_Type(data[at + 4])))
    __builtin_trap();
  return 0;
}
