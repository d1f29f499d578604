// Command group 0x75: the preset layers (d0 = layer 0-3), picture-in-picture
// and the edge feather. A layer above 3 is refused whatever the sub-command.
#include "cmd_groups.h"
#include "cmd_reply.h"
#include "layers.h"
#include "pip_keys.h"
#include "settings.h"
#include "take.h"

namespace {

constexpr int kPresetLayers = 4;
constexpr int kPreset = 0;

void answer(uint8_t d1, uint8_t d2) {
  Command_TypeDef* reply = ReplyRecord();
  reply->data1 = d1;
  reply->data2 = d2;
  SendReplyAndMirror();
}

// Low byte first, the order in which the request's value is put together: 1920 is 0x0780 and goes
// out as 0x80, 0x07.
void answer16(uint16_t value) { answer(uint8_t(value), uint8_t(value >> 8)); }

// The eight window fields in sub-command order: crop X, Y, width, height,
// window X, Y, width, height.
uint16_t& windowField(LayerRecord& layer, int i) {
  uint16_t* const fields[8] = {&layer.cropX,   &layer.cropY,   &layer.cropWidth,   &layer.cropHeight,
                               &layer.windowX, &layer.windowY, &layer.windowWidth, &layer.windowHeight};
  return *fields[i];
}

// Sub-commands 4-19 set (even, then placed) and read (odd) the fields;
// 36-51 the same without placing.
bool windowCommand(uint8_t sub, int layerIndex, LayerRecord& layer, uint16_t value) {
  int base;
  bool place;
  if (sub >= 4 && sub <= 19) {
    base = 4;
    place = true;
  } else if (sub >= 36 && sub <= 51) {
    base = 36;
    place = false;
  } else {
    // Neither range matches, so the caller's switch handles the sub-command.
    return false;
  }
  // Two neighbouring sub-commands share a field: 10 gives (10 - 4) / 2 = 3, the crop height, and
  // sets it; 11 also gives 3 and reads it. 46 gives (46 - 36) / 2 = 5, the window Y, set without
  // placing.
  const int field = (sub - base) / 2;
  if ((sub - base) % 2 == 0) {
    windowField(layer, field) = value;
    // The crop height is placed too, so that every field takes effect as it is set.
    if (place) Layer_ApplyWindow(kPreset, layerIndex);
  }
  // Read from the record after any placing, so the answer shows what is stored rather than echoing
  // the request.
  answer16(windowField(layer, field));
  return true;
}

}  // namespace

void CmdGroup_Layers(void) {
  const Command_TypeDef& req = *CurrentRequest();
  Command_TypeDef* reply = ReplyRecord();
  // Checked before data0 indexes pstLayer; it also bounds the commands that use data0 as a plain
  // value.
  if (req.data0 >= kPresetLayers) {
    SendErrorReply();
    return;
  }
  const int n = req.data0;
  LayerRecord& layer = GetViewSetting()->pstLayer[n];
  const uint16_t value = uint16_t(req.data1 | req.data2 << 8);
  if (windowCommand(req.subCommand, n, layer, value)) return;
  // A setting case that falls through ends in the reading case below it, so a set is answered with
  // the value now held.
  switch (req.subCommand) {
    case 0:
      layer.byte1 = req.data1;
      [[fallthrough]];
    case 1:
      answer(layer.byte1, 0);
      return;
    case 2:
      // With data2 nonzero nothing is set and the command only reads.
      if (req.data2 == 0) PstLayer_SetSource(Pip_GetLayer(), req.data1);
      [[fallthrough]];
    case 3:
      answer(layer.source, 0);
      return;
    case 20:
      layer.byte2 = req.data1;
      [[fallthrough]];
    case 21:
      answer(layer.byte2, 0);
      return;
    case 22:
      layer.byte3 = req.data1;
      [[fallthrough]];
    case 23:
      answer(layer.byte3, 0);
      return;
    case 24:
    case 25:
    case 64:
    case 65:
    case 67:
      answer(0, 0);
      return;
    case 26:
      Pip_SetLayer(req.data1);
      [[fallthrough]];
    case 27:
      answer(uint8_t(Pip_GetLayer()), 0);
      return;
    case 28:
      PstLayer_SetOnOff(n, req.data1, 0);
      SendReplyAndMirror();
      return;
    case 29:
      reply->data1 = PstLayer_IsOn(n);
      SendReplyAndMirror();
      return;
    case 30:
      Live_SetPipMode(req.data1);
      [[fallthrough]];
    case 31:
      reply->data1 = Pip_GetMode();
      SendReplyAndMirror();
      return;
    case 52:
      SendWriteRs232Command();
      return;
    case 66:
      // A nonzero flag950 puts a call with 1 before the call with 0, which runs in either case.
      if (GetUserSetting()->flag950 != 0) Take_ExecuteFast(1);
      Take_ExecuteFast(0);
      SendWriteRs232Command();
      return;
    case 68:
    case 69:
      reply->data2 = 0;
      SendReplyAndMirror();
      return;
    case 80:
      // data0 is the feather's switch value here, not a layer, and the check at the top limits it
      // to 0-3.
      Feather_SetOnOff(n);
      SendWriteRs232Command();
      return;
    case 81:
      // The value travels in data0, which answer() leaves alone while it zeroes data1 and data2.
      reply->data0 = Feather_GetOnOff();
      answer(0, 0);
      return;
    case 82:
      Feather_SetMode(n);
      SendWriteRs232Command();
      return;
    case 83:
      reply->data0 = Feather_GetMode();
      answer(0, 0);
      return;
    case 84:
      // The width uses all 16 bits of data1 and data2, as the position does below.
      Feather_SetWidth(value);
      SendWriteRs232Command();
      return;
    case 85:
      answer16(Feather_GetWidth());
      return;
    case 86:
      Feather_SetPosition(value);
      SendWriteRs232Command();
      return;
    case 87:
      answer16(Feather_GetPosition());
      return;
    default:
      SendErrorReply();
      return;
  }
}
