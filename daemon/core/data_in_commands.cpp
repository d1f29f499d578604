// Command group 0xF0: records larger than three bytes into the device. The
// request's d1 and d2 announce N block bytes (the data bytes and their sum)
// that follow on the same channel; the block is read before the sub-command
// is looked at, so the block of an unlisted sub-command is consumed (and not
// answered). A block that did not come whole, with a bad sum, or shorter than
// what its sub-command reads is refused and changes nothing.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio_board.h"
#include "bluetooth.h"
#include "channels.h"
#include "cmd_groups.h"
#include "cmd_reply.h"
#include "colour_stage.h"
#include "data_blocks.h"
#include "fpga_link.h"
#include "key_leds.h"
#include "layers.h"
#include "mv_labels.h"
#include "picture_layers.h"
#include "pip_keys.h"
#include "serial_number.h"
#include "settings.h"
#include "systick.h"
#include "take.h"
#include "text_windows.h"

namespace {

constexpr int kBlockCapacity = 4096;
constexpr int kBlockPolls = 1000;
constexpr int kInputs = 5;
constexpr int kSerialBytes = 20;
constexpr int kLabelTextMax = 9;
constexpr int kBtNameMax = 30;
constexpr int kLabelsWithText = 8;

uint8_t g_block[kBlockCapacity];

// Takes and drops count bytes of the channel, polling as the reader does:
// the bytes of a block that cannot be kept must not be read as frames.
void dropBytes(int count) {
  int empty = 0;
  while (count > 0 && empty <= kBlockPolls + 1) {
    const int got = Channel_Read(g_block, std::min(count, kBlockCapacity));
    if (got > 0) {
      count -= got;
      continue;
    }
    systick_delayMs(2);
    ++empty;
  }
}

// The block of the current request into g_block: the count of data bytes,
// or -1 when it did not come whole or its sum is wrong.
int readBlock(int announced) {
  if (announced <= 0) return -1;
  if (announced > kBlockCapacity) {
    printf("0xF0 block of %d bytes refused (buffer %d)\r\n", announced, kBlockCapacity);
    dropBytes(announced);
    return -1;
  }
  const int count = announced - 1;
  if (count == 0) {
    // Only the sum byte; it must be the sum of nothing.
    dropBytes(1);
    return -1;
  }
  return receiveBufferFromPC(g_block, sizeof g_block, count, kBlockPolls) == count ? count : -1;
}

uint16_t nonZero(uint16_t v) { return v ? v : 1; }

// 0x01: the window of a preset layer.
bool presetLayer(uint8_t n, const uint8_t* b) {
  if (n > 3) return false;
  LayerRecord& layer = GetViewSetting()->pstLayer[n];
  LayerWindow_Decode(b, &layer);
  layer.cropWidth = nonZero(layer.cropWidth);
  layer.cropHeight = nonZero(layer.cropHeight);
  layer.windowWidth = nonZero(layer.windowWidth);
  layer.windowHeight = nonZero(layer.windowHeight);
  layer.byte1 = b[16];
  layer.byte2 = b[17];
  Layer_ApplyWindow(0, n % 2);
  return true;
}

// 0x09: positive reply first; an input past the table leaves the block unused.
void inputSettings(uint8_t d0, const uint8_t* b) {
  SendWriteRs232Command();
  const int n = d0 % 16;
  if (n >= kInputs) return;
  InputCfg_Decode(b, &GetUserSetting()->inputCfg[n]);
  Color_SetStageOn(n, GetUserSetting()->inputCfg[n].colourStageOn);
  if (GetUserSetting()->inputCfg[n].colourStageOn) Color_ApplyInput(n);
}

// 0x0F: a text window's record, then the window shown anew.
void textWindow(uint8_t w, const uint8_t* b, int count) {
  TextWindow_Decode(b, count, OSD_GetWindow(w));
  SendWriteRs232Command();
  OSD_ApplyWindow(w);
  OSD_LoadBitmap(w);
  if (GetUserSetting()->workMode == 0) {
    Take_ExecuteFast(1);
    Take_ExecuteFast(0);
  }
}

// 0x10: bitmap lines of a text window.
void textLines(uint8_t w, const uint8_t* b, int count) {
  const uint16_t x = GetLE16(b), y = GetLE16(b + 2), width = GetLE16(b + 4), lines = GetLE16(b + 6);
  if (x == 0 && y == 0) OSD_OpenBitmapFile(w);
  OSD_WriteBuffer(w, x, y, width, lines, b + 8, uint32_t(count - 8));
}

// 0x1C: a background window taken from a layer record.
bool background(uint8_t d0, const uint8_t* b) {
  ViewSetting* view = GetViewSetting();
  UserSetting* user = GetUserSetting();
  LayerRecord* const targets[4] = {&view->pstLayer[2], &user->pgmLayer[2], &view->pstLayer[3], &user->pgmLayer[3]};
  if (d0 > 3) return false;
  LayerRecord& layer = *targets[d0];
  LayerWindow_Decode(b, &layer);
  layer.on = b[16];
  if (d0 == 0) {
    user->pgmLayer[2] = layer;
    Bkg_SetFromLayer(0, b[17]);
    Bkg_SetFromLayer(1, b[17]);
  } else if (d0 == 1) {
    Bkg_SetFromLayer(1, b[17]);
  }
  return true;
}

// 0x24: the key LED block. All keys (254, 255) take the whole table; one key
// its own four bytes after the brightness.
bool keyLeds(uint8_t selector, uint8_t* b, int count) {
  const int need = selector < kLedSelectAudioKeys ? 5 : kLedBlockBytes - 1;
  if (count < need) return false;
  KeyLed_ApplyBlock(selector, b);
  return true;
}

bool labelText(uint8_t n, const uint8_t* b, int count) {
  if (count > kLabelTextMax || n >= kLabelsWithText) return false;
  MvLabel& label = GetUserSetting()->mvLabel[n];
  std::memset(label.text, 0, sizeof label.text);
  std::memcpy(label.text, b, size_t(count));
  printf("\r\nuser define string=%.*s\r\n", int(sizeof label.text), label.text);
  MvLabel_SetOnOff(n, 1);
  return true;
}

bool btName(const uint8_t* b, int count) {
  if (count > kBtNameMax) return false;
  char name[kBtNameMax + 1] = {};
  std::memcpy(name, b, size_t(count));
  printf("f0 set bt name=%s\r\n", name);
  return Bt_SetName(name) >= 0;
}

void fpgaWrite(const uint8_t* b) {
  const uint32_t address = GetBE32(b), value = GetBE32(b + 4);
  printf("wr_fpga_add =0x%x_%d,value=0x%x_%d\r\n", address, address, value, value);
  FPGA_WriteReg(uint16_t(address), value);
  systick_delayMs(10);
  const uint32_t back = FPGA_ReadReg(uint16_t(address));
  printf("wr_back_fpga_add =0x%x_%d,value=0x%x_%d\r\n", address, address, back, back);
}

void fpgaRead(const uint8_t* b) {
  const uint32_t address = GetBE32(b);
  const uint32_t value = FPGA_ReadReg(uint16_t(address));
  printf("rd_back_fpga_add =0x%x_%d,value=0x%x_%d\r\n", address, address, value, value);
  uint8_t out[5];
  PutBE32(out, value);
  SetBufferCheckSum(out, sizeof out);
  Command_TypeDef* reply = ReplyRecord();
  reply->data1 = sizeof out;
  reply->data2 = 0;
  SendReplyAndMirror();
  SendToChannel(out, sizeof out);
}

// The data bytes each sub-command reads; a shorter block is refused.
int bytesNeeded(uint8_t sub) {
  switch (sub) {
    case 0x01:
      return 18;
    case 0x09:
      return kInputCfgBytes;
    case 0x0B:
      return kInputAuxBytes;
    case 0x0F:
      return kTextWindowBytes;
    case 0x10:
      return 9;
    case 0x11:
      return kPgmLayerInBytes;
    case 0x15:
      return kChromaBytes;
    case 0x16:
      return kDskBytes;
    case 0x1C:
      return 18;
    case 0x44:
      return kSerialBytes;
    case 0x51:
      return kVfaBytes;
    case 0xF4:
      return 8;
    case 0xF5:
      return 4;
    default:
      return 0;
  }
}

// FPGA registers are 16-bit addresses; a wider one names no register.
bool fpgaAddressOk(const uint8_t* b) { return GetBE32(b) <= 0xFFFF; }

}  // namespace

