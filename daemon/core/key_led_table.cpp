// The key LED working table, the key colours and their defaults. Kept apart
// from the board sends so that the settings records can fill their defaults
// without the board links.
#include <cstring>

#include "key_leds.h"
#include "settings.h"

namespace {

// Colour index of each key.
constexpr uint8_t kKeyColourIndex[kKeyLedCount] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
                                                   8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 3, 5, 2};

KeyLedTable g_working;

}  // namespace

KeyLedTable* KeyLed_WorkingTable(void) { return &g_working; }

void KeyLed_ColourByIndex(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue) {
  static const uint8_t kColours[10][3] = {{255, 0, 0}, {255, 127, 0}, {255, 255, 0}, {0, 255, 0},     {0, 255, 255},
                                          {0, 0, 255}, {127, 0, 255}, {255, 0, 255}, {255, 255, 255}, {0, 0, 0}};
  if (index == 12) index = 8;
  if (index >= 10) return;
  *red = kColours[index][0];
  *green = kColours[index][1];
  *blue = kColours[index][2];
}

void KeyLeds_SetDefaults() {
  KeyLedTable& t = GetUserSetting()->keyLeds;
  t.brightness = 100;
  for (int key = 0; key < kKeyLedCount; ++key) {
    t.state[key] = 1;
    KeyLed_ColourByIndex(kKeyColourIndex[key], &t.red[key], &t.green[key], &t.blue[key]);
  }
  std::memcpy(&g_working, &t, sizeof g_working);
}
