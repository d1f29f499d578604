// The SDI receivers' status words and their decoding into video formats.
#include <cstdint>

#include "fpga_link.h"
#include "fpga_regmap.h"
#include "input_signal.h"

namespace {

// Indexed by the low four bits of the status word. Code 44 has no row in kSdiFormats, so those
// sizes decode to kFormatNoInput.
constexpr uint32_t kSizeCodes[16] = {5, 4, 43, 5, 0, 1, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44};
// Rates in Hz, or hundredths of Hz for the fractional ones; indexes 0, 1 and
// 12-15 read as no rate.
constexpr uint16_t kRates[16] = {0, 0, 2398, 24, 4795, 25, 2997, 30, 48, 50, 5994, 60, 0, 0, 0, 0};

constexpr uint32_t kLockedBit = 1u << 10;
constexpr uint32_t kProgressiveBit = 1u << 13;
constexpr uint32_t kLevelBBit = 1u << 14;

// Formats by size code and rate (fields a second for interlaced signals).
constexpr VideoFormatIndex kNone = 0xFF;
struct SdiFormatRow {
  uint32_t sizeCode;
  uint16_t rate;
  VideoFormatIndex progressive;
  VideoFormatIndex interlaced;
};
// Rates are truncated whole numbers, so 23 stands for 23.98 and 59 for 59.94. Interlaced entries
// are keyed by field rate: 25 frames a second, interlaced, is found under 50.
constexpr SdiFormatRow kSdiFormats[] = {
    {0, 60, 0, 36},       {1, 50, 1, 37},       {4, 23, 9, kNone},    {4, 24, 8, kNone},    {4, 25, 7, kNone},
    {4, 29, 6, kNone},    {4, 30, 5, kNone},    {4, 50, 4, kNone},    {4, 59, 3, kNone},    {4, 60, 2, kNone},
    {5, 23, 21, kNone},   {5, 24, 19, kNone},   {5, 25, 17, kNone},   {5, 29, 15, kNone},   {5, 30, 13, kNone},
    {5, 50, 12, 39},      {5, 59, 11, 63},      {5, 60, 10, 38},      {43, 23, 116, kNone}, {43, 24, 117, kNone},
    {43, 25, 118, kNone}, {43, 29, 119, kNone}, {43, 30, 120, kNone}, {43, 50, 121, kNone}, {43, 59, 122, kNone},
    {43, 60, 123, kNone},
};

SdiStatus g_status[kSdiInputs];

}  // namespace

void SDI_DecodeSizeRate(uint32_t word, uint32_t* size_code, uint16_t* rate) {
  *size_code = kSizeCodes[word & 0xF];
  uint16_t r = kRates[(word >> 4) & 0xF];
  // Doubling must come before the division: 2997 becomes 5994 and then 59, which has a row, while
  // dividing first would give 29 and then 58, which has none.
  if (!(word & kProgressiveBit)) r = uint16_t(r * 2);  // fields a second
  // 1000 separates the two units: whole rates reach at most 120 after doubling, hundredths start
  // at 2398.
  if (r > 1000) r = uint16_t(r / 100);
  *rate = r;
}

VideoFormatIndex SDI_DecodeFormat(uint32_t size_code, uint16_t rate, bool interlaced) {
  for (const SdiFormatRow& row : kSdiFormats) {
    if (row.sizeCode != size_code || row.rate != rate) continue;
    const VideoFormatIndex f = interlaced ? row.interlaced : row.progressive;
    return f == kNone ? kFormatNoInput : f;
  }
  return kFormatNoInput;
}

void SDI_UpdateStatus(int n) {
  if (n < 0 || n >= kSdiInputs) return;
  SdiStatus& s = g_status[n];
  const uint32_t word = FPGA_ReadReg(FpgaAddr(FpgaInputPage(n), P_SDI_STATUS));
  if (!(word & kLockedBit)) {
    // Without lock only these three fields are reset; size, rate and scan flags keep their last
    // locked values, so check locked before using them.
    s.locked = 0;
    s.format = kFormatNoInput;
    s.audioCode = 0;
    return;
  }
  s.locked = 1;
  s.interlaced = (word & kProgressiveBit) ? 0 : 1;
  s.levelB = (word & kLevelBBit) ? 1 : 0;
  s.audioCode = uint8_t((word >> 16) & 3);
  s.transferMode = uint8_t((word >> 8) & 3);
  SDI_DecodeSizeRate(word, &s.sizeCode, &s.rate);
  s.format = SDI_DecodeFormat(s.sizeCode, s.rate, s.interlaced != 0);
}

VideoFormatIndex SDI_GetInputFormat(int n) {
  if (n < 0 || n >= kSdiInputs) return kFormatNoInput;
  SDI_UpdateStatus(n);
  return g_status[n].format;
}

// Returns the record of the last update without reading the register; an index out of range yields
// receiver 0. The reference is to live data that the next SDI_UpdateStatus changes.
const SdiStatus& SDI_GetStatus(int n) { return g_status[n >= 0 && n < kSdiInputs ? n : 0]; }
