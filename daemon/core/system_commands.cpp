// Command group 0x68: the device as a whole (type, board versions, power,
// views, fan and temperature, the front-panel board's analog channels and
// the two count-up clocks of the multiview).
#include <cstdio>

#include "board_link.h"
#include "channels.h"
#include "cmd_groups.h"
#include "cmd_reply.h"
#include "fan.h"
#include "power.h"
#include "services.h"
#include "settings.h"
#include "views.h"

namespace {

// Sets the three data bytes of the shared reply record and sends it; its other fields stay as they
// were.
void answer(uint8_t d0, uint8_t d1, uint8_t d2) {
  Command_TypeDef* reply = ReplyRecord();
  reply->data0 = d0;
  reply->data1 = d1;
  reply->data2 = d2;
  SendReplyAndMirror();
}

// Whole degrees in the low 16 bits of a reading, tenths in the high ones.
uint8_t degrees(uint32_t t) { return uint8_t(t & 0xFFFF); }
// A reading of 0x0005002A gives 42 from degrees() and 5 from here, that is 42.5 degrees.
uint8_t tenths(uint32_t t) { return uint8_t(t >> 16); }

// data0 is the ADC channel and data1 the step, which may be 0 or 1.
void adcCalibrate(const Command_TypeDef& req) {
  if (req.data1 > 1) {
    SendErrorReply();
    return;
  }
  const uint32_t value = Board_AdcCalibrate(0, req.data0, req.data1);
  printf("---step %d  adc[%d] value = 0x%x\r\n", req.data1, req.data0, value);
  // Only step 1 can fail: the low 24 bits all set mean an error, whatever the top byte holds.
  if (req.data1 == 1 && (value & 0xFFFFFF) == 0xFFFFFF)
    SendErrorReply();
  else
    SendWriteRs232Command();
}

}  // namespace

// Dispatches on the sub-command. Three setters (16, 30, 150) fall through into their getters, so
// their reply carries the state read back, not the value asked for.
void CmdGroup_System(void) {
  const Command_TypeDef& req = *CurrentRequest();
  Command_TypeDef* reply = ReplyRecord();
  UserSetting* user = GetUserSetting();
  UserPref* pref = GetUserPref();
  switch (req.subCommand) {
    case 1:
      printf("read device type--%d\r\n", Channel_Current());
      answer(0x41, 0x06, 0x01);
      return;
    case 3:
      answer(req.data0, uint8_t(req.data0 == 0 ? GetMainBoardVersion() : GetAudioBoardVersion()), 0);
      return;
    case 6:
      // The reply goes out before the reset starts, so it does not depend on what the reset
      // changes.
      SendWriteRs232Command();
      FactoryReset();
      return;
    case 16:
      if (req.data0)
        Power_On();
      else
        Power_Off();
      [[fallthrough]];
    case 17:
      answer(Power_IsOn(), 0, 0);
      return;
    case 24:
      printf("set curview=%d\r\n", req.data0);
      View_LoadFromCommand(req.data0);
      SendWriteRs232Command();
      return;
    case 25:
      answer(user->currentView, 0, 0);
      printf("get curview=%d\r\n", user->currentView);
      return;
    case 26:
      // Any data0 other than 0 or 1 stores nothing, yet the command is still answered.
      if (req.data0 == 0) View_StoreCurrent();
      if (req.data0 == 1) View_Store(req.data1);
      SendWriteRs232Command();
      return;
    case 27:
      // Only data2 is set here; the reply's other bytes keep their contents. data0 picks the
      // question: 0 the current view, 1 the view in data1, 255 a mask of used views.
      if (req.data0 == 0) reply->data2 = View_IsEmptyCached(user->currentView);
      if (req.data0 == 1) reply->data2 = View_IsEmptyCached(req.data1);
      if (req.data0 == 255) reply->data2 = View_GetUsedMask(req.data1);
      SendReplyAndMirror();
      return;
    case 30:
      user->flag956 = req.data0;
      [[fallthrough]];
    case 31:
      answer(user->flag956, 0, 0);
      return;
    case 33: {
      const uint32_t t = Fan_ReadTemperature();
      printf("cur[%d]_temperature=%d.%d\r\n", req.subCommand, int(t & 0xFFFF), int(t >> 16));
      answer(req.data0, degrees(t), tenths(t));
      return;
    }
    case 35:
      answer(user->flag955, 0, 0);
      return;
    case 36:
      View_Recall(req.data0);
      SendWriteRs232Command();
      return;
    case 42:
      // A non-zero data0 turns on automatic control and ignores data1. Zero stores the step in
      // data1 and applies it at once.
      if (req.data0) {
        pref->fanAuto = req.data0;
      } else {
        pref->fanAuto = 0;
        pref->fanStep = req.data1;
        Fan_SetLevel(0, Fan_StepToPercent(req.data1));
      }
      // Ends the fixed-level mode that sub-command 44 sets.
      user->fanMode = 0;
      UserPref_Save();
      SendWriteRs232Command();
      return;
    case 43:
      // A non-zero data2 asks for the temperature and is echoed. Otherwise the second byte is a
      // step: worked out from the present level in automatic mode, the stored one in manual mode.
      if (req.data2) {
        const uint32_t t = Fan_ReadTemperature();
        answer(degrees(t), tenths(t), req.data2);
      } else {
        answer(pref->fanAuto, pref->fanAuto ? Fan_PercentToStep(Fan_GetLevel(0)) : pref->fanStep, 0);
      }
      return;
    case 44:
      // Fixed-level mode excludes automatic control. With data0 zero the level is only stored and
      // the fan is not touched here.
      pref->fanAuto = 0;
      user->fanMode = req.data0;
      user->fanLevel = req.data1;
      if (user->fanMode) Fan_SetLevel(0, req.data1);
      UserPref_Save();
      SendWriteRs232Command();
      return;
    case 45:
      answer(user->fanMode, user->fanLevel, 0);
      return;
    case 85:
    case 87: {
      const uint16_t value = Board_ReadAdc(0, req.data0);
      // The 16-bit value goes out low byte first: 0x0123 becomes 0x23, 0x01.
      answer(req.data0, uint8_t(value), uint8_t(value >> 8));
      return;
    }
    case 86:
      adcCalibrate(req);
      return;
    case 150:
      if (req.data1)
        Clock_SetState1(req.data0);
      else
        Clock_SetState0(req.data0);
      [[fallthrough]];
    case 151:
      // Only the low four bits of the clock state are reported, with data1 echoed to tell which
      // clock it belongs to.
      answer((req.data1 ? GetTimerState1() : GetTimerState0()) & 0x0F, req.data1, 0);
      return;
    default:
      SendErrorReply();
      return;
  }
}
