// Stand-ins until the modules that own these land; theirs win at link time.
#include "pending/video.h"

KV_PENDING uint8_t GetTimerState0(void) { return 0; }
KV_PENDING uint8_t GetTimerState1(void) { return 0; }
KV_PENDING int Clock_GetValue0(int) { return 0; }
KV_PENDING int Clock_GetValue1(int) { return 0; }

KV_PENDING void Audio_RequestUpdate(void) {}
KV_PENDING void Audio_ReapplyLayerBuses(void) {}
KV_PENDING void Audio_SetChannelsFlag(int) {}

KV_PENDING void RecallViewAndTake(int) {}
