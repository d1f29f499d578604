// The port state machines: a receiver's hot-plug machine (PlugRx), link
// machine (Rx) and HDCP flow; a transmitter's PlugTx machine; one step per
// poll of the chip, each followed by a printer that logs a changed state as
// "Port[slot][port]: <state>".
#pragma once
#include <cstdint>

#include "av_types.h"

void AvUapiRxPass(AvPort* rx);
void AvUapiTxPass(AvPort* tx);
// Steps 4-5 of the HDCP flow for the transmitters below a receiver or logic
// input: count the active engines, switch ciphers with the source's
// encryption.
void AvUapiDownstreamHdcp(AvPort* source);

// Receiver actions the board glue also asks for: port reset (hot-plug low,
// equaliser restart) and power down (hot-plug low, held for 15 passes).
void AvUapiPortReset(AvPort* rx);
void AvUapiPowerDown(AvPort* rx);

const char* AvUapiPlugRxName(uint8_t state);
const char* AvUapiRxName(uint8_t state);
const char* AvUapiPlugTxName(uint8_t state);

// Called by the PlugRx printer when an input enters PlugRxStable (true) or
// PlugRxDetect (false); the board glue keeps the per-input stable flag.
using AvStableHook = void (*)(AvPort* rx, bool stable);
void AvUapiSetStableHook(AvStableHook hook);
