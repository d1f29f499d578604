// Stand-ins for entry points built elsewhere; the real definitions replace
// them at link time.
#include "pending/settings.h"

KV_PENDING void Bt_FactoryReset() {}
KV_PENDING void ResetAudioBoardSetting() {}
KV_PENDING void AudioBoard_SetChanged(int) {}
KV_PENDING void KeyLeds_SetDefaults() {}
KV_PENDING uint8_t GetWindowInputFormat(int) { return 127; }
