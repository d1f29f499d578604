// Command group 0x81: the audio mixer, the audio effect board and the
// Bluetooth module. d0 names a channel, bus, port or microphone; an index
// past the table of the operation it goes to is refused. After every request
// the live view's audio block is copied into the user record.
#include "audio_board.h"
#include "audio_mixer.h"
#include "bluetooth.h"
#include "cmd_groups.h"
#include "cmd_reply.h"
#include "settings.h"

namespace {

// Index ranges of the operations' tables.
struct Range {
  // Both ends are included, so {0, 3} admits four indexes.
  uint8_t first, last;
};
constexpr Range kChannelsAndBuses = {0, 11};  // channels 0-8, bus levels 9-11
constexpr Range kHdmiChannels = {0, 3};
constexpr Range kBuses = {0, 2};
constexpr Range kPorts = {0, 1};
constexpr Range kSpares = {0, 2};
constexpr Range kGainChannels = {0, 8};
// Narrower than kGainChannels because Audio_SetGainPreset ignores channels below 6; refusing them
// here avoids an answer that looks like a stored preset.
constexpr Range kMicChannels = {6, 8};
constexpr Range kLevelPages = {1, 11};
constexpr Range kMics = {0, 1};
// For sub-commands whose d0 is a plain value or unused, and for unknown ones, which must pass the
// range check to reach the default case.
constexpr Range kAny = {0, 255};

// The table index each sub-command takes from d0.
Range rangeOf(uint8_t sub) {
  // A new sub-command that uses d0 as an index needs its case here too. Without one it gets kAny,
  // and only the bounds checks of the called function remain.
  switch (sub) {
    case 4:
    case 5:
    case 14:
    case 15:
      return kChannelsAndBuses;
    case 8:
    case 9:
      return kHdmiChannels;
    case 12:
    case 13:
    case 42:
    case 43:
      return kBuses;
    case 18:
    case 19:
    case 44:
    case 45:
    case 46:
    case 47:
      return kPorts;
    case 20:
    case 21:
    case 22:
    case 23:
      return kSpares;
    case 48:
    case 49:
      return kGainChannels;
    case 50:
    case 51:
      return kMicChannels;
    case 80:
      return kLevelPages;
    case 81:
    case 82:
    case 84:
    case 85:
    case 86:
    case 87:
    case 90:
    case 91:
    case 92:
    case 93:
    case 94:
    case 95:
      return kMics;
    default:
      return kAny;
  }
}

void answer(uint8_t d1, uint8_t d2) {
  Command_TypeDef* reply = ReplyRecord();
  reply->data1 = d1;
  reply->data2 = d2;
  SendReplyAndMirror();
}

// Sends the request's own data2 back unchanged, for operations whose result is a single byte.
void answerD1(uint8_t d1) { answer(d1, CurrentRequest()->data2); }
// Low byte first, and bits above 15 are dropped: a delay of 340 (0x0154) goes out as 0x54, 0x01.
void answer16(uint32_t value) { answer(uint8_t(value), uint8_t(value >> 8)); }

void audioCommand(const Command_TypeDef& req) {
  const uint8_t c = req.data0;
  // The same byte order as answer16: data1 0x2C and data2 0x01 make 300. Operations that take one
  // byte use req.data1 instead.
  const uint16_t value = uint16_t(req.data1 | req.data2 << 8);
  const Range range = rangeOf(req.subCommand);
  // Checked before any setter runs, so a refused index changes no setting and gets just the error
  // reply.
  if (c < range.first || c > range.last) {
    SendErrorReply();
    return;
  }
  // Most set cases fall through into their get case, so the reply carries the value read back
  // after clamping. Sub 14 with 250, for example, answers 100.
  switch (req.subCommand) {
    case 4:
      Audio_SetOn(c, req.data1);
      [[fallthrough]];
    case 5:
      answerD1(Audio_GetOn(c));
      return;
    case 8:
      Audio_SetHdmiEmbed(c, req.data1);
      // Audio_SetHdmiEmbed only asks the poll task for an update; this call brings the new masks
      // to the registers before the reply.
      Audio_ApplyAll();
      [[fallthrough]];
    case 9:
      answerD1(Audio_GetHdmiEmbed(c));
      return;
    case 10:
      Audio_SetMonitorSelect(c);
      [[fallthrough]];
    case 11:
      // The selection travels in data0 both ways, which is why subs 10 and 11 have no index range
      // and do not use answer().
      ReplyRecord()->data0 = Audio_GetMonitorSelect();
      SendReplyAndMirror();
      return;
    case 12:
      Audio_SetBusMix(c, value);
      [[fallthrough]];
    case 13:
      answer16(Audio_GetBusMix(c));
      return;
    case 14:
      Audio_SetVolume(c, value);
      [[fallthrough]];
    case 15:
      answer16(Audio_GetVolume(c));
      return;
    case 16:
      // The remainder is stored, so 64 becomes 0 and switches the displays off, while 65 becomes
      // 1. Audio_SetChannelsFlag only tells zero from nonzero; the full remainder is what sub 17
      // reads back.
      GetUserSetting()->byte1834 = req.data1 % 64;
      Audio_SetChannelsFlag(GetUserSetting()->byte1834);
      [[fallthrough]];
    case 17:
      answerD1(GetUserSetting()->byte1834);
      return;
    case 18:
      Audio_SetAudioDelay(c, value);
      [[fallthrough]];
    case 19:
      answer16(uint32_t(Audio_GetAudioDelay(c)));
      return;
    case 20:
      Audio_SetByte(c, req.data1);
      [[fallthrough]];
    case 21:
      answer(Audio_GetByte(c), 0);
      return;
    case 22:
      Audio_SetSpareVolume(c, req.data1);
      [[fallthrough]];
    case 23:
      answer16(Audio_GetSpareVolume(c));
      return;
    case 24:
      Audio_ApplyAll();
      [[fallthrough]];
    case 25:
      answer(req.data1, 0);
      return;
    case 42:
      Audio_SetBusHdmi(c, req.data1);
      [[fallthrough]];
    case 43:
      answerD1(Audio_GetBusHdmi(c));
      return;
    case 44:
      Audio_SetEchoDelay(c, value);
      [[fallthrough]];
    case 45:
      answer16(uint32_t(Audio_GetEchoDelay(c)));
      return;
    case 46:
      Audio_SetPortSource(c, req.data1);
      [[fallthrough]];
    case 47:
      answerD1(Audio_GetPortSource(c));
      return;
    case 48:
      Audio_SetGainIndex(c, req.data1);
      [[fallthrough]];
    case 49:
      answerD1(Audio_GetGainIndex(c));
      return;
    case 50:
      // The reply shows the stored preset, not what the board received: 40 is answered as 40
      // although Audio_SetGainPreset passes on at most 31.
      Audio_SetGainPreset(c, value);
      [[fallthrough]];
    case 51:
      answer16(Audio_GetGainPreset(c));
      return;
    case 52:
      Audio_SetKnob4Select(req.data1);
      [[fallthrough]];
    case 53:
      answerD1(Audio_GetKnob4Select());
      return;
    case 64:
      SendWriteRs232Command();
      Bt_SetPower(req.data1);
      return;
    case 65:
      answer(Bt_GetPower(), 0);
      return;
    case 66:
      Bt_Pair(req.data1);
      [[fallthrough]];
    case 67:
      answer(req.data1, 0);
      return;
    case 68:
      SendWriteRs232Command();
      Bt_Reboot();
      return;
    case 69:
      SendWriteRs232Command();
      Bt_FactoryReset();
      return;
    case 70:
      answer(Bt_GetA2dpState(), 0);
      return;
    case 71:
      Bt_SendDisconnect();
      SendWriteRs232Command();
      return;
    case 80: {
      // The two levels sit in bits 0-7 and 16-23, so answer16 would pick the wrong second byte. A
      // reading of 0x00400030 is answered as 0x30, 0x40.
      const uint32_t level = Audio_GetLevel(c);
      answer(uint8_t(level), uint8_t(level >> 16));
      return;
    }
    case 81:
      AudioBoard_SetMicFlag1(c, req.data1);
      [[fallthrough]];
    case 82:
      answer(AudioBoard_GetMicFlag1(c), 0);
      return;
    case 83:
      answerD1(AudioBoard_ReadMainSwitch());
      return;
    case 84:
      AudioBoard_SetMicFlag4(c, req.data1);
      [[fallthrough]];
    case 85:
      answer(AudioBoard_GetMicFlag4(c), 0);
      return;
    case 86:
      AudioBoard_SetMicGain(c, value);
      [[fallthrough]];
    case 87:
      answer16(AudioBoard_GetMicGain(c));
      return;
    case 88:
      AudioBoard_SetFlag8(req.data1);
      [[fallthrough]];
    case 89:
      answer(AudioBoard_GetFlag8(), 0);
      return;
    case 90:
      AudioBoard_SetLevels(c, req.data1);
      [[fallthrough]];
    case 91: {
      // A is in the low half and B in the high half, so the reply carries the low byte of each:
      // 0x00140005 gives 5 and 20.
      const uint32_t levels = AudioBoard_GetLevels(c);
      answer(uint8_t(levels), uint8_t(levels >> 16));
      return;
    }
    case 92:
      AudioBoard_SetLevelA(c, req.data1);
      [[fallthrough]];
    case 93:
      answer(uint8_t(AudioBoard_GetLevelA(c)), 0);
      return;
    case 94:
      AudioBoard_SetLevelB(c, req.data1);
      [[fallthrough]];
    case 95:
      answer(uint8_t(AudioBoard_GetLevelB(c)), 0);
      return;
    default:
      SendErrorReply();
      return;
  }
}

}  // namespace

void CmdGroup_Audio(void) {
  audioCommand(*CurrentRequest());
  // Audio_SetOn, Audio_SetPortSource and Audio_SetEchoDelay arm no delayed copy of their own;
  // without this call their changes would stay in the view until some later copy. It also runs
  // after reads and refused requests.
  AudioSetting_CopyViewToUser();
}
