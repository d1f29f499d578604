// Audio-effect parameters of channels 0-2. All members are 16-bit values after
// one 32-bit value, so the natural layout has no gaps. Within each block the
// channels follow one another; the effect builder sends block n of a channel as
// effect type n.
#pragma once
#include <cstdint>

class ModelAudio {
 public:
  static constexpr int kChannels = 3;
  static constexpr int kEqBands = 10;

  ModelAudio();
  void initParam();  // every value 0

  int32_t head;
  int16_t levelPairs[kChannels][2];
  int16_t effectBlock0[kChannels][3];
  // Per channel: three values, then ten bands of five values.
  int16_t effectBlock1[kChannels][3 + kEqBands * 5];
  int16_t effectBlock2[kChannels][7];
  int16_t effectBlock3[kChannels][8];
  int16_t effectBlock4[kChannels][3];
};

static_assert(sizeof(ModelAudio) == 4 + 2 * 3 * (2 + 3 + 53 + 7 + 8 + 3), "no alignment gaps");
