// The audio effect board: its commands and data blocks, and the copy of its
// settings in AudioBoardSetting.
#include "audio_board.h"

#include <cstdio>
#include <cstring>

#include "audio_mixer.h"
#include "board_link.h"
#include "channels.h"
#include "settings.h"
#include "systick.h"

namespace {

// Drives the audio effect board through Board_* calls and data blocks on kAudioBoardPort, and
// keeps the values in the AudioBoardSetting record. A microphone setter checks the index, stores
// the value, sends it and raises the changed flag; its getter reads only the record. Effect stages
// are longer, so stageMap turns a stage and channel into a control byte and a place in the record,
// and the values travel as blocks. After a reset the record gets its defaults first, because the
// status block is built from it. The board version and the main switch are cached in file
// variables, not in the record.
constexpr uint8_t kCmdBoard = 0x81;
constexpr uint8_t kCmdSystem = 0x68;
constexpr uint8_t kCmdFpgaReg = 0x69;
constexpr uint8_t kCmdBlockIn = 0xF0;
constexpr uint8_t kCmdBlockOut = 0xF1;
constexpr uint8_t kSubEffect = 0x80;
constexpr uint8_t kSubStatus = 0x81;
enum : uint8_t { kSubFlag1 = 1, kSubMainSwitch = 3, kSubFlag4 = 4, kSubGain = 6, kSubFlag8 = 8 };
enum : uint8_t { kSubLevels = 10, kSubLevelA = 12, kSubLevelB = 14 };
constexpr uint8_t kSubVersion = 1, kSubTakeSettings = 6;
constexpr uint8_t kSubRegSet = 3, kSubRegGet = 4;
constexpr uint8_t kMaxVersion = 1;

struct StageMap {
  uint8_t control;
  int length;
  int offset;  // in the record
};
// Bytes per channel for each stage. All are even, which AudioEffect_DiffSetting relies on, as it
// walks the data in pairs.
constexpr int kStageLength[kEffectStages] = {6, 106, 14, 16, 6};
// Where channel 0 of each stage starts in AudioBoardSetting; the other channels follow directly.
// Channel 1 of stage 1 lies at 62 + 106 = 168. A change to the record's layout has to be carried
// over here by hand.
constexpr int kStageOffset[kEffectStages] = {26, 62, 486, 542, 606};

uint8_t g_version = 0;
uint8_t g_mainSwitch = 0;
int g_changed = 0;

AudioBoardSetting& board() { return *GetAudioBoardSetting(); }
// The stage offsets count bytes from the start of the record, hence the raw view.
uint8_t* recordBytes() { return reinterpret_cast<uint8_t*>(GetAudioBoardSetting()); }
ZarkenoProtocol* link() { return Board_Link(kAudioBoardPort); }

// Fills the map only when stage and channel are both in range; on false the caller must not read
// it. The control byte has the stage in its high half and the channel in its low half, so stage 2,
// channel 3 gives 0x23.
bool stageMap(int stage, int channel, StageMap* map) {
  if (stage < 0 || stage >= kEffectStages || channel < 0 || channel >= kEffectChannels) {
    printf("--%s-- fail\r\n", "GetEffectParaMap");
    return false;
  }
  *map =
      StageMap{uint8_t(16 * stage + channel), kStageLength[stage], kStageOffset[stage] + kStageLength[stage] * channel};
  printf("get effect type = %d ,index = %d\r\n", stage, channel);
  printf("ctrl = 0x%2x ,data_lens = %d\r\n", map->control, map->length);
  return true;
}

void printBytes(const uint8_t* bytes, int length) {
  for (int i = 0; i < length; ++i) printf("%02x ", bytes[i]);
  printf("\r\n");
}

void send(uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) {
  Board_SendCmd(kAudioBoardPort, kCmdBoard, sub, d0, d1, d2);
}

// The block length goes out low byte first: 300 = 0x012C is sent as 0x2C, 0x01.
void sendBlock(uint8_t sub, uint8_t control, uint8_t* block, int length) {
  SendCmdAndDataBlock_ZarkenoProtocol(link(), kAudioBoardPort, kCmdBlockIn, sub, control, uint8_t(length),
                                      uint8_t(length >> 8), block, length);
}

}  // namespace

