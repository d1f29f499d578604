/*
 * Holds the chip operations table in force behind one atomic pointer, which starts at the built-in
 * table, so AvChip works before any AvChip_SetOps call.
 */
#include "av_chip.h"

#include <atomic>

#include "av_edid.h"
#include "gsv2k11.h"

namespace {

// Entries bind by position to the fields of AvChipOps. Many share one signature, so two swapped
// entries would still compile.
const AvChipOps kGsv2k11{
    Gsv2k11_ChipStartup,      Gsv2k11_ConnectPath,       Gsv2k11_RxStatusPoll,  Gsv2k11_RxPortReset,
    Gsv2k11_RxHpdLow,         Gsv2k11_RxHpdHigh,         Gsv2k11_RxEnablePort,  Gsv2k11_RxReadTiming,
    Gsv2k11_RxReadColorDepth, Gsv2k11_RxHdcpStatus,      Gsv2k11_RxSetBcaps,    Gsv2k11_RxEnablePacketCapture,
    Gsv2k11_RxInterrupts,     AvCoreGenerateRxEdid,      Gsv2k11_TxReset,       Gsv2k11_TxStatusPoll,
    Gsv2k11_TxEnableCore,     Gsv2k11_TxSetSyncPolarity, Gsv2k11_TxSetHdmiMode, Gsv2k11_TxSetAvMute,
    Gsv2k11_TxPropagate,      Gsv2k11_TxClearLink,       Gsv2k11_TxHdcpStatus,  Gsv2k11_TxHdcpCheck,
    Gsv2k11_TxSetCipher,      Gsv2k11_TxResendControl,   Gsv2k11_LogicVideoRx,  Gsv2k11_LogicAudioRx,
    Gsv2k11_LogicVideoTx,     Gsv2k11_LogicAudioTx,      Gsv2k11_Scaler,        Gsv2k11_Color,
};

std::atomic<const AvChipOps*> g_ops{&kGsv2k11};

}  // namespace

const AvChipOps& AvChip(void) { return *g_ops.load(std::memory_order_acquire); }

// Only the pointer is stored, so the caller's table must outlive its use.
void AvChip_SetOps(const AvChipOps* ops) { g_ops.store(ops ? ops : &kGsv2k11, std::memory_order_release); }
