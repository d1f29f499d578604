// The EDID of an input written into its receiver's EDID RAM, from which the
// source reads it over DDC once the hot-plug line goes high.
#include "av_core.h"
#include "av_edid.h"
#include "av_hal.h"
#include "gsv2k11_io.h"

using namespace gsv2k11;

void AvEdidWriteInput(AvPort* rx, const uint8_t* edid) {
  const AvDevice* d = rx->device;
  const int length = edid[126] == 3 ? 512 : edid[126] == 2 ? 384 : 256;
  WriteField(d, 0x26, 0x7A, 0x73, 0);  // the RAM's first half
  AvCoreLog("Rx%d Writes EDID RAM1, [255]=0x%x .", rx->number + 1, edid[255]);
  WriteBytes(d, 0x10, 0x00, 256, edid);
  if (length > 256) {
    WriteField(d, 0x26, 0x7A, 0x70, 1);
    WriteBytes(d, 0x10, 0x00, uint16_t(length - 256), edid + 256);
  }
  WriteBit(d, 0x26, 0x7D, 0x01, false);
  WriteBit(d, 0x26, 0x77, 0x04, true);
  WriteBit(d, 0x26, 0x74, 0x01, true);
}

void AvCoreGenerateRxEdid(AvPort* rx) {
  uint8_t edid[kAvEdidBytes] = {};
  const AvEdidProfile& profile = AvEdidBoardProfile();
  AvEdidBuildBase(profile, edid);
  AvEdidBuildCea(profile, edid);
  AvEdidChecksums(edid);
  AvCoreLog("Rx %d Generated Edid Start: ", rx->number + 1);
  for (int row = 0; row < 16; ++row) {
    const uint8_t* b = edid + 16 * row;
    AvCoreLog(" %x %x %x %x %x %x %x %x %x %x %x %x %x %x %x %x", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8],
              b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  }
  AvEdidWriteInput(rx, edid);
  rx->rxLink->edidState = kEdidReady;
}
