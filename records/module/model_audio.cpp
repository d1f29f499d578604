/*
 * Constructs the audio parameter model and resets it, both through one routine that zeroes the
 * head and every block in place.
 */
#include "model_audio.h"

#include <cstring>

ModelAudio::ModelAudio() { initParam(); }

void ModelAudio::initParam() {
  head = 0;
  std::memset(levelPairs, 0, sizeof levelPairs);
  std::memset(effectBlock0, 0, sizeof effectBlock0);
  std::memset(effectBlock1, 0, sizeof effectBlock1);
  std::memset(effectBlock2, 0, sizeof effectBlock2);
  std::memset(effectBlock3, 0, sizeof effectBlock3);
  std::memset(effectBlock4, 0, sizeof effectBlock4);
}
