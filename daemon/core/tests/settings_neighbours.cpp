/*
 * Replaces the Bluetooth module, the audio board and the input-format lookup for the settings
 * tests. Each function counts its calls in, or answers from, one shared script that a test sets
 * beforehand and inspects afterwards.
 */
#include "settings_neighbours.h"

#include <cstring>

#include "audio_board.h"
#include "bluetooth.h"
#include "layers.h"
#include "settings.h"

Neighbours& neighbours() {
  static Neighbours n;
  return n;
}

void Bt_FactoryReset() {
  Neighbours& n = neighbours();
  ++n.btResets;
  char* name = GetUserSetting()->btName;
  switch (n.bt) {
    case Neighbours::Bt::Echo:
      break;
    case Neighbours::Bt::Silent:  // the module does not answer: an empty name
      name[0] = '\0';
      break;
    case Neighbours::Bt::Answer:
      std::memset(name, 0, 32);
      // Copies at most 31 bytes into the field cleared just before, so the name keeps its
      // terminator.
      std::memcpy(name, n.btAnswer.data(), n.btAnswer.size() < 31 ? n.btAnswer.size() : 31);
      break;
    case Neighbours::Bt::Overrun:  // a name that fills the whole field
      std::memset(name, 'x', 32);
      break;
  }
}

void ResetAudioBoardSetting() {
  ++neighbours().boardResets;
  GetAudioBoardSetting()->boardFlag8 = 1;
  GetAudioBoardSetting()->effectStage3[0][1] = 7500;
}

void AudioBoard_SetChanged(int flag) {
  // A zero flag leaves the count alone, so a mark lasts until the script itself is reset.
  if (flag) ++neighbours().changedMarks;
}

uint8_t GetWindowInputFormat(int n) { return n >= 0 && n < 5 ? neighbours().inputFormat[n] : 127; }

int AudioBoard_IsChanged(void) { return neighbours().changedMarks > 0; }
