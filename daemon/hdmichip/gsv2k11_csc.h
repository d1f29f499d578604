// Colour converter coefficients in the chip's fixed-point layout (see
// chipmap/gsv2k11_map.h): BT.601 and BT.709 YCbCr (limited range) and RGB
// (full 128, limited 64), by normalised colorimetry code.
#pragma once
#include <cstdint>

#include "chipmap/gsv2k11_map.h"

namespace gsv2k11 {

struct CscEntry {
  uint8_t in, out;  // normalised colorimetry codes; 0, 0 ends the table
  uint8_t bytes[gsv2k11map::kCscBytes];
};
// Searched in order; the last entry has no coefficients.
extern const CscEntry kCscTable[];
const CscEntry* FindCsc(uint8_t in, uint8_t out);  // nullptr when the pair is not there

// 0 -> 128; 1 and 65 -> 67 (BT.601); 2 and 66 -> 71 (BT.709); others as they are.
uint8_t NormaliseColorimetry(uint32_t code);

}  // namespace gsv2k11
