// Command groups of the video functions: input timings (0x73), the output
// format, custom timing and multiview (0x74), output routing (0x76), work
// mode, takes and the T-bar (0x78), multiview labels and frame boxes (0x79),
// test patterns (0x7D) and the HDMI or DVI mode of the outputs (0x86). A set
// sub-command answers with the value read back after it took effect.
#include <cstdio>

#include "cmd_groups.h"
#include "cmd_reply.h"
#include "fpga_link.h"
#include "layers.h"
#include "multiview.h"
#include "mv_labels.h"
#include "out_format.h"
#include "outputs.h"
#include "pip_keys.h"
#include "settings.h"
#include "take.h"
#include "video_format.h"

namespace {

constexpr uint8_t kCustomFormat = 124;
constexpr uint16_t kRegTransitionEffect = 18;

// Low byte in data1: 1000 arrives as data1 232 and data2 3, since 232 + 3 * 256 = 1000.
uint16_t value16(const Command_TypeDef& req) { return uint16_t(req.data1 | req.data2 << 8); }

// d1/d2 := a 16-bit value, low byte first.
void answer16(uint16_t value) {
  // data0 is not written here, so customTiming can put its 255 there first.
  Command_TypeDef* reply = ReplyRecord();
  reply->data1 = uint8_t(value);
  reply->data2 = uint8_t(value >> 8);
  SendReplyAndMirror();
}

// d0/d1 := a 16-bit value, low byte first; d2 := 0.
void answerD0D1(uint16_t value) {
  Command_TypeDef* reply = ReplyRecord();
  reply->data0 = uint8_t(value);
  reply->data1 = uint8_t(value >> 8);
  reply->data2 = 0;
  SendReplyAndMirror();
}

void answerD1(uint8_t value) {
  Command_TypeDef* reply = ReplyRecord();
  reply->data1 = value;
  reply->data2 = 0;
  SendReplyAndMirror();
}

void answerD0(uint8_t value) {
  Command_TypeDef* reply = ReplyRecord();
  reply->data0 = value;
  reply->data1 = 0;
  reply->data2 = 0;
  SendReplyAndMirror();
}

// The 16-bit fields of an input timing by sub-command pair (2/3 ... 12/13).
uint16_t* timingField(TimingRecord& t, uint8_t sub) {
  uint16_t* const fields[6] = {&t.hTotal, &t.vTotal, &t.hActive, &t.vActiveField, &t.hStart, &t.vStart};
  // Sub-commands 2, 4 ... 12 map to 0-5: 8 gives (8 - 2) / 2 = 3, vActiveField. Anything outside
  // 2-13 would index past the table.
  return fields[(sub - 2) / 2];
}

// The custom timing under construction: width, height, rate.
uint16_t g_custom[3];

// Zero marks a missing part: if one of the three is 0, all three are replaced by the stored custom
// timing, including parts already set.
void reloadCustomIfIncomplete() {
  if (g_custom[0] && g_custom[1] && g_custom[2]) return;
  g_custom[0] = uint16_t(VidFmt_GetCustomWidth());
  g_custom[1] = uint16_t(VidFmt_GetCustomHeight());
  g_custom[2] = uint16_t(VidFmt_GetCustomRate());
}

// Sub-command 22 sets one part (data0 0-2) or, with data0 3, applies the three; 23 only reads.
// Both answer with the part data0 names, or 0 when it names none.
void customTiming(const Command_TypeDef& req) {
  Command_TypeDef* reply = ReplyRecord();
  // Loaded before a value is set, so that the first value set is kept.
  reloadCustomIfIncomplete();
  if (req.subCommand == 22) {
    if (req.data0 < 3) {
      g_custom[req.data0] = value16(req);
    } else if (req.data0 == 3) {
      // Format 124 is stored and output only after the timing has been computed; on failure the
      // stored format index stays as it was.
      if (VidFmt_ComputeCvtCustom(g_custom[0], g_custom[1], g_custom[2])) {
        GetUserSetting()->outputTiming[0].formatIndex = kCustomFormat;
        OutFmt_SetFormat(0, kCustomFormat, 1);
      } else {
        g_custom[0] = g_custom[1] = g_custom[2] = 0;  // reloaded below
        reply->data0 = 255;
      }
    }
  }
  // Runs again so that a part just set to 0 is answered with the reloaded value instead.
  reloadCustomIfIncomplete();
  const uint16_t value = req.data0 < 3 ? g_custom[req.data0] : 0;
  answer16(value);
}

// Transition effects by index: 0-4 give codes 4, 5, 1, 2, 3; 5-17 give i + 1.
uint8_t effectCode(uint8_t index) {
  static const uint8_t kFirst[5] = {4, 5, 1, 2, 3};
  if (index < 5) return kFirst[index];
  // An index past 17 gets code 4, the same as index 0.
  return index <= 17 ? uint8_t(index + 1) : 4;
}

// Searches effectCode for its inverse: code 1 is found at i = 2, code 18 at i = 17. Codes that no
// index produces read as 0.
uint8_t effectIndex(uint8_t code) {
  if (code == 0) return 0;
  for (uint8_t i = 0; i <= 17; ++i)
    if (effectCode(i) == code) return i;
  return 0;
}

// What output 0-3 shows; an output past the four names nothing and reads 0.
void setOutputSelection(uint8_t output, uint8_t selection) {
  void (*const setters[4])(int) = {Output0_SetLayer, Output1_SetLayer, Output2_SetLayer, Output3_SetLayer};
  if (output < 4) setters[output](selection);
}

uint8_t outputSelection(uint8_t output) {
  if (output == 0) return Output0_GetLayer();
  if (output == 1) return Output1_GetLayer();
  // Outputs 2 and 3 have separate setters but one common getter, so both read back the same
  // selection.
  return output < 4 ? Output23_GetLayer() : 0;
}

}  // namespace

