/*
 * Does the register accesses that take more than one HAL call or assemble their bytes first.
 */
#include "gsv2k11_io.h"

namespace gsv2k11 {

void KeepField(const AvDevice* d, uint8_t page, uint8_t reg, uint8_t mask, uint8_t value) {
  uint8_t old = 0;
  // After a failed read nothing is written, since old = 0 would clear the neighbouring bits.
  if (AvHalReadBytes(Address(d, page), reg, 1, &old) < 0) return;
  const uint8_t v = uint8_t((mask & (value << ShiftOf(mask))) | (old & ~mask));
  if (v != old) AvHalWriteBytes(Address(d, page), reg, 1, &v);
}

void Pulse(const AvDevice* d, uint8_t page, uint8_t reg, uint8_t mask) {
  uint8_t old = 0;
  if (AvHalReadBytes(Address(d, page), reg, 1, &old) < 0) return;
  // Bits that were already set also end up cleared.
  const uint8_t on = uint8_t(old | mask), off = uint8_t(old & ~mask);
  AvHalWriteBytes(Address(d, page), reg, 1, &on);
  AvHalWriteBytes(Address(d, page), reg, 1, &off);
}

// count is 1 to 4; 6144 in three bytes goes out as 00 18 00.
void WriteNumber(const AvDevice* d, uint8_t page, uint8_t reg, uint8_t count, uint32_t value) {
  uint8_t b[4] = {};
  for (uint8_t i = 0; i < count && i < 4; ++i) b[i] = uint8_t(value >> (8 * (count - 1 - i)));
  AvHalWriteBytes(Address(d, page), reg, count, b);
}

}  // namespace gsv2k11
