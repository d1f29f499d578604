// Entry points of video, audio, power and panel modules that the video code
// calls and that are built elsewhere (picture layers, multiview labels and
// time indicators, audio mixer, views, panel input). Until a module lands, a
// do-nothing stand-in in video.cpp answers; the real definition wins at link
// time.
#pragma once
#include <cstdint>

#include "pending/boards.h"

// Picture layers.
void Logo_ApplyAll(void);
void Still_ApplyAll(void);
void Bkg_ApplyAll(void);
void Bkg_UpdateClipWindow(int channel, int flag);
void Media_SwapChannels(void);
void Bkg_SwapClipState(void);
void Bkg_CopyClipState(void);

// Multiview labels: the format text of input n; labels 0-6 again (level 160
// first); both time indicators and the audio captions again.
void MvLabel_UpdateFormat(int n);
void MvLabel_RedrawAll(void);
void TimeIndicators_Redraw(void);

// Audio mixer. Audio_SetChannelsFlag: the multiview's audio level displays
// on (low byte of flag not 0) or off.
void Audio_RequestUpdate(void);
void Audio_ReapplyLayerBuses(void);
void Audio_SetChannelsFlag(int flag);

// Views: load view n into the preset and take it, whatever the work mode.
void RecallViewAndTake(int n);

// Panel input: SetPanelInputBlocked, with the board links' entry points.
