// The two EDIDs as written out by hand from their field tables, byte by byte;
// only the checksum byte of each 128-byte block is computed.
#pragma once
#include "golden.h"

namespace golden {

inline QByteArray closeEdidBlock(QByteArray block) {
  block.append(127 - block.size(), char(0));
  uint8_t sum = 0;
  for (char c : block) sum = uint8_t(sum + uint8_t(c));
  return block + char(uint8_t(0x100 - sum));
}

inline QByteArray expectedDviEdid() {
  return closeEdidBlock(
      hex("00 ff ff ff ff ff ff 00  2a cb  14 13  37 47 44 59  1e 14 01 03  80 30 1b 78 2a"
          "12 f1 a7 55 4a 9b 25 15 50 54  21 08 00"
          "d1 00 81 00 81 40 81 80 95 00 e1 c0 a9 40 b3 00"
          "02 3a 80 18 71 38 2d 40 58 2c 45 00 dd 0c 11 00 00 1e"  // 1920x1080, 477 x 268 mm
          "00 00 00 fd 00 38 4b 1e 51 11 00 0a 20 20 20 20 20 20"  // 56-75 Hz, 30-81 kHz, 170 MHz
          "00 00 00 fc 00 4a 56 4b 44 56 49 0a 20 20 20 20 20 20"  // "JVKDVI"
          "66 21 56 aa 51 00 1e 30 46 8f 33 00 dd 0c 11 00 00 20"  // 1366x768
          "00"));
}

inline QByteArray expectedHdmiEdid() {
  const QByteArray base =
      closeEdidBlock(hex("00 ff ff ff ff ff ff 00  2a cb  22 38  01 01 01 01  07 13 01 03  80 34 1d 78 2e"
                         "ee d5 a5 55 48 9b 26 12 50 54  21 08 00"
                         "d1 00 b3 00 a9 40 95 00 e1 c0 81 80 90 40 81 00"
                         "02 3a 80 18 71 38 2d 40 58 2c 45 00 08 22 21 00 00 1e"  // 1920x1080, 520 x 290 mm
                         "00 00 00 ff 00 52 38 57 30 39 30 37 30 31 36 37 30 0a"  // "R8W090701670"
                         "00 00 00 fd 00 32 4b 0f 52 12 00 0a 20 20 20 20 20 20"  // 50-75 Hz, 15-82 kHz, 180 MHz
                         "00 00 00 fc 00 4a 56 4b 48 44 4d 49 0a 20 20 20 20 20"  // "JVKHDMI"
                         "01"));
  const QByteArray extension =
      closeEdidBlock(hex("02 03 25 c1"
                         "52 90 05 04 03 02 07 05 0f 0e 1f 14 1e 1d 13 12 11 16 01"  // video
                         "23 09 07 07"        // LPCM 2 ch, 32/44.1/48 kHz, 16/20/24 bit
                         "83 01 00 00"        // front left/right
                         "65 03 0c 00 10 00"  // vendor block, 1.0.0.0
                         "02 3a 80 18 71 38 2d 40 58 2c 45 00 08 22 21 00 00 1e"     // 1920x1080
                         "84 35 00 a0 a0 30 18 30 30 20 3a 00 08 22 21 00 00 1a"     // 2560x816
                         "01 1d 00 72 51 d0 1e 20 6e 28 55 00 08 22 21 00 00 1e"     // 1280x720
                         "02 3a 80 d0 72 38 2d 40 10 2c 45 80 08 22 21 00 00 1e"     // 1920x1080, 720 blank
                         "8c 0a d0 8a 20 e0 2d 10 10 3e 96 00 08 22 21 00 00 18"));  // 720x480
  return base + extension;
}

}  // namespace golden
