// The HDMI interface chip driver as the daemon calls it: its start, its poll
// step (one chip slot a call, under the device mutex, on the monitor thread)
// and the accessors for measured input timings, hot-plug pulses and link
// restarts. The driver itself lives in this folder. Its accessors take any
// index and answer 0 for one out of range (never reading past a port table);
// Gsv_Init opens the bridge nodes once for the process (a later power cycle
// re-runs the board start on the open nodes).
#pragma once
#include <cstdint>

int Gsv_Init(void);
void Gsv_PollStep(void);
void Gsv_RestartRxPort(uint8_t chip);
void Gsv_RestartTxLink(uint8_t output);
uint16_t Gsv_GetRxHtotal(uint8_t chip);
uint16_t Gsv_GetRxVtotal(uint8_t chip);
uint16_t Gsv_GetRxHactive(uint8_t chip);
uint16_t Gsv_GetRxVactive(uint8_t chip);
uint8_t Gsv_GetRxSyncPolarity(uint8_t chip);
uint16_t Gsv_GetRxFrameRate(uint8_t chip);
uint8_t Gsv_GetRxY1Y0(uint8_t chip);
uint8_t Gsv_GetRxFormatCode(uint8_t chip);
void Gsv_RequestRxHpdToggle(uint8_t port);

// The monitor thread reaches the driver through this table so that tests can
// put a double in its place; by default it calls Gsv_Init and Gsv_PollStep.
struct HdmiChipDriver {
  int (*init)(void);
  void (*poll_step)(void);
};
const HdmiChipDriver* HdmiChip_Driver(void);
void HdmiChip_SetDriver(const HdmiChipDriver* driver);  // nullptr: the real driver
