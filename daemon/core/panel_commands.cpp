// Command groups of the front panel: 0x22 panel events and 0x6A the panel
// board's version and a preference byte.
#include <cstdio>

#include "board_link.h"
#include "cmd_groups.h"
#include "cmd_reply.h"
#include "panel_input.h"
#include "settings.h"

void CmdGroup_PanelKeys(void) {
  const Command_TypeDef& req = *CurrentRequest();
  switch (req.subCommand) {
    case 0:
      Board_SendCmd(0, 0x22, 0, 0, 0, 0);
      SendWriteRs232Command();
      return;
    // Panel events from a client: handled as the board's, unanswered, and
    // without marking the panel time.
    case 1:
      printf("rs232command_recv_key\r");
      Panel_OnKey(req.data0, req.data1, req.data2);
      return;
    case 2: Panel_OnAnalog(req.data0, req.data1, req.data2); return;
    case 3: Panel_OnEvent3(req.data0, req.data1, req.data2); return;
    default: SendErrorReply(); return;
  }
}

void CmdGroup_PanelBoard(void) {
  const Command_TypeDef& req = *CurrentRequest();
  Command_TypeDef* reply = ReplyRecord();
  switch (req.subCommand) {
    case 3:
      reply->data0 = 2;
      reply->data1 = 2;
      reply->data2 = 0;
      SendReplyAndMirror();
      return;
    case 9: {
      const uint16_t version = Board_ReadMcuVersion(0, 0);
      reply->data1 = uint8_t(version);
      reply->data2 = uint8_t(version >> 8);
      SendReplyAndMirror();
      return;
    }
    case 22:
      GetUserPref()->prefByte4 = req.data0;
      SendWriteRs232Command();
      UserPref_Save();
      return;
    case 23:
      reply->data0 = GetUserPref()->prefByte4;
      SendReplyAndMirror();
      return;
    default: SendErrorReply(); return;
  }
}
