// The audio effect board's settings as a reset leaves them.
#include <cstdio>
#include <cstring>

#include "audio_board.h"
#include "settings.h"

namespace {

constexpr uint16_t kStage1[18] = {1, 0, 0, 1, 0, 100, 724, 768, 1, 0, 800, 724, 256, 1, 0, 3000, 724, 512};
constexpr uint16_t kStage2[7] = {0, 50, 100, 100, 60, 50, 0};
constexpr int16_t kStage3[8] = {0, 7500, -200, 400, 1000, 0, 100, 100};
constexpr uint16_t kStage4[3] = {0, 200, 130};
constexpr uint16_t kLevelB = 20;

}  // namespace

// Only the record changes here: nothing is sent to the board and the changed mark is not set, so
// both are left to the caller.
void AudioBoardSetting_SetDefaults(uint16_t mic0_gain, uint16_t mic1_gain) {
  AudioBoardSetting* a = GetAudioBoardSetting();
  // Everything between the magic words, reserved bytes included, starts at 0.
  uint8_t* bytes = reinterpret_cast<uint8_t*>(a);
  // The length leaves out both magic words, which keep what they held. This relies on headMagic
  // being the first member and tailMagic the last.
  std::memset(bytes + sizeof a->headMagic, 0, sizeof *a - sizeof a->headMagic - sizeof a->tailMagic);
  a->boardFlag8 = 1;
  a->micFlag1[0] = 1;
  a->micFlag1[1] = 0;
  a->micFlag4[0] = a->micFlag4[1] = 2;
  a->micGain[0] = mic0_gain;
  a->micGain[1] = mic1_gain;
  for (MicLevel& level : a->micLevel) level = MicLevel{0, kLevelB};
  // Stage 0 has no table and keeps the zeros from above, as does the rest of stage 1 behind the 36
  // bytes of kStage1.
  for (int ch = 0; ch < kEffectChannels; ++ch) {
    std::memcpy(a->effectStage1[ch], kStage1, sizeof kStage1);
    std::memcpy(a->effectStage2[ch], kStage2, sizeof kStage2);
    std::memcpy(a->effectStage3[ch], kStage3, sizeof kStage3);
    std::memcpy(a->effectStage4[ch], kStage4, sizeof kStage4);
  }
  printf("--%s-- mic1 gain =%d,mic2 gain =%d\r\n", "ResetAudioBoardSetting", mic0_gain, mic1_gain);
}
