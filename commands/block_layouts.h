// Data-block layouts shared by the switcher and the second family (the sum
// byte is added by the caller). Multi-byte values are little-endian.
#pragma once
#include <QByteArray>
#include <cstdint>

#include "model_scene.h"

namespace truvo {

// Values 4-7, then 0-3 of a layer record as 16 bits, then three zero bytes (19 bytes).
QByteArray layerBlock(const _LayerParam_Desktop& layer);
// Values 0-7 of an input property record as 16 bits, 8-19 and 21 as one byte (29 bytes).
QByteArray inputPropertyBlock(const int32_t (&values)[22]);
// Ten values of a key record as one byte each, then the byte 1 (11 bytes).
QByteArray keyBlock(const int32_t (&values)[10]);
// Recording settings: a, 1, b, c, then 48000 as 16 bits (6 bytes).
QByteArray recordBlock(int a, int b, int c);

}  // namespace truvo
