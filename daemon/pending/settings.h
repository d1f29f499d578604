// Entry points of other daemon modules that the settings and format code
// call. Until those modules land, do-nothing stand-ins in settings.cpp answer.
#pragma once
#include <cstdint>

// Bluetooth module: factory restore, then btName := the module's own name
// (empty when the module does not answer).
void Bt_FactoryReset();
// Audio effect board: fills the board's defaults into AudioBoardSetting and
// sends them to the board.
void ResetAudioBoardSetting();
// Audio effect board: the record's changed mark that the autosave acts on.
void AudioBoard_SetChanged(int flag);
int AudioBoard_IsChanged(void);
