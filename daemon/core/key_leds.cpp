// The front-panel key LEDs and the audio-state mirror on twelve of them.
#include "key_leds.h"

#include <cstring>

#include "board_link.h"
#include "cmdframe.h"
#include "audio_mixer.h"
#include "settings.h"
#include "systick.h"

namespace {

constexpr uint8_t kPanelPort = 0;
constexpr uint32_t kSyncMs = 300;
constexpr int kSingleKeyBlockBytes = 6;

// The audio keys: bus 0's mix bits 6, 7, 8, 5 light keys 13-16 as they are;
// bus 1's light keys 7-10 inverted.
constexpr uint8_t kMixBits[4] = {6, 7, 8, 5};

KeyLedTable& leds() { return *KeyLed_WorkingTable(); }

struct AudioMirror {
  uint16_t mask[2] = {0, 0};
  uint8_t hdmi[2] = {255, 255};  // sent on the first pass
  uint8_t on[2] = {0, 0};
  uint32_t lastPass = 0;
  bool passed = false;
} g_mirror;

bool keyOk(uint8_t key) { return key < kKeyLedCount; }
uint8_t bit(uint16_t mask, int b) { return uint8_t((mask >> b) & 1); }

// The key's four bytes in the LED block layout.
void putKey(uint8_t* block, int key) {
  block[4 * key + 1] = leds().state[key];
  block[4 * key + 2] = leds().red[key];
  block[4 * key + 3] = leds().green[key];
  block[4 * key + 4] = leds().blue[key];
}

void takeKey(const uint8_t* from, int key) {
  leds().state[key] = from[0];
  leds().red[key] = from[1];
  leds().green[key] = from[2];
  leds().blue[key] = from[3];
}

void sendBlock(uint8_t selector, uint8_t* block, int length) {
  SetBufferCheckSum(block, length);
  Board_SendCmdNoWait(kPanelPort, 0xF0, kLedBlockSub, selector, uint8_t(length), uint8_t(length >> 8));
  Board_SendBuffer(kPanelPort, block, length);
}

// The six audio states that the twelve audio keys show.
struct AudioStates {
  uint16_t mask[2];
  uint8_t hdmi[2];
  uint8_t on[2];
};

AudioStates audioStates() {
  const AudioBlock& audio = GetViewSetting()->audio;
  return AudioStates{{audio.output[0].mixMask, audio.output[1].mixMask},
                     {Audio_GetBusHdmi(0), Audio_GetBusHdmi(1)},
                     {Audio_GetOn(9), Audio_GetOn(10)}};
}

}  // namespace

void KeyLed_SetBrightness(uint8_t brightness) {
  leds().brightness = brightness;
  Board_SendCmd(kPanelPort, 0x26, 1, brightness, 0, 0);
}

uint8_t KeyLed_GetBrightness(void) { return leds().brightness; }

void KeyLed_SetColour(uint8_t key, uint8_t red, uint8_t green, uint8_t blue) {
  if (!keyOk(key)) return;
  leds().red[key] = red;
  leds().green[key] = green;
  leds().blue[key] = blue;
  Board_SendCmd(kPanelPort, 0x24, key, red, green, blue);
}

void KeyLed_GetColour(uint8_t key, uint8_t* red, uint8_t* green, uint8_t* blue) {
  if (!keyOk(key)) {
    *red = *green = *blue = 0;
    return;
  }
  *red = leds().red[key];
  *green = leds().green[key];
  *blue = leds().blue[key];
}

void KeyLed_SetState(uint8_t key, uint8_t state) {
  if (!keyOk(key)) return;
  leds().state[key] = state;
  Board_SendCmd(kPanelPort, 0x26, 3, key, state, 0);
}

uint8_t KeyLed_GetState(uint8_t key) { return keyOk(key) ? leds().state[key] : 0; }

