// The device's power state and what a power-on brings up, the board versions
// read at start-up, the factory reset, and the panel-input block with the time
// of the last panel event. Main-loop thread only, except the panel-input block,
// which the receive thread of serial port 0 reads.
#pragma once
#include <cstdint>

// Runs the power-on sequence once (fan, clock generator, PowerOnSetup, the
// HDMI chip monitor) and prints "Power ON %d\r\n"; nothing while already on.
void Power_On(void);
// 0 when already off; else clears the state and prints "Power OFF". Nothing is
// stopped: the periodic services test the power state.
int Power_Off(void);
bool Power_IsOn(void);
bool Power_OnFor(uint32_t ms);  // powered for at least ms
// Brings the hardware into the stored state; also run by the factory reset.
void PowerOnSetup(void);
void FactoryReset(void);
void Power_ResetForTests(void);

// Board versions: one digit from the GPIO value files at start-up.
void checkBoardVersion(void);
void checkAudioBoardVersion(void);
void SetMainBoardVersion(int version);
void SetAudioBoardVersion(int version);
int GetMainBoardVersion(void);
int GetAudioBoardVersion(void);

// Panel-input block: while on, bytes of serial port 0 are dropped. One byte,
// written by the main loop and read by the serial receive thread.
void SetPanelInputBlocked(uint8_t flag);
uint8_t GetPanelInputBlocked(void);
// The time of the last panel key or knob event, which holds off the autosave.
void PanelKey_MarkTime(void);
// 0 once 2000 ms have passed since the last panel event (and the block is
// then cleared), 1 before.
int PanelKey_IsQuiet(void);
void PanelKey_ResetForTests(void);

// The input signal watch asks for the receiver of input chip 4 to restart.
void HdmiIn_RestartRxPort4(void);