void CmdGroup_DataIn(void) {
  const Command_TypeDef& req = *CurrentRequest();
  const int count = readBlock(req.data1 | req.data2 << 8);
  if (count < 0) {
    SendErrorReply();
    return;
  }
  const uint8_t sub = req.subCommand, d0 = req.data0;
  uint8_t* const b = g_block;
  if (count < bytesNeeded(sub)) {
    // A text window's record that is too short goes unanswered.
    if (sub != 0x0F) SendErrorReply();
    return;
  }
  bool ok = true;
  switch (sub) {
    case 0x01:
      ok = presetLayer(d0, b);
      break;
    case 0x09:
      inputSettings(d0, b);
      return;
    case 0x0B:
      // Inputs past the five entries: the block is ignored.
      if (d0 < kInputs) InputAux_Decode(b, &GetUserSetting()->inputAux[d0]);
      break;
    case 0x0F:
      ok = d0 <= 1;  // windows 0 and 1 only
      if (!ok) break;
      textWindow(d0, b, count);
      return;
    case 0x10:
      ok = d0 <= 1;
      if (ok) textLines(d0, b, count);
      break;
    case 0x11:
      ok = d0 <= 3;
      if (!ok) break;
      PgmLayer_Decode(b, &GetUserSetting()->pgmLayer[d0]);
      SendWriteRs232Command();
      PgmLayer_Place(d0);
      return;
    case 0x15:
      Chroma_Decode(b, &GetViewSetting()->pstOverlay);
      ChromaKey_SetOnOff(GetViewSetting()->pstOverlay.chromaOn);
      break;
    case 0x16:
      Dsk_Decode(b, count, &GetViewSetting()->pstOverlay);
      DSK_SetOnOff(GetViewSetting()->pstOverlay.dskOn);
      break;
    case 0x1C:
      ok = background(d0, b);
      break;
    case 0x24:
      ok = keyLeds(d0, b, count);
      break;
    case 0x42:
      ok = labelText(d0, b, count);
      break;
    case 0x44:
      ok = Sn_Write(b, count) >= 0;
      break;
    case 0x45:
      ok = btName(b, count);
      break;
    case 0x51:
      Vfa_Decode(b, GetUserSetting());
      break;
    case 0x80:
      ok = AudioEffect_DiffSetting(d0 / 16, d0 % 16, b, count) != 0;
      break;
    case 0xF4:
      ok = fpgaAddressOk(b);
      if (ok) fpgaWrite(b);
      break;
    case 0xF5:
      ok = fpgaAddressOk(b);
      if (!ok) break;
      fpgaRead(b);
      return;
    default:
      return;  // consumed, unanswered
  }
  if (ok)
    SendWriteRs232Command();
  else
    SendErrorReply();
}