void KeyLeds_LoadAndSend(void) {
  std::memcpy(&leds(), &GetUserSetting()->keyLeds, sizeof(KeyLedTable));
  KeyLed_InitAudioStates();
  uint8_t block[kLedBlockBytes];
  block[0] = leds().brightness;
  for (int key = 0; key < kKeyLedCount; ++key) putKey(block, key);
  sendBlock(kLedSelectAll, block, kLedBlockBytes);
}

void KeyLed_ApplyBlock(uint8_t selector, uint8_t* block) {
  leds().brightness = block[0];
  if (selector == kLedSelectAll) {
    for (int key = 0; key < kKeyLedCount; ++key) takeKey(block + 4 * key + 1, key);
    sendBlock(kLedSelectAll, block, kLedBlockBytes);
  } else if (selector == kLedSelectAudioKeys) {
    // The sender's table but the audio keys, which show this daemon's audio
    // state: their states as the audio is now (a whole table sent since may
    // have carried others, and the mirror sends only what changes), their
    // colours as they were. The working table stays what the panel shows.
    KeyLed_InitAudioStates();
    for (int key = 0; key < kKeyLedCount; ++key) {
      if (key >= kFirstAudioKey && key <= kLastAudioKey)
        putKey(block, key);
      else
        takeKey(block + 4 * key + 1, key);
    }
    sendBlock(kLedSelectAll, block, kLedBlockBytes);
  } else {
    // The table holds keys 0-36; the panel's other keys (the Tisk panel's
    // scene and CUSTOM keys) have lamps all the same, which only the panel
    // board keeps.
    if (keyOk(selector)) takeKey(block + 1, selector);
    sendBlock(selector, block, kSingleKeyBlockBytes);
  }
}

void KeyLed_InitAudioStates(void) {
  const AudioStates s = audioStates();
  for (int i = 0; i < 4; ++i) {
    leds().state[13 + i] = bit(s.mask[0], kMixBits[i]);
    leds().state[7 + i] = uint8_t(!bit(s.mask[1], kMixBits[i]));
  }
  leds().state[17] = s.hdmi[0];
  leds().state[18] = s.hdmi[1];
  leds().state[11] = s.on[0] == 0;
  leds().state[12] = s.on[1] == 0;
}

void KeyLed_SyncTask(void) {
  if (g_mirror.passed && !isSysTickTimeout(g_mirror.lastPass, kSyncMs)) return;
  g_mirror.passed = true;
  g_mirror.lastPass = GetSysTick();
  const AudioStates s = audioStates();
  if (s.mask[0] != g_mirror.mask[0]) {
    for (int i = 0; i < 4; ++i)
      if (bit(s.mask[0], kMixBits[i]) != bit(g_mirror.mask[0], kMixBits[i]))
        KeyLed_SetState(uint8_t(13 + i), bit(s.mask[0], kMixBits[i]));
    g_mirror.mask[0] = s.mask[0];
  }
  for (int b = 0; b < 2; ++b) {
    if (s.hdmi[b] == g_mirror.hdmi[b]) continue;
    KeyLed_SetState(uint8_t(17 + b), s.hdmi[b]);
    g_mirror.hdmi[b] = s.hdmi[b];
  }
  if (s.mask[1] != g_mirror.mask[1]) {
    for (int i = 0; i < 4; ++i)
      if (bit(s.mask[1], kMixBits[i]) != bit(g_mirror.mask[1], kMixBits[i]))
        KeyLed_SetState(uint8_t(7 + i), uint8_t(!bit(s.mask[1], kMixBits[i])));
    g_mirror.mask[1] = s.mask[1];
  }
  for (int b = 0; b < 2; ++b) {
    if (s.on[b] == g_mirror.on[b]) continue;
    KeyLed_SetState(uint8_t(11 + b), s.on[b] == 0 ? 1 : 0);
    g_mirror.on[b] = s.on[b];
  }
}

void KeyLed_ResetForTests(void) {
  leds() = KeyLedTable{};
  g_mirror = AudioMirror{};
}