// Even sub-commands from 2 to 24 write, then repeat or fall through to the read of the odd number
// above them, so both answer in the same form.
void CmdGroup_Inputs(void) {
  const Command_TypeDef& req = *CurrentRequest();
  Command_TypeDef* reply = ReplyRecord();
  // Wraps the input to 0-15, so 17 addresses input 1 rather than indexing past 15. Sub-commands 24
  // and 25 pass data0 on unwrapped.
  const uint8_t n = req.data0 % 16;
  TimingRecord& t = GetUserSetting()->inputTiming[n];
  const uint8_t sub = req.subCommand;
  switch (sub) {
    case 1:
      answerD1(GetWindowInputFormat(n));
      return;
    case 2:
    case 4:
    case 6:
    case 8:
    case 10:
    case 12:
      *timingField(t, sub) = value16(req);
      answer16(*timingField(t, sub));
      return;
    case 3:
    case 5:
    case 7:
    case 9:
    case 11:
    case 13:
      answer16(*timingField(t, uint8_t(sub - 1)));
      return;
    case 14:
      // Bit 0 comes from data1, bit 1 from data2: 1 and 1 store 3. The bytes are expected to be 0
      // or 1; 2 and 0 would read back as 0 and 1.
      t.syncPolarity = uint8_t(req.data1 + 2 * req.data2);
      [[fallthrough]];
    case 15:
      reply->data1 = t.syncPolarity & 1;
      reply->data2 = (t.syncPolarity >> 1) & 1;
      SendReplyAndMirror();
      return;
    case 16:
      t.hSyncWidth = req.data1;
      t.vSyncWidth = req.data2;
      [[fallthrough]];
    case 17:
      reply->data1 = uint8_t(t.hSyncWidth);
      reply->data2 = uint8_t(t.vSyncWidth);
      SendReplyAndMirror();
      return;
    case 18:
      t.byte18 = req.data1;
      [[fallthrough]];
    case 19:
      answerD1(t.byte18);
      return;
    case 20:
      t.byte19 = req.data1;
      [[fallthrough]];
    case 21:
      answerD1(t.byte19);
      return;
    case 22:
      Layer_SetRetakeOption(req.data1);
      [[fallthrough]];
    case 23:
      answerD1(Layer_GetRetakeOption());
      return;
    case 24:
      Input_SetSource(req.data0, req.data1);
      [[fallthrough]];
    case 25:
      answerD1(Input_GetSource(req.data0));
      return;
    case 64:
      reply->data2 = 0;
      SendReplyAndMirror();
      return;
    default:
      SendErrorReply();
      return;
  }
}

