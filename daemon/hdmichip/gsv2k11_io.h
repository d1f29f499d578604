// Register access of the GSV2K11 layer: whole registers and fields of one
// chip, named page:register, over the HAL's field operations. Monitor thread
// only.
#pragma once
#include <cstdint>

#include "av_hal.h"
#include "av_types.h"

namespace gsv2k11 {

inline uint32_t Address(const AvDevice* d, uint8_t page) { return (*d->address & ~0xFFu) | page; }

constexpr uint8_t ShiftOf(uint8_t mask) {
  uint8_t s = 0;
  while (mask && !(mask & 1u)) {
    mask = uint8_t(mask >> 1);
    ++s;
  }
  return s;
}

inline uint8_t Read(const AvDevice* d, uint8_t page, uint8_t reg) {
  uint8_t v = 0;
  AvHalReadField(Address(d, page), reg, 0xFF, 0, &v);
  return v;
}
inline uint8_t ReadField(const AvDevice* d, uint8_t page, uint8_t reg, uint8_t mask) {
  uint8_t v = 0;
  AvHalReadField(Address(d, page), reg, mask, ShiftOf(mask), &v);
  return v;
}
inline void ReadBytes(const AvDevice* d, uint8_t page, uint8_t reg, uint16_t n, uint8_t* dst) {
  AvHalReadBytes(Address(d, page), reg, n, dst);
}
// Most significant byte first, the first byte masked.
inline uint32_t ReadNumber(const AvDevice* d, uint8_t page, uint8_t reg, uint8_t count, uint8_t firstMask) {
  uint32_t v = 0;
  AvHalReadMulti(Address(d, page), reg, firstMask, 0xFF, 0, 1, count, &v);
  return v;
}

inline void Write(const AvDevice* d, uint8_t page, uint8_t reg, uint8_t value) {
  AvHalWriteField(Address(d, page), reg, 0xFF, 0, value);
}
inline void WriteBytes(const AvDevice* d, uint8_t page, uint8_t reg, uint16_t n, const uint8_t* src) {
  AvHalWriteBytes(Address(d, page), reg, n, src);
}
// A field (value right-aligned): the register is read and written back.
inline void WriteField(const AvDevice* d, uint8_t page, uint8_t reg, uint8_t mask, uint8_t value) {
  AvHalWriteField(Address(d, page), reg, mask, ShiftOf(mask), value);
}
inline void WriteBit(const AvDevice* d, uint8_t page, uint8_t reg, uint8_t mask, bool on) {
  WriteField(d, page, reg, mask, on ? uint8_t(mask >> ShiftOf(mask)) : 0);
}
// The same, but nothing is written when the field already holds the value
// (for settings kept up to date on every pass).
void KeepField(const AvDevice* d, uint8_t page, uint8_t reg, uint8_t mask, uint8_t value);
inline void KeepBit(const AvDevice* d, uint8_t page, uint8_t reg, uint8_t mask, bool on) {
  KeepField(d, page, reg, mask, on ? uint8_t(mask >> ShiftOf(mask)) : 0);
}
// Sets the bits, then clears them: one read, two writes.
void Pulse(const AvDevice* d, uint8_t page, uint8_t reg, uint8_t mask);
// Most significant byte first, written whole.
void WriteNumber(const AvDevice* d, uint8_t page, uint8_t reg, uint8_t count, uint32_t value);

}  // namespace gsv2k11
