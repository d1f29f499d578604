// The front-panel key LEDs: a working table of 37 keys (state and colour)
// loaded from UserSetting at power-on and sent to the panel board, the
// single-key operations, the LED data block, and the task that mirrors six
// audio states on twelve key LEDs. Main-loop thread only.
#pragma once
#include <cstdint>

#include "settings_records.h"

constexpr int kKeyLedCount = 37;
constexpr int kLedBlockBytes = 150;   // brightness, 4 bytes a key, the sum
constexpr uint8_t kLedBlockSub = 36;  // sub-command of the 0xF0 frame that announces a block
// Block selectors that carry the whole table; any other names one key.
constexpr uint8_t kLedSelectAudioKeys = 254, kLedSelectAll = 255;
// The keys whose states mirror the audio state.
constexpr int kFirstAudioKey = 7, kLastAudioKey = 18;

// Index to colour; any other index leaves the outputs unchanged.
void KeyLed_ColourByIndex(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue);

void KeyLed_SetBrightness(uint8_t brightness);
uint8_t KeyLed_GetBrightness(void);
// Keys above 36 are refused; their state reads as 0.
void KeyLed_SetColour(uint8_t key, uint8_t red, uint8_t green, uint8_t blue);
void KeyLed_GetColour(uint8_t key, uint8_t* red, uint8_t* green, uint8_t* blue);
void KeyLed_SetState(uint8_t key, uint8_t state);
uint8_t KeyLed_GetState(uint8_t key);

// UserSetting's table into the working one, the audio keys set, the whole
// table sent as one 150-byte block.
void KeyLeds_LoadAndSend(void);
// The LED data block of the data-block command; block holds 150 bytes.
// Selector 255: every key from the block; 254: every key from the block but
// the audio keys 7-18, which keep their working colours and take the states
// of the audio as it is now, sent as 255; 0-36: that key, sent as a 6-byte block;
// 37-253: a key past the table, sent as a 6-byte block and not kept.
void KeyLed_ApplyBlock(uint8_t selector, uint8_t* block);
// Default table into UserSetting and the working table.
void KeyLeds_SetDefaults();
KeyLedTable* KeyLed_WorkingTable(void);
// Every 300 ms: the audio states that changed since the last pass, sent.
void KeyLed_SyncTask(void);
void KeyLed_InitAudioStates(void);  // the working table only, nothing sent
void KeyLed_ResetForTests(void);
