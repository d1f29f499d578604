// The command table: one handler per command byte; a command group adds its
// line here.
#include <array>

#include "cmd_groups.h"
#include "cmd_reply.h"
#include "panel_input.h"
#include "hdmichip/gsv.h"
#include "text_windows.h"
#include "update.h"

namespace {

// 0x77: reserved; accepted, nothing done, no reply.
void reservedCommand(void) {}

// 0xA0: text windows. w is data 0 (0, 1, or 255 for both where allowed).
void textWindows(void) {
  const Command_TypeDef& req = *CurrentRequest();
  Command_TypeDef* reply = ReplyRecord();
  const uint8_t w = req.data0;
  // Cases that break share the reply at the end; the two queries fill the reply record, send it
  // themselves and return, so each request is answered once.
  switch (req.subCommand) {
    case 0: OSD_SetScroll(w, req.data1, req.data2); break;
    case 1:
      reply->data0 = w;
      OSD_GetScroll(w, &reply->data1, &reply->data2);
      SendReplyAndMirror();
      return;
    case 2:
      // The slot must be selected first: the save, load and delete calls take only the window, so
      // the slot reaches them as the current selection.
      OSD_SelectSlot(req.data1);
      OSD_SaveWindow(w);
      break;
    case 3:
      OSD_SelectSlot(req.data1);
      OSD_LoadWindow(w);
      break;
    case 4:
      OSD_SelectSlot(req.data1);
      OSD_DeleteSavedWindows(w);
      break;
    case 6: OSD_SetEnable(w, req.data1); break;
    case 7:
      reply->data1 = OSD_IsEnabled(w);
      SendReplyAndMirror();
      return;
    case 8: OSD_ResetAllWindows(); break;
    default: SendErrorReply(); return;
  }
  SendWriteRs232Command();
}

// 0xA2 sub 24: the last T-bar report from the front-panel board; any other
// sub-command is ignored without a reply.
void tbarReport(void) {
  if (CurrentRequest()->subCommand != 24) return;
  Command_TypeDef* reply = ReplyRecord();
  const uint16_t position = TBarReport_GetPosition();
  reply->data0 = TBarReport_GetDirection();
  // Low byte first: position 0x0123 is sent as data 1 = 0x23 and data 2 = 0x01.
  reply->data1 = uint8_t(position);
  reply->data2 = uint8_t(position >> 8);
  SendReplyAndMirror();
}

struct CommandGroup {
  uint8_t command;
  CommandGroupHandler handler;
};

// Order does not matter unless a command is listed twice, when the later row wins. Handlers take
// no arguments, so one that serves several commands, such as CmdGroup_Network, can tell them apart
// only through the current request.
const CommandGroup kCommandGroups[] = {
    {0x22, CmdGroup_PanelKeys},    {0x24, CmdGroup_KeyLedSet},   {0x25, CmdGroup_KeyLedGet},
    {0x26, CmdGroup_KeyLedState},  {0x68, CmdGroup_System},      {0x69, CmdGroup_Factory},
    {0x6A, CmdGroup_PanelBoard},   {0x73, CmdGroup_Inputs},      {0x74, CmdGroup_OutputFormat},
    {0x75, CmdGroup_Layers},       {0x76, CmdGroup_Routing},     {0x77, reservedCommand},
    {0x78, CmdGroup_Takes},        {0x79, CmdGroup_MvLabels},    {0x7D, CmdGroup_TestPatterns},
    {0x81, CmdGroup_Audio},        {0x84, CmdGroup_Network},     {0x85, CmdGroup_Network},
    {0x86, CmdGroup_HdmiMode},     {0x88, CmdGroup_Network},     {0x89, CmdGroup_Network},
    {0x8B, CmdGroup_AutoSwitch},   {0x8C, CmdGroup_Network},     {0x8D, CmdGroup_Network},
    {0x8E, CmdGroup_Network},      {0x92, CmdGroup_Pictures},    {0x9A, Update_Command},
    {0xA0, textWindows},           {0xA2, tbarReport},           {0xF0, CmdGroup_DataIn},
    {0xF1, CmdGroup_DataOut},
};

std::array<CommandGroupHandler, 256> buildTable() {
  // The braces set all 256 entries to null, so a command without a row stays null and
  // ProcessCommand refuses it.
  std::array<CommandGroupHandler, 256> table{};
  for (const CommandGroup& group : kCommandGroups) table[group.command] = group.handler;
  return table;
}

std::array<CommandGroupHandler, 256>& table() {
  // Built on the first call, so the table is ready even if another file's static initialiser asks
  // for it. The reference lets Dispatcher_SetGroup change this one copy.
  static std::array<CommandGroupHandler, 256> t = buildTable();
  return t;
}

}  // namespace

CommandGroupHandler Dispatcher_Group(uint8_t command) { return table()[command]; }

// Returns the replaced handler, which may be null, so that the caller can put it back. Setting
// null makes the command refused. The swap takes no lock.
CommandGroupHandler Dispatcher_SetGroup(uint8_t command, CommandGroupHandler handler) {
  CommandGroupHandler previous = table()[command];
  table()[command] = handler;
  return previous;
}