// The setters here only raise the flag. Lowering it is up to whoever calls this with 0.
void AudioBoard_SetChanged(int flag) { g_changed = flag; }
int AudioBoard_IsChanged(void) { return g_changed; }

uint8_t AudioEffect_GetBoardVersion(void) { return g_version; }

void AudioEffect_CheckBoardVersion(void) {
  const uint8_t version = uint8_t(Board_SendCmdAndWait(kAudioBoardPort, kCmdSystem, kSubVersion, 0, 0, 0) >> 24);
  printf("AudioEffect_CheckBoadVersion = %d\r\n", version);
  // A version above kMaxVersion is printed but not stored, so the getter keeps returning the last
  // accepted one.
  if (version <= kMaxVersion) g_version = version;
}

void AudioEffect_SendStatus(void) {
  const AudioBoardSetting& a = board();
  // The order of the fields is the block's layout. There are thirteen initialisers, so
  // kAudioStatusLength cannot be smaller than 13 without a compile error.
  uint8_t block[kAudioStatusLength] = {a.boardFlag8,
                                       a.micFlag1[0],
                                       a.micFlag1[1],
                                       a.micFlag4[0],
                                       a.micFlag4[1],
                                       uint8_t(a.micGain[0]),
                                       uint8_t(a.micGain[1]),
                                       uint8_t(a.micLevel[0].levelA),
                                       uint8_t(a.micLevel[1].levelA),
                                       uint8_t(a.micLevel[0].levelB),
                                       uint8_t(a.micLevel[1].levelB),
                                       0,
                                       0};
  sendBlock(kSubStatus, 0, block, kAudioStatusLength);
}

void AudioEffect_Sync(void) {
  AudioEffect_CheckBoardVersion();
  AudioEffect_SendStatus();
}

void ResetAudioBoardSetting() {
  // The defaults must be in the record before the sync, which sends the status block from there.
  // The pause then separates that block from the command that follows.
  AudioBoardSetting_SetDefaults(Audio_GetVolume(6), Audio_GetVolume(7));
  AudioEffect_Sync();
  systick_delayMs(kAudioBoardResetSyncMs);
  Board_SendCmd(kAudioBoardPort, kCmdSystem, kSubTakeSettings, 0, 0, 0);
}

int AudioEffect_StageLength(int stage) { return stage >= 0 && stage < kEffectStages ? kStageLength[stage] : 0; }

// The last byte of the block is overwritten with the sum of the bytes before it, so the caller
// must reserve it and count it in length. For 01 02 FF and a spare byte, length is 4 and the spare
// becomes 0x02. Neither the record nor the changed flag is touched.
int AudioEffect_WriteSetting(uint8_t control, uint8_t* block, int length) {
  if (length < 1) return 0;
  printf("--%s-- ctr addr =0x%2x data_size =%d\r\n", "AudioEffect_WriteSetting", control, length);
  uint8_t sum = 0;
  for (int i = 0; i < length - 1; ++i) sum = uint8_t(sum + block[i]);
  block[length - 1] = sum;
  printBytes(block, length);
  sendBlock(kSubEffect, control, block, length);
  return 1;
}

// Asks the board itself and blocks until it answers or kEffectReadWaitMs has passed. The result
// goes only to out, which needs room for AudioEffect_StageLength(stage) bytes; the record stays as
// it is. On failure it returns 0 and leaves out unwritten.
int AudioEffect_ReadSetting(int stage, int channel, uint8_t* out) {
  StageMap map;
  if (!stageMap(stage, channel, &map)) return 0;
  Board_SendCmdNoWait(kAudioBoardPort, kCmdBlockOut, kSubEffect, map.control, 0, 0);
  // The board answers with an 0xF1 frame and its block, which the link's
  // frame handler reads into the board block buffer.
  bool answered = false;
  const uint32_t start = GetSysTick();
  while (!answered && !isSysTickTimeout(start, kEffectReadWaitMs)) {
    // The task may complete other frames in the meantime. They do not end the wait; only one whose
    // command byte is 0xF1 does.
    if (Task_ZarkenoProtocol(link()) && link()->lastFrame[2] == kCmdBlockOut)
      answered = true;
    else
      systick_delayMs(1);
  }
  const int length = answered ? Board_GetBlockLength() : 0;
  // The answer has one byte in front of the setting, which the copy below skips. Stage 1 must
  // therefore arrive as 107 bytes, of which 1 to 106 are copied; any other length is refused as a
  // whole.
  if (length != map.length + 1) {
    if (answered)
      printf("--%s---read buffer lens = %d\r\n", "AudioEffect_ReadSetting", length);
    else
      printf("--%s---read buffer fail = %d\r\n", "AudioEffect_ReadSetting", length);
    return 0;
  }
  std::memcpy(out, Board_GetBlock() + 1, size_t(map.length));
  return map.length;
}

