// The GSV2K11 chip layer under the driver core (reached through av_chip.h):
// the chip start-up, the receiver and transmitter sides, the input chips'
// processing blocks and the parallel ports of both chip kinds. The EDID the
// inputs offer is av_edid.h. Monitor thread only, under the device mutex.
#pragma once
#include <cstdint>

#include "av_types.h"

void Gsv2k11_ChipStartup(AvDevice* device);
void Gsv2k11_ConnectPath(AvPort* source, AvPort* sink, uint8_t kind);

void Gsv2k11_RxStatusPoll(AvPort* rx);
void Gsv2k11_RxPortReset(AvPort* rx);
void Gsv2k11_RxHpdLow(AvPort* rx);
void Gsv2k11_RxHpdHigh(AvPort* rx);
void Gsv2k11_RxEnablePort(AvPort* rx);
void Gsv2k11_RxReadTiming(AvPort* rx);
void Gsv2k11_RxReadColorDepth(AvPort* rx);
int Gsv2k11_RxHdcpStatus(AvPort* rx);  // 1 when the encryption state changed
void Gsv2k11_RxSetBcaps(AvPort* rx);
void Gsv2k11_RxEnablePacketCapture(AvPort* rx);
void Gsv2k11_RxInterrupts(AvPort* rx);

void Gsv2k11_TxReset(AvPort* tx);
void Gsv2k11_TxStatusPoll(AvPort* tx);
void Gsv2k11_TxEnableCore(AvPort* tx);
void Gsv2k11_TxSetSyncPolarity(AvPort* tx);
void Gsv2k11_TxSetHdmiMode(AvPort* tx);
void Gsv2k11_TxSetAvMute(AvPort* tx, uint8_t on);
void Gsv2k11_TxPropagate(AvPort* tx);
void Gsv2k11_TxClearLink(AvPort* tx);
void Gsv2k11_TxHdcpStatus(AvPort* tx);
void Gsv2k11_TxHdcpCheck(AvPort* tx);
void Gsv2k11_TxSetCipher(AvPort* tx, uint8_t enable);
void Gsv2k11_TxResendControl(AvPort* tx);
// TMDS on (mute 0) or off, logged as the port API's mute wrapper.
void AvUapiTxMuteTmds(AvPort* tx, uint8_t mute);

void Gsv2k11_LogicVideoRx(AvPort* port);
void Gsv2k11_LogicAudioRx(AvPort* port);
void Gsv2k11_LogicVideoTx(AvPort* port);
void Gsv2k11_LogicAudioTx(AvPort* port);
void Gsv2k11_Scaler(AvPort* port);
void Gsv2k11_Color(AvPort* port);
