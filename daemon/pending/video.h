// Entry points of video, audio and panel modules that the output format,
// layer and take code call and that are built elsewhere (picture-in-picture
// and keys, picture layers, multiview layout and labels, input signal state,
// audio mixer, panel input). Until a module lands, a do-nothing stand-in in
// video.cpp answers; the real definition wins at link time.
#pragma once
#include <cstdint>

#include "pending/boards.h"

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

// Output HDMI/DVI mode of output n (0-1; larger reads output 0): 1 HDMI.
uint8_t Output_GetHdmiMode(uint8_t output);

// Panel input: SetPanelInputBlocked, with the board links' entry points.
