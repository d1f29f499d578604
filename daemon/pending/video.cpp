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

KV_PENDING uint8_t Output_GetHdmiMode(uint8_t) { return 1; }
