// Entry points of modules that the daemon's core calls and that are built
// elsewhere (the audio effect board, the audio mixer, audio-follow-video, the
// command groups; gsv.h, included here, declares the HDMI chip driver). Until
// a module lands, a weak stand-in in core.cpp does nothing (a command group
// answers negatively); the real definition wins at link time.
#pragma once
#include <cstdint>

#include "hdmichip/gsv.h"

// Audio effect board: the version it reported (0 until it did).
uint8_t AudioEffect_GetBoardVersion(void);

// Audio mixer: power-on set-up, the periodic poll, and the states the key
// LEDs mirror (the HDMI switch of bus 0-2; the on flag of channel 0-8 or bus
// 9-11).
void Audio_PowerOnSetup(void);
void Audio_PollTask(void);
uint8_t Audio_GetBusHdmi(uint8_t bus);
uint8_t Audio_GetOn(uint8_t channel);

// Audio-follow-video: its step and the view it last selected (-1: none).
void Vfa_Task(void);
void Vfa_SetCurrentView(int view);
