// Entry points of modules that the board links and the front-panel input
// call and that are built elsewhere: the panel-input block and the time of
// the last panel event (power and views), the audio mixer's panel actions and
// the audio board's microphone switch. Until a module lands, the stand-in in
// boards.cpp answers.
#pragma once
#include <cstdint>

// Panel-input block: while on, bytes of serial port 0 are dropped. The flag is
// written by the main loop and read by the serial receive thread.
void SetPanelInputBlocked(uint8_t flag);
uint8_t GetPanelInputBlocked(void);
// The tick of the last panel key or knob event (holds off the autosave).
void PanelKey_MarkTime(void);

// Audio mixer: the panel's knobs and audio keys.
void Audio_SetKnob(uint8_t knob, uint16_t adc);
void Audio_ToggleMixBit(uint8_t bus, uint8_t bit);
void Audio_ToggleBusOn(uint8_t bus);
void Audio_ToggleBusHdmi(uint8_t bus);

// Audio effect board: the microphone-power switch it reported; notified to
// 127.0.0.1:1001 only.
void AudioBoard_ReportMainSwitch(uint8_t sw);
