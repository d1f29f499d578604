// The board's side of the driver model: seven chips (slots 0-4 input chips,
// 5-6 output chips) with their ports in list order. For the board glue and
// its tests; the daemon uses gsv.h.
#pragma once
#include <cstdint>

#include "av_types.h"

// Port indexes within a chip, in list order.
constexpr int kInRx = 0, kInVideoOut = 1, kInAudioOut = 2, kInScaler = 3, kInColor = 4;
constexpr int kOutTx = 0, kOutVideoIn = 1, kOutAudioIn = 2;

AvDevice* GsvBoard_Device(uint8_t slot);
AvPort* GsvBoard_Port(uint8_t slot, int index);
bool GsvBoard_Running(void);
