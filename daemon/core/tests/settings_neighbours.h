// Scripted neighbours of the settings code in its tests: the Bluetooth
// module's factory reset, the audio board's defaults and changed mark and the
// input format.
#pragma once
#include <cstdint>
#include <string>

struct Neighbours {
  enum class Bt { Echo, Silent, Answer, Overrun } bt = Bt::Echo;
  std::string btAnswer;
  int btResets = 0;
  int boardResets = 0;
  int changedMarks = 0;
  uint8_t inputFormat[5] = {127, 127, 127, 127, 127};  // by input; 127: no signal
};

Neighbours& neighbours();
