// Entry points of modules that the video code calls and that are built
// elsewhere (count-up clocks, audio mixer, views, panel input). Until a module
// lands, a do-nothing stand-in in video.cpp answers; the real definition wins
// at link time.
#pragma once
#include <cstdint>

#include "pending/boards.h"

// Count-up clocks (0 recording, 1 streaming): run state (0 stopped) and
// value (part 0 hours, 1 minutes, 2 seconds).
uint8_t GetTimerState0(void);
uint8_t GetTimerState1(void);
int Clock_GetValue0(int part);
int Clock_GetValue1(int part);

// Audio mixer. Audio_SetChannelsFlag: the multiview's audio level displays
// on (low byte of flag not 0) or off.
void Audio_RequestUpdate(void);
void Audio_ReapplyLayerBuses(void);
void Audio_SetChannelsFlag(int flag);

// Views: load view n into the preset and take it, whatever the work mode.
void RecallViewAndTake(int n);

// Panel input: SetPanelInputBlocked, with the board links' entry points.