// Reads the record without contacting the board. The length needed in out is the same as for
// AudioEffect_ReadSetting.
int AudioEffect_GetSetting(int stage, int channel, uint8_t* out) {
  StageMap map;
  if (!stageMap(stage, channel, &map)) return 0;
  std::memcpy(out, recordBytes() + map.offset, size_t(map.length));
  printf("--%s--[%d] data\r\n", "AudioEffect_GetSetting", map.length);
  printBytes(out, map.length);
  return map.length;
}

// Sends only the byte pairs that differ from the record and updates the record as it goes. It
// returns 1 even when nothing differed; 0 means a bad stage, channel or length, and then nothing
// was changed or sent.
int AudioEffect_DiffSetting(int stage, int channel, const uint8_t* data, int length) {
  StageMap map;
  if (!stageMap(stage, channel, &map)) return 0;
  if (length != map.length) {
    printf("set effect data len error:%d,%d\r\n", length, map.length);
    return 0;
  }
  uint8_t* copy = recordBytes() + map.offset;
  bool sent = false;
  for (int i = 0; i + 1 < length; i += 2) {
    if (copy[i] == data[i] && copy[i + 1] == data[i + 1]) continue;
    copy[i] = data[i];
    copy[i + 1] = data[i + 1];
    // The first byte is the pair's number, not its byte offset: a change in bytes 10 and 11 is
    // sent as number 5. The longest stage has 53 pairs, so the number fits a byte.
    uint8_t block[4] = {uint8_t(i / 2), data[i], data[i + 1], 0};
    sendBlock(kSubEffect, map.control, block, int(sizeof block));
    sent = true;
  }
  // Data equal to the record leaves the changed flag alone.
  if (sent) AudioBoard_SetChanged(1);
  return 1;
}

void AudioBoard_SetMicFlag1(uint8_t mic, uint8_t value) {
  if (mic > 1) return;
  board().micFlag1[mic] = value;
  send(kSubFlag1, mic, value, 0);
  AudioBoard_SetChanged(1);
}

uint8_t AudioBoard_GetMicFlag1(uint8_t mic) { return mic > 1 ? 0 : board().micFlag1[mic]; }

void AudioBoard_SetMicFlag4(uint8_t mic, uint8_t value) {
  if (mic > 1) return;
  board().micFlag4[mic] = value;
  send(kSubFlag4, mic, value, 0);
  AudioBoard_SetChanged(1);
}

uint8_t AudioBoard_GetMicFlag4(uint8_t mic) { return mic > 1 ? 0 : board().micFlag4[mic]; }

void AudioBoard_SetMicGain(uint8_t mic, uint16_t gain) {
  if (mic > 1) return;
  AudioBoardSetting& a = board();
  a.micGain[mic] = gain;
  // One command carries the gains of both microphones, so the other one is repeated from the
  // record. The new value has to be stored first.
  send(kSubGain, uint8_t(a.micGain[0]), uint8_t(a.micGain[1]), 0);
  AudioBoard_SetChanged(1);
}

uint16_t AudioBoard_GetMicGain(uint8_t mic) { return mic > 1 ? 0 : board().micGain[mic]; }

void AudioBoard_SetFlag8(uint8_t value) {
  board().boardFlag8 = value ? 1 : 0;
  send(kSubFlag8, 0, value, 0);
  AudioBoard_SetChanged(1);
}

uint8_t AudioBoard_GetFlag8(void) { return board().boardFlag8; }

