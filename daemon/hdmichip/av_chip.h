// The chip layer under the driver core: the register work of the receiver and
// transmitter sides, the EDID library, the processing blocks and the parallel
// ports of one chip kind. The core reaches it only through this table, so a
// test can put a scripted layer in its place that fills the link records.
// The core logs the machines' action lines ("Rx %d Reset Port", "Power Up",
// ...) and keeps the records' bookkeeping; these operations do the chip side.
// Outputs always use the default EDID (every transmitter reset says so), so
// the layer carries no reader of a sink's EDID.
#pragma once
#include <cstdint>

#include "av_types.h"

struct AvChipOps {
  // Both chip kinds.
  void (*chipStartup)(AvDevice* device);                            // once per chip at build
  void (*connectPath)(AvPort* source, AvPort* sink, uint8_t kind);  // same-chip path; kind 0 video, 1 audio

  // Receiver.
  void (*rxStatusPoll)(AvPort* rx);  // refreshes the link, video and audio records
  void (*rxPortReset)(AvPort* rx);   // hot-plug low, equaliser restart
  void (*rxHpdLow)(AvPort* rx);
  void (*rxHpdHigh)(AvPort* rx);
  void (*rxEnablePort)(AvPort* rx);
  void (*rxReadTiming)(AvPort* rx);
  void (*rxReadColorDepth)(AvPort* rx);
  int (*rxHdcpStatus)(AvPort* rx);  // 1 when the encryption state changed (acknowledged in the chip)
  void (*rxSetBcaps)(AvPort* rx);
  void (*rxEnablePacketCapture)(AvPort* rx);
  void (*rxInterrupts)(AvPort* rx);    // video and audio interrupt flags while receiving
  void (*rxGenerateEdid)(AvPort* rx);  // builds and writes the input EDID

  // Transmitter.
  void (*txReset)(AvPort* tx);
  void (*txStatusPoll)(AvPort* tx);
  void (*txEnableCore)(AvPort* tx);
  void (*txSetSyncPolarity)(AvPort* tx);
  void (*txSetHdmiMode)(AvPort* tx);
  void (*txSetAvMute)(AvPort* tx, uint8_t on);
  void (*txPropagate)(AvPort* tx);  // source's AVI, info frames and audio into the transmitter
  void (*txClearLink)(AvPort* tx);  // resets the video and packet engines
  void (*txHdcpStatus)(AvPort* tx);
  void (*txHdcpCheck)(AvPort* tx);
  void (*txSetCipher)(AvPort* tx, uint8_t enable);
  void (*txResendControl)(AvPort* tx);  // general control packet

  // Parallel and processing ports (handlers run at each port update).
  void (*logicVideoRx)(AvPort* port);
  void (*logicAudioRx)(AvPort* port);
  void (*logicVideoTx)(AvPort* port);
  void (*logicAudioTx)(AvPort* port);
  void (*scaler)(AvPort* port);
  void (*color)(AvPort* port);
};

const AvChipOps& AvChip(void);
void AvChip_SetOps(const AvChipOps* ops);  // nullptr: the chip layer linked in
