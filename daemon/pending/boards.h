// Entry points of modules that the board links and the front-panel input
// call and that are built elsewhere: the audio mixer's panel actions and the
// audio board's microphone switch. Until a module lands, the stand-in in
// boards.cpp answers.
#pragma once
#include <cstdint>

// Audio mixer: the panel's knobs and audio keys.
void Audio_SetKnob(uint8_t knob, uint16_t adc);
void Audio_ToggleMixBit(uint8_t bus, uint8_t bit);
void Audio_ToggleBusOn(uint8_t bus);
void Audio_ToggleBusHdmi(uint8_t bus);

// Audio effect board: the microphone-power switch it reported; notified to
// 127.0.0.1:1001 only.
void AudioBoard_ReportMainSwitch(uint8_t sw);
