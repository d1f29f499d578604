// The driver core: devices with typed ports in one global list, the video
// and audio trees that join them, the per-port update, the core's events and
// the routing of an input chip's receiver to its parallel video output.
// Monitor thread only (under the device mutex); nothing here locks.
#pragma once
#include <cstdint>

#include "av_hal.h"
#include "av_types.h"

// Rows of three flag bytes, ended by FF FF FF.
constexpr int kAvBusFormatRows = 14;
extern const uint8_t AvBusFormatTable[kAvBusFormatRows + 1][3];

// Pool bytes a port of a type takes (each record rounded as the pool rounds).
constexpr uint32_t AvPortRecordBytes(AvPortType type) {
  switch (type) {
    case AvPortType::HdmiRx:
    case AvPortType::HdmiRx2:
      return AvPoolRound(sizeof(AvPortStates)) + AvPoolRound(sizeof(AvRxLink)) + AvPoolRound(sizeof(AvRxHdcp)) +
             AvPoolRound(sizeof(AvVideoInfo)) + AvPoolRound(sizeof(AvAudioInfo));
    case AvPortType::LogicVideoRx:
    case AvPortType::LogicVideoRx2:
      return AvPoolRound(sizeof(AvPortStates)) + AvPoolRound(sizeof(AvRxLink)) + AvPoolRound(sizeof(AvVideoInfo)) +
             AvPoolRound(sizeof(AvLogicBus));
    case AvPortType::HdmiTx:
    case AvPortType::HdmiTx2:
      return AvPoolRound(sizeof(AvPortStates)) + AvPoolRound(sizeof(AvTxLink)) + AvPoolRound(sizeof(AvTxHdcp)) +
             AvPoolRound(sizeof(AvVideoInfo)) + AvPoolRound(sizeof(AvAudioInfo));
    case AvPortType::LogicVideoTx:
    case AvPortType::LogicVideoTx2:
      return AvPoolRound(sizeof(AvPortStates)) + AvPoolRound(sizeof(AvVideoInfo)) + AvPoolRound(sizeof(AvLogicBus));
    case AvPortType::LogicAudioRx:
    case AvPortType::LogicAudioTx:
      return AvPoolRound(sizeof(AvAudioInfo));
    case AvPortType::Scaler:
      return AvPoolRound(sizeof(AvScalerInfo));
    case AvPortType::Color:
      return AvPoolRound(sizeof(AvColorInfo));
    case AvPortType::Processing10:
      return 0;
  }
  return 0;
}

// Model.
void AvCoreResetPorts(void);  // empties the global list (before a rebuild)
AvPort* AvCorePortList(void);
uint32_t AvCorePortCount(void);
void AvCoreInitDevice(AvDevice* device, uint32_t type, uint8_t slot, const uint32_t* address, AvPort* firstPort);
// Links the port to its device and the global list and takes its records from
// the pool; a new port is disabled until its reset path enables it. -3 when
// the pool cannot hold the records (the port is then not in the list).
int AvCoreAddPort(AvDevice* device, AvPort* port, uint16_t number, AvPortType type);
int AvCoreAllocPortRecords(AvPort* port);
void AvCoreStartPorts(void);
void AvCoreUpdate(AvDevice* device);
void AvCoreUpdateAll(void);

// Trees. Connect refuses (-3) a link that would make a port its own source,
// directly or further up; every walk stops after as many steps as there are
// ports.
int AvCoreConnect(AvPort* source, AvPort* sink, uint8_t kind);  // kind 0 video, 1 audio, 2 both
void AvCoreDisconnectVideo(AvPort* port);
void AvCoreDisconnectAudio(AvPort* port);
int AvCoreNextVideoLeaf(AvPort* port, AvPort* previous, AvPort** next);  // 0, or -3 at the end
int AvCoreNextAudioLeaf(AvPort* port, AvPort* previous, AvPort** next);
int AvCoreVideoRoot(AvPort* port, AvPort** root);  // 0, or -3 without a source
int AvCoreAudioRoot(AvPort* port, AvPort** root);
AvPort* AvCoreFindPort(AvDevice* device, AvPortType type);  // first port of the type on the chip

int AvCoreHandleEvent(AvPort* port, uint32_t code, void* data1, void* data2);  // 0, or -3 for an unknown code

// Routing of an input chip (codes 4 direct, 5 through Color, 6 through Scaler).
int AvCoreRouteStep(AvDevice* device);  // 0, or -4 for a device that routes nothing
uint8_t AvCoreRouteDecide(const AvPort* rx, const AvPort* out);
uint8_t AvCoreRouteCurrent(AvDevice* device);
void AvCoreRouteApply(AvDevice* device, uint8_t code);
void AvCoreScalerUpdate(AvPort* scaler);
void AvCoreColorUpdate(AvPort* color);
