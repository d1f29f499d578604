// Entry points of modules that the video code calls and that are built
// elsewhere. Until a module lands, a do-nothing stand-in in video.cpp
// answers; the real definition wins at link time. None is pending now.
#pragma once
#include <cstdint>

// Declared with the services: SetPanelInputBlocked, RecallViewAndTake; with
// the audio mixer: Audio_RequestUpdate, Audio_ReapplyLayerBuses,
// Audio_SetChannelsFlag.
#include "core/audio_mixer.h"
#include "core/power.h"
#include "core/views.h"
