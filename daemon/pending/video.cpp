// Stand-ins until the modules that own these land; theirs win at link time.
#include "pending/video.h"

KV_PENDING void Logo_ApplyAll(void) {}
KV_PENDING void Still_ApplyAll(void) {}
KV_PENDING void Bkg_ApplyAll(void) {}
KV_PENDING void Bkg_UpdateClipWindow(int, int) {}
KV_PENDING void Media_SwapChannels(void) {}
KV_PENDING void Bkg_SwapClipState(void) {}
KV_PENDING void Bkg_CopyClipState(void) {}

KV_PENDING void MvLabel_UpdateFormat(int) {}
KV_PENDING void MvLabel_RedrawAll(void) {}
KV_PENDING void TimeIndicators_Redraw(void) {}

KV_PENDING void Audio_RequestUpdate(void) {}
KV_PENDING void Audio_ReapplyLayerBuses(void) {}
KV_PENDING void Audio_SetChannelsFlag(int) {}

KV_PENDING void RecallViewAndTake(int) {}
