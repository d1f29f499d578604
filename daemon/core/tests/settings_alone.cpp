// Neighbours of the settings records in programs built without the daemon's
// audio modules (format tests, benchmarks, the settings decoder peer): no
// Bluetooth module answers, so a factory restore keeps the stored name; the
// effect board's record gets its real defaults without a link to send them; no
// input carries a signal.
#include "audio_board.h"
#include "bluetooth.h"
#include "layers.h"
#include "settings.h"

namespace {
int g_changed = 0;
}

void Bt_FactoryReset() {}

void ResetAudioBoardSetting() {
  const AudioBlock& audio = GetViewSetting()->audio;
  AudioBoardSetting_SetDefaults(audio.channel[6].volume, audio.channel[7].volume);
}

void AudioBoard_SetChanged(int flag) { g_changed = flag; }
int AudioBoard_IsChanged(void) { return g_changed; }

uint8_t GetWindowInputFormat(int) { return 127; }
