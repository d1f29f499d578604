// The audio effect board behind board-link port 1: two microphones and a line
// channel, five effect stages each, its own switches, gains and levels. The
// daemon keeps a copy of the board's settings in AudioBoardSetting, sends
// every change as a command or a data block, answers reads from the copy and
// marks the record changed for the autosave. Microphone indexes above 1 and
// stages or channels outside 0-4 / 0-2 are ignored. Main-loop thread only.
#pragma once
#include <cstdint>

constexpr uint8_t kAudioBoardPort = 1;
constexpr int kEffectStages = 5;
constexpr int kEffectChannels = 3;
constexpr int kEffectMaxLength = 106;  // bytes of stage 1
constexpr uint32_t kEffectReadWaitMs = 200;
constexpr uint32_t kAudioBoardResetSyncMs = 50;
constexpr int kAudioStatusLength = 13;  // the status block with its sum
constexpr uint16_t kMicLevelBRange = 101;

// The record's defaults; the microphone gains are the mixer's volumes of its
// channels 6 and 7 at the time (kept in the settings records' library).
void AudioBoardSetting_SetDefaults(uint16_t mic0_gain, uint16_t mic1_gain);
// Fills the defaults, syncs the board, and 50 ms later tells it to take them
// (0x68 sub 6).
void ResetAudioBoardSetting();
void AudioBoard_SetChanged(int flag);
int AudioBoard_IsChanged(void);

// The board's version (the top byte of its 0x68 sub 1 answer, kept when at
// most 1; 0 until it answered).
uint8_t AudioEffect_GetBoardVersion(void);
void AudioEffect_CheckBoardVersion(void);
// The version check, then the status block.
void AudioEffect_Sync(void);
void AudioEffect_SendStatus(void);

// Effect stage t of channel i: control address 16 t + i on the board, a fixed
// length (6, 106, 14, 16, 6 bytes) and its copy in the record. 0 when refused.
int AudioEffect_StageLength(int stage);
// A block to a control address: the last of length bytes becomes the sum.
int AudioEffect_WriteSetting(uint8_t control, uint8_t* block, int length);
// Asks the board for a stage and waits 200 ms for its block: the stage's
// length when it came whole, else 0.
int AudioEffect_ReadSetting(int stage, int channel, uint8_t* out);
// The stage from the record: its length, or 0.
int AudioEffect_GetSetting(int stage, int channel, uint8_t* out);
// Stores the 16-bit values of data that differ from the record and sends
// each as a 4-byte block (index, low, high, sum). 0 when the stage or the
// length is refused, else 1.
int AudioEffect_DiffSetting(int stage, int channel, const uint8_t* data, int length);

// Setters store, send their sub-command of 0x81 and mark the record changed.
void AudioBoard_SetMicFlag1(uint8_t mic, uint8_t value);
uint8_t AudioBoard_GetMicFlag1(uint8_t mic);
void AudioBoard_SetMicFlag4(uint8_t mic, uint8_t value);
uint8_t AudioBoard_GetMicFlag4(uint8_t mic);
void AudioBoard_SetMicGain(uint8_t mic, uint16_t gain);
uint16_t AudioBoard_GetMicGain(uint8_t mic);
void AudioBoard_SetFlag8(uint8_t value);  // stores 0 or 1, sends the value
uint8_t AudioBoard_GetFlag8(void);
void AudioBoard_SetLevelA(uint8_t mic, uint16_t value);  // its low byte
uint16_t AudioBoard_GetLevelA(uint8_t mic);
void AudioBoard_SetLevelB(uint8_t mic, uint16_t value);  // modulo 101
uint16_t AudioBoard_GetLevelB(uint8_t mic);
void AudioBoard_SetLevels(uint8_t mic, uint32_t value);  // low 16 bits A, high 16 bits B
uint32_t AudioBoard_GetLevels(uint8_t mic);              // B << 16 | A

// The microphone main power switch: asked of the board, or as it reported
// it (notified to 127.0.0.1:1001 only).
uint8_t AudioBoard_ReadMainSwitch(void);
uint8_t AudioBoard_GetMainSwitch(void);
void AudioBoard_ReportMainSwitch(uint8_t sw);

// Registers of the board's own audio logic (factory test).
void AudioFpga_SetReg(uint16_t reg, uint8_t value);
uint8_t AudioFpga_GetReg(uint16_t reg);

void AudioBoard_ResetForTests(void);
