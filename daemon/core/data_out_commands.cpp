// Command group 0xF1: records out of the device. The reply frame carries the
// block length L (sum included) in d1 (low byte) and d2; the L block bytes
// follow on the requester's channel only. L = 0: no block. Nothing is stored.
#include <cstdio>
#include <cstring>

#include "audio_board.h"
#include "audio_mixer.h"
#include "bluetooth.h"
#include "channels.h"
#include "cmd_groups.h"
#include "cmd_reply.h"
#include "data_blocks.h"
#include "fpga_link.h"
#include "key_leds.h"
#include "layers.h"
#include "picture_layers.h"
#include "pip_keys.h"
#include "serial_number.h"
#include "services.h"
#include "settings.h"
#include "text_windows.h"

namespace {

// Inputs 0 to 4. The same number bounds the layer source in presetLayer, because that source is
// used as an index into inputCfg.
constexpr int kInputs = 5;
constexpr int kMaxBlock = 256;
constexpr uint8_t kAllKeys = 255;
constexpr uint8_t kDskSelector = 16;

// The block under construction: data bytes, then room for the sum.
uint8_t g_out[kMaxBlock];

// Sends the reply frame with L = n + 1 and the block of n data bytes; n = 0
// sends the frame with L = 0 and no block.
void sendBlock(int n, bool mirror = true) {
  // The extra byte is the sum, so n may be at most 255, or the sum would fall outside g_out. With
  // n = 20, L is 21, sent as d1 = 21 and d2 = 0; with n = 255, L is 256, sent as d1 = 0 and d2 =
  // 1.
  const int length = n > 0 ? n + 1 : 0;
  // ProcessCommand has already copied the request into this record, so only the two length bytes
  // are replaced and data 0 still echoes the request.
  Command_TypeDef* reply = ReplyRecord();
  reply->data1 = uint8_t(length);
  reply->data2 = uint8_t(length >> 8);
  if (mirror)
    SendReplyAndMirror();
  else
    SendReply();
  // The frame goes out before the block, so the requester knows L before the first block byte
  // arrives.
  if (length == 0) return;
  SetBufferCheckSum(g_out, length);
  SendToChannel(g_out, length);
}

// Expects d0 to be 0 or 1, which the caller checks. A source of 5 or more has no input record, so
// -1 is returned before b is touched and the requester gets an error reply.
int presetLayer(uint8_t d0, uint8_t* b) {
  const LayerRecord& layer = GetViewSetting()->pstLayer[d0];
  if (layer.source >= kInputs) return -1;
  const InputCfg& input = GetUserSetting()->inputCfg[layer.source];
  // The layer must be encoded first: the four crop words of the input feeding it then replace
  // bytes 0 to 7. In the other order the encoder could overwrite them.
  Layer_Encode(layer, b);
  const uint16_t crop[4] = {input.cropX, input.cropY, input.cropWidth, input.cropHeight};
  for (int i = 0; i < 4; ++i) PutLE16(b + 2 * i, crop[i]);
  return kLayerOutBytes;
}

// Builds a picture layer's record in the same size as an input layer's. Size and position go to
// bytes 4 to 15 with the size repeated, the index to 18 and the on state to 19; bytes 0 to 3, 16
// and 17 stay zero.
int pictureLayer(int type, uint8_t* b) {
  // The window arrives as four 16-bit fields packed from the low end: x, y, width, height.
  // 0x0438078000100020 gives x = 32, y = 16, w = 1920 and h = 1080.
  const uint64_t window = Media_GetWindow(0, type);
  const uint16_t x = uint16_t(window), y = uint16_t(window >> 16), w = uint16_t(window >> 32),
                 h = uint16_t(window >> 48);
  std::memset(b, 0, kLayerOutBytes);
  const uint16_t fields[6] = {w, h, x, y, w, h};
  for (int i = 0; i < 6; ++i) PutLE16(b + 4 + 2 * i, fields[i]);
  b[18] = uint8_t(Media_GetIndex(0, type));
  b[19] = Media_GetOnOff(0, type);
  return kLayerOutBytes;
}

// Types come first, one byte per input, and the formats follow as a second run. Five inputs with
// formats give 10 bytes; four without give 4.
int inputTypes(uint8_t* b, int inputs, bool formats) {
  for (int i = 0; i < inputs; ++i) {
    b[i] = Input_GetSourceType(i);
    if (formats) b[inputs + i] = GetWindowInputFormat(i);
  }
  return formats ? 2 * inputs : inputs;
}

// The values are grouped by kind, not by input: types at 0, formats at 4, widths at 8, heights at
// 16, rates at 24. Only inputs 0 to 3 are reported, as a fifth would make the runs overlap.
int inputMeasures(uint8_t* b) {
  for (int i = 0; i < 4; ++i) {
    b[i] = Input_GetSourceType(i);
    b[4 + i] = GetWindowInputFormat(i);
    PutLE16(b + 8 + 2 * i, Input_GetWidth(i));
    PutLE16(b + 16 + 2 * i, Input_GetHeight(i));
    b[24 + i] = Input_GetRate(i);
  }
  return 28;
}

// Brightness, then four bytes per key: state and three colour bytes. One key gives 5 bytes. The
// caller has checked d0; for all keys the block fits g_out only while kKeyLedCount is 63 or less.
int keyLeds(uint8_t d0, uint8_t* b) {
  b[0] = KeyLed_GetBrightness();
  const int first = d0 == kAllKeys ? 0 : d0;
  const int last = d0 == kAllKeys ? kKeyLedCount - 1 : d0;
  uint8_t* p = b + 1;
  for (int key = first; key <= last; ++key, p += 4) {
    p[0] = KeyLed_GetState(uint8_t(key));
    KeyLed_GetColour(uint8_t(key), &p[1], &p[2], &p[3]);
  }
  return int(p - b);
}

int layerSummary(uint8_t* b) {
  const ViewSetting& view = *GetViewSetting();
  const UserSetting& user = *GetUserSetting();
  b[0] = view.pstLayer[0].source;
  b[1] = view.pstLayer[1].source;
  b[2] = user.pgmLayer[0].source;
  b[3] = user.pgmLayer[1].source;
  // Six bytes per layer, at 4 to 9 and 10 to 15. The unused three are cleared because g_out still
  // holds bytes of an earlier block.
  for (int n = 0; n < 2; ++n) {
    uint8_t* p = b + 4 + 6 * n;
    p[0] = view.pstLayer[n].on;
    p[1] = uint8_t(Pip_IsLayer(n));
    p[2] = user.pgmLayer[n].on;
    p[3] = p[4] = p[5] = 0;
  }
  b[16] = Audio_GetMonitorSelect();
  b[17] = view.audio.output[0].on;
  b[18] = view.audio.output[1].on;
  b[19] = Pip_GetMode();
  b[20] = uint8_t(Pip_GetLayer());
  return 21;
}

int labelText(uint8_t n, uint8_t* b) {
  const MvLabel& label = GetUserSetting()->mvLabel[n];
  // Reading stops at 19 characters even if the text has no terminator, and the log line uses the
  // same bound. The terminator is not sent; an empty label gives n = 0, so the reply has L = 0 and
  // no block.
  const int length = int(strnlen(label.text, 19));
  std::memcpy(b, label.text, size_t(length));
  printf("[%d]_str=%.*s,len =%d\r\n", n, length, label.text, length);
  return length;
}

int serialNumber(uint8_t* b) {
  // One byte more than is asked for, zeroed, so that the text ends for the log line. The block is
  // 20 bytes whatever length is printed.
  char sn[21] = {};
  Sn_Read(sn, 20);
  std::memcpy(b, sn, 20);
  printf("sn[%s],len=%d\r\n", sn, int(strlen(sn)));
  return 20;
}

int btName(uint8_t* b) {
  char name[32] = {};
  Bt_GetName(name);
  const int length = int(strnlen(name, 31));
  std::memcpy(b, name, size_t(length));
  printf("f1 get bt name=%s,len =%d\r\n", name, length);
  return length;
}

// Channels 0-4, 9, 10, 5-8: volumes (d0 15) or the levels of pages 1-11.
int audioLevels(bool volumes, uint8_t* b) {
  // Applies to volumes only, where slots 5 and 6 carry channels 9 and 10. Levels are read straight
  // through, slot i from page i + 1.
  static const uint8_t kVolumeOrder[11] = {0, 1, 2, 3, 4, 9, 10, 5, 6, 7, 8};
  for (int i = 0; i < 11; ++i) {
    const uint32_t v = volumes ? Audio_GetVolume(kVolumeOrder[i]) : Audio_GetLevel(i + 1);
    // Keeps bits 0 to 7 and 16 to 23 of the value: 0x00340012 is sent as 0x12, 0x34.
    b[2 * i] = uint8_t(v);
    b[2 * i + 1] = uint8_t(v >> 16);
  }
  return 22;
}

// Two clocks of five bytes each: the low four bits of the state, value 0 as a big-endian word,
// then values 1 and 2 as single bytes.
int clocks(uint8_t* b) {
  b[0] = GetTimerState0() & 0x0F;
  PutBE16(b + 1, uint16_t(Clock_GetValue0(0)));
  b[3] = uint8_t(Clock_GetValue0(1));
  b[4] = uint8_t(Clock_GetValue0(2));
  b[5] = GetTimerState1() & 0x0F;
  PutBE16(b + 6, uint16_t(Clock_GetValue1(0)));
  b[8] = uint8_t(Clock_GetValue1(1));
  b[9] = uint8_t(Clock_GetValue1(2));
  return 10;
}

int fpgaRead(const Command_TypeDef& req, uint8_t* b) {
  // Data 1 is the high byte: 0x12 and 0x34 read register 0x1234. The value goes out high byte
  // first, unlike the little-endian words of the layer records.
  const uint16_t address = uint16_t(req.data1 << 8 | req.data2);
  const uint32_t value = FPGA_ReadReg(address);
  printf("rd_back_fpga_add =0x%x_%d,value=0x%x_%d\r\n", address, address, value, value);
  PutBE32(b, value);
  return 4;
}

}  // namespace

