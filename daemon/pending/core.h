// Entry points of modules that the daemon's core calls and that are built
// elsewhere (power, services, the audio effect board, text windows, the
// command groups; gsv.h, included here, declares the HDMI chip driver). Until
// a module lands, a weak stand-in in core.cpp does nothing (a command group
// answers negatively); the real definition wins at link time.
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

// Text windows (command 0xA0).
void OSD_SetScroll(uint8_t window, uint8_t mode, uint8_t speed);
void OSD_GetScroll(uint8_t window, uint8_t* mode, uint8_t* speed);
int OSD_SaveWindow(uint8_t window);
void OSD_LoadWindow(uint8_t window);
void OSD_DeleteSavedWindows(uint8_t window);
void OSD_SelectSlot(uint8_t slot);
int OSD_SetEnable(uint8_t window, uint8_t on);
uint8_t OSD_IsEnabled(uint8_t window);
void OSD_ResetAllWindows(void);