void CmdGroup_OutputFormat(void) {
  const Command_TypeDef& req = *CurrentRequest();
  Command_TypeDef* reply = ReplyRecord();
  switch (req.subCommand) {
    case 0:
      // Asking for the format already stored skips OutFmt_Set and goes straight to the answer.
      if (req.data1 != GetUserSetting()->outputTiming[0].formatIndex) OutFmt_Set(req.data1);
      [[fallthrough]];
    case 1:
      answerD1(OutFmt_GetFormat(0));
      return;
    case 22:
    case 23:
      customTiming(req);
      return;
    case 101:
      // The mode is stored before the relayout, and only the low bit of data1 counts: 3 selects
      // mode 1.
      GetUserSetting()->multiviewMode = req.data1 % 2;
      Multiview_Relayout();
      SendWriteRs232Command();
      return;
    case 102:
      answerD1(Multiview_GetMode());
      return;
    case 103:
      Multiview_SetShowModel(req.data0 != 0, req.data1);
      SendWriteRs232Command();
      return;
    case 104:
      reply->data0 = Multiview_GetFullScreen();
      reply->data1 = Multiview_GetFullScreenSource();
      reply->data2 = 0;
      SendReplyAndMirror();
      return;
    default:
      SendErrorReply();
      return;
  }
}

void CmdGroup_Routing(void) {
  const Command_TypeDef& req = *CurrentRequest();
  // The same field that sub-commands 10 and 11 of CmdGroup_Takes set and read; there the value
  // travels in data0 and data1, here in data1 and data2.
  uint32_t& time = GetUserSetting()->outputTiming[0].transitionTimeMs;
  switch (req.subCommand) {
    case 0:
    case 1:
      ReplyRecord()->data2 = 0;
      SendReplyAndMirror();
      return;
    case 2:
      time = value16(req);
      [[fallthrough]];
    case 3:
      answer16(uint16_t(time));
      return;
    case 14:
    case 15:
      SendWriteRs232Command();
      return;
    case 32:
      SendWriteRs232Command();
      return;
    case 33:
      answerD1(uint8_t(time));
      return;
    case 34:
      // An output past 3 is ignored here and then answered with 0, not with an error reply.
      setOutputSelection(req.data0, req.data1);
      [[fallthrough]];
    case 35:
      answerD1(outputSelection(req.data0));
      return;
    case 36:
      OutputCtrl_SetFlag24(req.data1);
      [[fallthrough]];
    case 37:
      answerD1(uint8_t(OutputCtrl_GetFlag24()));
      return;
    case 38:
      FourLayer_SetOnOff(req.data1);
      [[fallthrough]];
    case 39:
      answerD1(FourLayer_GetOnOff());
      return;
    default:
      SendErrorReply();
      return;
  }
}

