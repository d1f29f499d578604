// Entry points of video and audio modules that the video code and the
// daemon's services call and that are built elsewhere (picture layers,
// multiview labels and time indicators, audio mixer). Until a module lands, a
// do-nothing stand-in in video.cpp answers; the real definition wins at link
// time.
#pragma once
#include <cstdint>

// Declared with the services: SetPanelInputBlocked, RecallViewAndTake.
#include "core/power.h"
#include "core/views.h"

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

// Picture layers at power-on: the run-time state of every kind cleared.
void Media_ResetAll(void);

// The multiview time indicators that the count-up clocks draw.
void TimeIcon0_Draw(int on, int style);
void TimeIcon1_Draw(int on, int style);
void TimeIcon0_SetStyle(int style);
void TimeIcon1_SetStyle(int style);
void TimeText0_Draw(int on, int hours, int minutes, int seconds);
void TimeText1_Draw(int on, int hours, int minutes, int seconds);
void TimeText0_SetStyle(int style);
void TimeText1_SetStyle(int style);
