// What the files of the GSV2K11 layer share: downstream walks, packet
// transport between a source and its transmitters, TMDS and colour helpers.
#pragma once
#include <cstdint>

#include "av_core.h"
#include "av_types.h"
#include "gsv2k11_packets.h"

namespace gsv2k11 {

// Every transmitter below a port.
template <typename F>
void ForEachDownstreamTx(AvPort* source, F f) {
  AvPort* leaf = nullptr;
  while (AvCoreNextVideoLeaf(source, leaf, &leaf) == 0)
    if (AvIsTransmitter(leaf)) f(leaf);
}

// The flags word a packet kind's validity lives in: the audio record's
// change flags for the audio packets, the video record's info flags else;
// nullptr for a port without that record.
uint16_t* PacketFlags(AvPort* port, uint8_t kind);

// Packet update of one kind from a receiver or logic input to the
// transmitters below it (or only to `onlyTx`): withdrawn when the source has
// no valid packet, otherwise read (or built), parsed and sent.
void PacketUpdate(AvPort* source, uint8_t kind, AvPort* onlyTx = nullptr);

// Receiver: the received packet of a kind, its length clamped to its area.
Packet RxReadPacket(AvPort* rx, uint8_t kind);
// Receiver audio: the mute (03:37, or 03:59 acknowledged), N when it is
// valid (03:34 bit 5), the type and packet kind (22:19).
void RxReadAudioMute(AvPort* rx);
void RxReadN(AvPort* rx);
void RxReadAudioType(AvPort* rx);
// Lane watchdog: lane counters that drift apart by more than 10 reset the
// lanes.
void LaneWatchdog(const AvDevice* d, uint8_t page, uint8_t a, uint8_t b, uint8_t resetPage, uint8_t resetReg,
                  uint8_t resetMask);

// Transmitter.
void TxSendPacket(AvPort* tx, uint8_t kind, const Packet& p);
void TxStopPacket(AvPort* tx, uint8_t kind);
void TxPacketEnable(AvPort* tx, uint16_t flags, bool on);
void TxSetTmds(AvPort* tx, bool on);
bool TxTmdsOn(AvPort* tx);
void TxSetColorDepth(AvPort* tx, uint32_t depth);
void TxSetAudioMute(AvPort* tx);  // general control from the record's AV mute
void TxAudioConfig(AvPort* tx);

// Input chips: the colour converter for input and output colorimetry codes.
void ColourConverter(const AvDevice* d, uint32_t in, uint32_t out);

}  // namespace gsv2k11
