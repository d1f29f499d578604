// Stand-ins until the modules that own these land; theirs win at link time.
#include "pending/video.h"

KV_PENDING void Audio_RequestUpdate(void) {}
KV_PENDING void Audio_ReapplyLayerBuses(void) {}
KV_PENDING void Audio_SetChannelsFlag(int) {}

