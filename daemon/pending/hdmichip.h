// The HDMI chip layer (receiver and transmitter sides, the EDID library, the
// input chips' processing blocks and parallel ports) that the driver core
// calls through its chip table (hdmichip/av_chip.h). Until that layer lands,
// a do-nothing stand-in in hdmichip.cpp answers; the real definitions win at
// link time.
#pragma once
#include <cstdint>

#include "hdmichip/av_types.h"

void Gsv2k11_ChipStartup(AvDevice* device);
void Gsv2k11_ConnectPath(AvPort* source, AvPort* sink, uint8_t kind);

void Gsv2k11_RxStatusPoll(AvPort* rx);
void Gsv2k11_RxPortReset(AvPort* rx);
void Gsv2k11_RxHpdLow(AvPort* rx);
void Gsv2k11_RxHpdHigh(AvPort* rx);
void Gsv2k11_RxEnablePort(AvPort* rx);
void Gsv2k11_RxReadTiming(AvPort* rx);
void Gsv2k11_RxReadColorDepth(AvPort* rx);
int Gsv2k11_RxHdcpStatus(AvPort* rx);
void Gsv2k11_RxSetBcaps(AvPort* rx);
void Gsv2k11_RxEnablePacketCapture(AvPort* rx);
void Gsv2k11_RxInterrupts(AvPort* rx);
void AvCoreGenerateRxEdid(AvPort* rx);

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
void Gsv2k11_TxReadSinkEdid(AvPort* tx);
void AvCoreReadTxEdid(AvPort* tx);

void Gsv2k11_LogicVideoRx(AvPort* port);
void Gsv2k11_LogicAudioRx(AvPort* port);
void Gsv2k11_LogicVideoTx(AvPort* port);
void Gsv2k11_LogicAudioTx(AvPort* port);
void Gsv2k11_Scaler(AvPort* port);
void Gsv2k11_Color(AvPort* port);
