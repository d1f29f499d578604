// Entry points of modules that the video code calls and that are built
// elsewhere (audio mixer). Until a module lands, a do-nothing stand-in in
// video.cpp answers; the real definition wins at link time.
#pragma once
#include <cstdint>

// Declared with the services: SetPanelInputBlocked, RecallViewAndTake.
#include "core/power.h"
#include "core/views.h"

// Audio mixer. Audio_SetChannelsFlag: the multiview's audio level displays
// on (low byte of flag not 0) or off.
void Audio_RequestUpdate(void);
void Audio_ReapplyLayerBuses(void);
void Audio_SetChannelsFlag(int flag);
