// Stand-ins until the modules that own these land; theirs win at link time.
#include "pending/video.h"

KV_PENDING void Pip_Layout(uint8_t) {}
KV_PENDING int Pip_LayerAllowed(int, int) { return 1; }
KV_PENDING void DSK_Program(int, int) {}

KV_PENDING void Logo_ApplyAll(void) {}
KV_PENDING void Still_ApplyAll(void) {}
KV_PENDING void Bkg_ApplyAll(void) {}
KV_PENDING void Bkg_UpdateClipWindow(int, int) {}
KV_PENDING void Media_SwapChannels(void) {}
KV_PENDING void Bkg_SwapClipState(void) {}
KV_PENDING void Bkg_CopyClipState(void) {}

KV_PENDING void Multiview_DrawTally(void) {}
KV_PENDING void Multiview_PlaceWindow(int) {}
KV_PENDING void Multiview_SetWindowOn(int, int) {}
KV_PENDING uint8_t Multiview_GetFullScreen(void) { return 0; }
KV_PENDING uint8_t Multiview_GetFullScreenSource(void) { return 0; }
KV_PENDING void MvLabel_UpdateFormat(int) {}

KV_PENDING void RefreshWindowInputFormat(int) {}

KV_PENDING void Audio_RequestUpdate(void) {}
KV_PENDING void Audio_ReapplyLayerBuses(void) {}

KV_PENDING void ColourStage_Init(int) {}
KV_PENDING void Output0_SetLayer(uint8_t) {}
KV_PENDING void Output1_SetLayer(uint8_t) {}
KV_PENDING void Output2_SetLayer(uint8_t) {}
KV_PENDING void Output3_SetLayer(uint8_t) {}
KV_PENDING void OutFmt_Set(uint8_t) {}
KV_PENDING void Media_ResetAll(void) {}
KV_PENDING void Multiview_Reset(void) {}
KV_PENDING void Input_CheckSignalChange(void) {}
KV_PENDING void TimeIcon0_Draw(int, int) {}
KV_PENDING void TimeIcon1_Draw(int, int) {}
KV_PENDING void TimeIcon0_SetStyle(int) {}
KV_PENDING void TimeIcon1_SetStyle(int) {}
KV_PENDING void TimeText0_Draw(int, int, int, int) {}
KV_PENDING void TimeText1_Draw(int, int, int, int) {}
KV_PENDING void TimeText0_SetStyle(int) {}
KV_PENDING void TimeText1_SetStyle(int) {}
