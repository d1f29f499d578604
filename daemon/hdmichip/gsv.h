// The HDMI interface chip driver as the daemon calls it: its start, its poll
// step (one chip slot a call, under the device mutex, on the monitor thread)
// and the accessors for measured input timings, hot-plug pulses and link
// restarts. The driver itself lives in this folder. Its accessors take any
// index and answer 0 for one out of range (never reading past a port table);
// Gsv_Init opens the bridge nodes once for the process (a later power cycle
// re-runs the board start on the open nodes).
//
// Accessors and requests may be called from any thread without the device
// mutex: the accessors read what the last poll of that input published, and
// a request is posted and taken at the port's next poll. While the driver is
// not running (before Gsv_Init, or after it failed) the accessors answer 0
// (Gsv_GetRxFormatCode 127) and requests are ignored.
#pragma once
#include <atomic>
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

// Further operations of the driver that the daemon does not call.
struct AvAudioInfo;
uint16_t Gsv_GetRxHsync(uint8_t chip);
uint16_t Gsv_GetRxVsync(uint8_t chip);
uint8_t Gsv_GetRxHPolarity(uint8_t chip);
uint8_t Gsv_GetRxVPolarity(uint8_t chip);
uint16_t Gsv_GetRxTmdsClock(uint8_t chip);
uint8_t Gsv_GetRxInterlace(uint8_t chip);
uint32_t Gsv_GetRxAudioRate(uint8_t chip);
int Gsv_GetRxAudioInfo(uint8_t chip, AvAudioInfo* out);  // 0, or -1 (nothing copied)
// 1 reset the receiver port, 2 regenerate its EDID, 3 pull hot-plug low.
void Gsv_RxPortAction(uint8_t chip, uint8_t action);
// Monitor thread (device mutex held) only: they touch the model or the bus.
int Gsv_RouteInput(uint8_t chip);
int Gsv_WriteReg(uint32_t address, uint8_t reg, uint8_t value);  // 0 or -1
uint8_t Gsv_ReadReg(uint32_t address, uint8_t reg);              // 0 when the read failed
void Gsv_CompareAudio(const AvAudioInfo* rx, AvAudioInfo* tx);

// The monitor thread reaches the driver through this table so that tests can
// put a double in its place; by default it calls Gsv_Init and Gsv_PollStep.
struct HdmiChipDriver {
  int (*init)(void);
  void (*poll_step)(void);
};
const HdmiChipDriver* HdmiChip_Driver(void);
void HdmiChip_SetDriver(const HdmiChipDriver* driver);  // nullptr: the real driver

// The receivers' measurements and the port requests as the video side reaches
// them: one table, so that tests can script the chips in place of the
// driver; by default the driver's own accessors above.
struct HdmiChipAccessors {
  uint16_t (*rx_htotal)(uint8_t chip);
  uint16_t (*rx_vtotal)(uint8_t chip);
  uint16_t (*rx_hactive)(uint8_t chip);
  uint16_t (*rx_vactive)(uint8_t chip);
  uint8_t (*rx_sync_polarity)(uint8_t chip);
  uint16_t (*rx_frame_rate)(uint8_t chip);
  uint8_t (*rx_y1y0)(uint8_t chip);
  uint8_t (*rx_format_code)(uint8_t chip);
  void (*request_rx_hpd_toggle)(uint8_t port);
  void (*restart_rx_port)(uint8_t chip);
  void (*restart_tx_link)(uint8_t output);
};
inline const HdmiChipAccessors kGsvAccessors{
    Gsv_GetRxHtotal,        Gsv_GetRxVtotal,    Gsv_GetRxHactive,  Gsv_GetRxVactive,
    Gsv_GetRxSyncPolarity,  Gsv_GetRxFrameRate, Gsv_GetRxY1Y0,     Gsv_GetRxFormatCode,
    Gsv_RequestRxHpdToggle, Gsv_RestartRxPort,  Gsv_RestartTxLink,
};
inline std::atomic<const HdmiChipAccessors*> g_hdmiChipAccessors{&kGsvAccessors};
inline const HdmiChipAccessors* HdmiChip_Accessors(void) { return g_hdmiChipAccessors.load(std::memory_order_acquire); }
inline void HdmiChip_SetAccessors(const HdmiChipAccessors* accessors) {  // nullptr: the driver's
  g_hdmiChipAccessors.store(accessors ? accessors : &kGsvAccessors, std::memory_order_release);
}