void CmdGroup_Takes(void) {
  const Command_TypeDef& req = *CurrentRequest();
  Command_TypeDef* reply = ReplyRecord();
  UserSetting* user = GetUserSetting();
  switch (req.subCommand) {
    case 0: {
      // Stays 0 when no take runs: a data1 of 255, or the T-bar exit, therefore answers 255 in
      // data2 just as a take that returns 0 does.
      int ok = 0;
      switch (req.data1) {
        case 0:
          ok = Take_Execute(req.data0);
          break;
        case 1:
          ok = Take_ExecuteFast(3);
          break;
        case 2:
          ok = SetManualTakeStart();
          break;
        case 255:
          break;
        default:
          TBar_Exit();
          break;
      }
      reply->data2 = ok ? 0 : 255;
      SendReplyAndMirror();
      return;
    }
    case 2:
      // Stored directly, where 18 goes through WorkMode_Set. View_Recall reads this field and adds
      // the direct take only when it is 0.
      user->workMode = req.data0;
      [[fallthrough]];
    case 3:
      answerD0(user->workMode);
      return;
    case 4:
      user->flag950 = req.data0;
      [[fallthrough]];
    case 5:
      answerD0(user->flag950);
      return;
    case 6:
      // The setting holds the code, not the index, so the answer converts it back: index 20 stores
      // code 4 and answers index 0.
      user->transitionEffect = effectCode(req.data0);
      FPGA_WriteReg(kRegTransitionEffect, user->transitionEffect);
      [[fallthrough]];
    case 7:
      reply->data0 = effectIndex(user->transitionEffect);
      SendReplyAndMirror();
      return;
    case 8:
      // The value comes in as data0 + 256 * data1, and the answer is what TBar_GetValue reports,
      // which need not be the number sent.
      SetManualAlpha(req.data0 + 256 * req.data1);
      [[fallthrough]];
    case 9:
      answerD0D1(TBar_GetValue());
      return;
    case 10:
      // Low byte first in data0: 232 and 3 give 1000 ms.
      user->outputTiming[0].transitionTimeMs = uint32_t(req.data0 + 256 * req.data1);
      [[fallthrough]];
    case 11:
      answerD0D1(uint16_t(user->outputTiming[0].transitionTimeMs));
      return;
    case 15:
    case 16:
    case 17:
      SendWriteRs232Command();
      return;
    case 18:
      WorkMode_Set(req.data0);
      [[fallthrough]];
    case 19:
      reply->data0 = WorkMode_Get();
      SendReplyAndMirror();
      return;
    default:
      SendErrorReply();
      return;
  }
}

void CmdGroup_MvLabels(void) {
  const Command_TypeDef& req = *CurrentRequest();
  switch (req.subCommand) {
    case 32:
      MvLabel_SetOnOff(req.data0, req.data1);
      [[fallthrough]];
    case 33:
      // The label index wraps to 0-3 for the read: 5 answers for label 1.
      answerD1(MvLabel_GetOnOff(req.data0 % 4));
      return;
    case 34:
      View_SetOnOff(req.data1);
      SendWriteRs232Command();
      return;
    case 35:
      answerD1(View_GetOnOff());
      return;
    default:
      SendErrorReply();
      return;
  }
}

void CmdGroup_TestPatterns(void) {
  const Command_TypeDef& req = *CurrentRequest();
  Command_TypeDef* reply = ReplyRecord();
  switch (req.subCommand) {
    case 0:
      Output_SetTestPattern(req.data0, req.data1);
      SendWriteRs232Command();
      return;
    case 1:
      answerD1(Output_GetTestPattern(req.data0));
      return;
    case 2:
      // Packed with data0 lowest: 16, 32, 48 become 0x302010. Sub-command 3 unpacks in the same
      // order, so a change of order must be made in both places.
      Output_SetTestPatternColor(uint32_t(req.data0) | uint32_t(req.data1) << 8 | uint32_t(req.data2) << 16);
      SendWriteRs232Command();
      return;
    case 3: {
      const uint32_t rgb = Output_GetTestPatternColor();
      reply->data0 = uint8_t(rgb);
      reply->data1 = uint8_t(rgb >> 8);
      reply->data2 = uint8_t(rgb >> 16);
      SendReplyAndMirror();
      return;
    }
    default:
      SendErrorReply();
      return;
  }
}

void CmdGroup_HdmiMode(void) {
  const Command_TypeDef& req = *CurrentRequest();
  switch (req.subCommand) {
    case 10:
      // The two HDMI outputs only; the operation refuses the others.
      if (Output_SetHdmiMode(req.data0, req.data1 != 0) != 0)
        SendErrorReply();
      else
        SendWriteRs232Command();
      return;
    case 11:
      // The set relies on a nonzero result of Output_SetHdmiMode to refuse an output; the read has
      // no such result to test, so outputs above 1 are refused here.
      if (req.data0 > 1) {
        SendErrorReply();
        return;
      }
      answerD1(Output_GetHdmiMode(req.data0));
      return;
    default:
      SendErrorReply();
      return;
  }
}
