// Entry points of video, audio and panel modules that the output format,
// layer and take code call and that are built elsewhere (picture-in-picture
// and keys, picture layers, multiview layout and labels, input signal state,
// audio mixer, panel input). Until a module lands, a do-nothing stand-in in
// video.cpp answers; the real definition wins at link time.
#pragma once
#include <cstdint>

#include "core/power.h"

// Picture-in-picture and keys.
void Pip_Layout(uint8_t mode);                 // writes the mode's windows into the preset layer records
int Pip_LayerAllowed(int channel, int layer);  // channel 0 preset, 1 programme
void DSK_Program(int channel, int page);

// Picture layers.
void Logo_ApplyAll(void);
void Still_ApplyAll(void);
void Bkg_ApplyAll(void);
void Bkg_UpdateClipWindow(int channel, int flag);
void Media_SwapChannels(void);
void Bkg_SwapClipState(void);
void Bkg_CopyClipState(void);

// Multiview layout and labels.
void Multiview_DrawTally(void);
void Multiview_PlaceWindow(int n);
void Multiview_SetWindowOn(int n, int on);
uint8_t Multiview_GetFullScreen(void);
uint8_t Multiview_GetFullScreenSource(void);
void MvLabel_UpdateFormat(int n);

// Input signal state: re-reads and applies the format of input n.
void RefreshWindowInputFormat(int n);

// Audio mixer.
void Audio_RequestUpdate(void);
void Audio_ReapplyLayerBuses(void);

// Power-on steps: the colour stage (step 0 the input ports, 1 the
// coefficients), what each output shows, picture layers, multiview layout.
void ColourStage_Init(int step);
void Output0_SetLayer(uint8_t selection);
void Output1_SetLayer(uint8_t selection);
void Output2_SetLayer(uint8_t selection);
void Output3_SetLayer(uint8_t selection);
void OutFmt_Set(uint8_t format);  // a VideoFormatIndex
void Media_ResetAll(void);
void Multiview_Reset(void);
// The input signal-change detector, the first periodic service.
void Input_CheckSignalChange(void);
// The multiview time indicators the count-up clocks draw.
void TimeIcon0_Draw(int on, int style);
void TimeIcon1_Draw(int on, int style);
void TimeIcon0_SetStyle(int style);
void TimeIcon1_SetStyle(int style);
void TimeText0_Draw(int on, int hours, int minutes, int seconds);
void TimeText1_Draw(int on, int hours, int minutes, int seconds);
void TimeText0_SetStyle(int style);
void TimeText1_SetStyle(int style);

// Panel input: SetPanelInputBlocked.
