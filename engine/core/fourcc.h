// V4L2 fourcc codes: the engine names every pixel and codec format by them.
#pragma once
#include <cstdint>

// Packs four characters into a 32-bit code, the first in the lowest byte: 'N','V','1','2' gives
// 0x3231564E. The casts through uint8_t keep a negative char from spreading sign bits; the
// constants below are all built this way.
constexpr uint32_t kv_fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t FOURCC_H264 = kv_fourcc('H', '2', '6', '4');
constexpr uint32_t FOURCC_NV12 = kv_fourcc('N', 'V', '1', '2');
constexpr uint32_t FOURCC_YU12 = kv_fourcc('Y', 'U', '1', '2');
constexpr uint32_t FOURCC_NV16 = kv_fourcc('N', 'V', '1', '6');
constexpr uint32_t FOURCC_YUYV = kv_fourcc('Y', 'U', 'Y', 'V');
constexpr uint32_t FOURCC_RGB3 = kv_fourcc('R', 'G', 'B', '3');
constexpr uint32_t FOURCC_BGR3 = kv_fourcc('B', 'G', 'R', '3');
constexpr uint32_t FOURCC_BGR4 = kv_fourcc('B', 'G', 'R', '4');
