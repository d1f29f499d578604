// Stand-ins for the HDMI chip layer; see hdmichip.h. No register traffic:
// the records keep what the core wrote.
#include "pending/hdmichip.h"

// The parameters are unnamed because the stubs do not touch them: the records behind the pointers
// come back exactly as they were passed in.
KV_PENDING void Gsv2k11_ChipStartup(AvDevice*) {}
KV_PENDING void Gsv2k11_ConnectPath(AvPort*, AvPort*, uint8_t) {}

KV_PENDING void Gsv2k11_RxStatusPoll(AvPort*) {}
KV_PENDING void Gsv2k11_RxPortReset(AvPort*) {}
KV_PENDING void Gsv2k11_RxHpdLow(AvPort*) {}
KV_PENDING void Gsv2k11_RxHpdHigh(AvPort*) {}
KV_PENDING void Gsv2k11_RxEnablePort(AvPort*) {}
// The port record is not filled here, so code that reads the timing after this call finds the
// values that were there before it.
KV_PENDING void Gsv2k11_RxReadTiming(AvPort*) {}
KV_PENDING void Gsv2k11_RxReadColorDepth(AvPort*) {}
// The one stub here with a result: the status is a constant 0 whatever the port, so a caller that
// waits for another value would not see it arrive.
KV_PENDING int Gsv2k11_RxHdcpStatus(AvPort*) { return 0; }
KV_PENDING void Gsv2k11_RxSetBcaps(AvPort*) {}
KV_PENDING void Gsv2k11_RxEnablePacketCapture(AvPort*) {}
KV_PENDING void Gsv2k11_RxInterrupts(AvPort*) {}
KV_PENDING void AvCoreGenerateRxEdid(AvPort*) {}

KV_PENDING void Gsv2k11_TxReset(AvPort*) {}
KV_PENDING void Gsv2k11_TxStatusPoll(AvPort*) {}
KV_PENDING void Gsv2k11_TxEnableCore(AvPort*) {}
KV_PENDING void Gsv2k11_TxSetSyncPolarity(AvPort*) {}
KV_PENDING void Gsv2k11_TxSetHdmiMode(AvPort*) {}
KV_PENDING void Gsv2k11_TxSetAvMute(AvPort*, uint8_t) {}
KV_PENDING void Gsv2k11_TxPropagate(AvPort*) {}
KV_PENDING void Gsv2k11_TxClearLink(AvPort*) {}
KV_PENDING void Gsv2k11_TxHdcpStatus(AvPort*) {}
KV_PENDING void Gsv2k11_TxHdcpCheck(AvPort*) {}
KV_PENDING void Gsv2k11_TxSetCipher(AvPort*, uint8_t) {}
KV_PENDING void Gsv2k11_TxResendControl(AvPort*) {}
// No EDID is fetched, and the port record keeps its previous contents.
KV_PENDING void Gsv2k11_TxReadSinkEdid(AvPort*) {}
KV_PENDING void AvCoreReadTxEdid(AvPort*) {}

KV_PENDING void Gsv2k11_LogicVideoRx(AvPort*) {}
KV_PENDING void Gsv2k11_LogicAudioRx(AvPort*) {}
KV_PENDING void Gsv2k11_LogicVideoTx(AvPort*) {}
KV_PENDING void Gsv2k11_LogicAudioTx(AvPort*) {}
KV_PENDING void Gsv2k11_Scaler(AvPort*) {}
KV_PENDING void Gsv2k11_Color(AvPort*) {}
