// Entry points of modules that the daemon's core calls and that are built
// elsewhere (power, services, the audio effect board, the command groups;
// gsv.h, included here, declares the HDMI chip driver). Until a module lands,
// a weak stand-in in core.cpp does nothing (a command group answers
// negatively); the real definition wins at link time.
#pragma once
#include <cstdint>

#include "hdmichip/gsv.h"

// Power and board versions.
void checkBoardVersion(void);
void checkAudioBoardVersion(void);
void Power_On(void);

// Main-loop tasks.
void Service_Task(void);

// Audio effect board: the version it reported (0 until it did).
uint8_t AudioEffect_GetBoardVersion(void);

