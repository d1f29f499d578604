// Stand-ins for entry points built elsewhere; the real definitions replace
// them at link time.
#include "pending/settings.h"

KV_PENDING void Bt_FactoryReset() {}
KV_PENDING void ResetAudioBoardSetting() {}
// The mark is kept, so that the autosave writes the record the settings code
// marked after a failed store.
namespace {
int g_audioBoardChanged = 0;
}
KV_PENDING void AudioBoard_SetChanged(int flag) { g_audioBoardChanged = flag; }
KV_PENDING int AudioBoard_IsChanged(void) { return g_audioBoardChanged; }
