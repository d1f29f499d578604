// Command groups of the key LEDs: 0x24 sets and 0x25 reads a key's colour
// (the key is the sub-command), 0x26 the brightness, the states and the
// default table.
#include "cmd_groups.h"
#include "cmd_reply.h"
#include "key_leds.h"

void CmdGroup_KeyLedSet(void) {
  const Command_TypeDef& req = *CurrentRequest();
  KeyLed_SetColour(req.subCommand, req.data0, req.data1, req.data2);
  SendWriteRs232Command();
}

void CmdGroup_KeyLedGet(void) {
  Command_TypeDef* reply = ReplyRecord();
  KeyLed_GetColour(CurrentRequest()->subCommand, &reply->data0, &reply->data1, &reply->data2);
  SendReplyAndMirror();
}

void CmdGroup_KeyLedState(void) {
  const Command_TypeDef& req = *CurrentRequest();
  Command_TypeDef* reply = ReplyRecord();
  switch (req.subCommand) {
    case 0:
      KeyLeds_SetDefaults();
      KeyLeds_LoadAndSend();
      return;
    case 1:
      KeyLed_SetBrightness(req.data0);
      [[fallthrough]];
    case 2:
      reply->data0 = KeyLed_GetBrightness();
      SendReplyAndMirror();
      return;
    case 3:
      KeyLed_SetState(req.data0, req.data1);
      [[fallthrough]];
    case 4:
      reply->data1 = KeyLed_GetState(req.data0);
      SendReplyAndMirror();
      return;
    default:
      return;  // unanswered
  }
}