// The level setters send what they stored, so that the board and the copy
// never disagree.
void AudioBoard_SetLevelA(uint8_t mic, uint16_t value) {
  if (mic > 1) return;
  // Only the low byte is kept: 0x1FF is stored and sent as 0xFF.
  board().micLevel[mic].levelA = uint8_t(value);
  send(kSubLevelA, mic, uint8_t(value), 0);
  AudioBoard_SetChanged(1);
}

uint16_t AudioBoard_GetLevelA(uint8_t mic) { return mic > 1 ? 0 : board().micLevel[mic].levelA; }

void AudioBoard_SetLevelB(uint8_t mic, uint16_t value) {
  if (mic > 1) return;
  // Values past the range wrap instead of stopping at the top, so kMicLevelBRange itself becomes
  // 0.
  const uint16_t level = value % kMicLevelBRange;
  board().micLevel[mic].levelB = level;
  send(kSubLevelB, mic, uint8_t(level), 0);
  AudioBoard_SetChanged(1);
}

uint16_t AudioBoard_GetLevelB(uint8_t mic) { return mic > 1 ? 0 : board().micLevel[mic].levelB; }

// Sets both levels with one command. The low 16 bits of value are levelA; the high 16 bits,
// reduced modulo kMicLevelBRange, are levelB.
void AudioBoard_SetLevels(uint8_t mic, uint32_t value) {
  if (mic > 1) return;
  MicLevel& level = board().micLevel[mic];
  level.levelA = uint16_t(value);
  level.levelB = uint16_t((value >> 16) % kMicLevelBRange);
  send(kSubLevels, mic, uint8_t(level.levelA), uint8_t(level.levelB));
  AudioBoard_SetChanged(1);
}

uint32_t AudioBoard_GetLevels(uint8_t mic) {
  if (mic > 1) return 0;
  const MicLevel& level = board().micLevel[mic];
  // Packs the levels the way AudioBoard_SetLevels takes them. The cast comes before the shift
  // because a uint16_t would be promoted to int, and a large level shifted by 16 could overflow
  // it.
  return uint32_t(level.levelB) << 16 | level.levelA;
}

uint8_t AudioBoard_ReadMainSwitch(void) {
  const uint32_t answer = Board_SendCmdAndWait(kAudioBoardPort, kCmdBoard, kSubMainSwitch, 0, 0, 0);
  // Shifting binds tighter than &, so this takes bit 16 of the answer. The result is cached for
  // AudioBoard_GetMainSwitch, which does not ask the board.
  g_mainSwitch = uint8_t(answer >> 16 & 1);
  printf("MIC_PWR_MAIN_SW = %d\r\n", g_mainSwitch);
  return g_mainSwitch;
}

uint8_t AudioBoard_GetMainSwitch(void) { return g_mainSwitch; }

// Updates the cache and passes the state on through SendCmdToLocal; nothing goes out on the audio
// board port.
void AudioBoard_ReportMainSwitch(uint8_t sw) {
  g_mainSwitch = sw;
  SendCmdToLocal(1, kCmdBoard, kSubMainSwitch, 0, sw, 0);
  printf("report MIC power main sw =%d\r\n", sw);
}

void AudioFpga_SetReg(uint16_t reg, uint8_t value) {
  // The register number is split high byte first: 0x1234 goes out as 0x12, 0x34, followed by the
  // value.
  Board_SendCmd(kAudioBoardPort, kCmdFpgaReg, kSubRegSet, uint8_t(reg >> 8), uint8_t(reg), value);
  printf("Audio fpga set reg =0x%x,%d,value=0x%x,%d\r\n", reg, reg, value, value);
}

uint8_t AudioFpga_GetReg(uint16_t reg) {
  const uint8_t value =
      uint8_t(Board_SendCmdAndWait(kAudioBoardPort, kCmdFpgaReg, kSubRegGet, uint8_t(reg >> 8), uint8_t(reg), 0) >> 24);
  printf("Audio fpga get reg =0x%x,%d,value=0x%x,%d\r\n", reg, reg, value, value);
  return value;
}

// Clears the file variables only; the AudioBoardSetting record keeps its contents.
void AudioBoard_ResetForTests(void) {
  g_version = 0;
  g_mainSwitch = 0;
  g_changed = 0;
}