void CmdGroup_DataOut(void) {
  const Command_TypeDef& req = *CurrentRequest();
  const uint8_t d0 = req.data0;
  uint8_t* const b = g_out;
  // Zero is also the answer for a data 0 that cases 1 and 17 do not cover: a frame with L = 0.
  // Cases that return have already sent their own reply and must not reach the end of the
  // function.
  int n = 0;  // data bytes; -1 refused
  switch (req.subCommand) {
    case 1:
      if (d0 <= 1)
        n = presetLayer(d0, b);
      else if (d0 >= 10 && d0 <= 13)
        n = pictureLayer(d0 - 10, b);
      break;
    case 3:
      n = inputTypes(b, kInputs, true);
      break;
    case 4:
      n = inputTypes(b, 4, false);
      break;
    case 9:
      // Must come before the encode, since d0 indexes inputCfg directly.
      if (d0 >= kInputs) {
        SendWriteRs232Command();  // no such input: no block
        return;
      }
      InputCfg_Encode(GetUserSetting()->inputCfg[d0], b);
      n = kInputCfgBytes;
      break;
    case 10:
      n = inputMeasures(b);
      break;
    case 11:
      if (d0 < kInputs) {
        InputAux_Encode(GetUserSetting()->inputAux[d0], b);
        n = kInputAuxBytes;
      } else if (d0 == kDskSelector) {
        Dsk_EncodeReport(GetViewSetting()->pstOverlay, b);
        n = kDskReportBytes;
      } else {
        SendWriteRs232Command();
        return;
      }
      break;
    case 15:
      if (d0 > 1) {
        n = -1;  // windows 0 and 1 only
        break;
      }
      TextWindow_Encode(*OSD_GetWindow(d0), b);
      n = kTextWindowFullBytes;
      break;
    case 17:
      if (d0 <= 3) {
        Layer_Encode(GetUserSetting()->pgmLayer[d0], b);
        n = kLayerOutBytes;
      }
      break;
    case 21:
      Chroma_Encode(GetViewSetting()->pstOverlay, b);
      n = kChromaBytes;
      break;
    case 22:
      Dsk_Encode(GetViewSetting()->pstOverlay, b);
      n = kDskBytes;
      break;
    case 36:
      n = d0 == kAllKeys || d0 < kKeyLedCount ? keyLeds(d0, b) : -1;
      break;
    case 64:
      n = layerSummary(b);
      break;
    case 65:
      std::memset(b, 0, 4);
      n = 4;
      break;
    case 66:
      if (d0 > 3) {
        SendWriteRs232Command();
        return;
      }
      n = labelText(d0, b);
      break;
    case 68:
      n = serialNumber(b);
      break;
    case 69:
      n = btName(b);
      break;
    case 80:
      // Sent with SendReply instead of SendReplyAndMirror, the one block here that is not
      // mirrored.
      sendBlock(audioLevels(d0 == 15, b), false);
      return;
    case 81:
      Vfa_Encode(*GetUserSetting(), b);
      n = kVfaBytes;
      break;
    case 128:
      // The high four bits of d0 are the first argument and the low four the second: 0x23 asks for
      // 2 and 3. From 0x50 up nothing is read. An empty result is turned into an error reply here,
      // not into L = 0.
      n = d0 / 16 <= 4 ? AudioEffect_GetSetting(d0 / 16, d0 % 16, b) : 0;
      if (n <= 0) n = -1;
      break;
    case 0xB2:
      n = clocks(b);
      break;
    case 0xF4:
      if (d0 != 0) {
        n = -1;  // FPGA addresses are 16 bits
        break;
      }
      n = fpgaRead(req, b);
      break;
    default:
      SendWriteRs232Command();
      return;  // no block
  }
  if (n < 0)
    SendErrorReply();
  else
    sendBlock(n);
}
